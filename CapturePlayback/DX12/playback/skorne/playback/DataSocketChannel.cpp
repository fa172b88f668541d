/*
 * Moves byte blocks over an owned socket by cutting them into bounded pieces, with Read and Write
 * sharing one loop and differing only in the socket call they hand it.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/DataSocketChannel.h"

#include "Utils/PAL/DataSocket.h"

#include <algorithm>

namespace ostrum {

// The lower bound of 1 matters: a piece of 0 would never advance the loop in TransferInPieces.
CDataSocketChannel::CDataSocketChannel(std::unique_ptr<CDataSocket> socket, std::int64_t maxPiece)
    : m_socket(std::move(socket)), m_maxPiece(std::clamp<std::int64_t>(maxPiece, 1, kMaxPiece)) {}

CDataSocketChannel::~CDataSocketChannel() { DestroySocket(); }

void CDataSocketChannel::DestroySocket() {
    if (!m_socket) return;
    m_socket->Close();
    m_socket.reset();
}

// With a limit of 4, a size of 10 goes as pieces of 4, 4 and 2. A piece that fails makes the whole
// call return 0, even if earlier pieces already went through.
template <class Buffer, class Transfer>
std::int64_t CDataSocketChannel::TransferInPieces(Buffer buffer, std::int64_t size, Transfer transfer) {
    if (size <= 0 || !m_socket) return 0;
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t piece = std::min(size - done, m_maxPiece);
        if (!transfer(*m_socket, buffer + done, piece)) return 0;
        done += piece;
    }
    return size;
}

std::int64_t CDataSocketChannel::Read(char* buffer, std::int64_t size) {
    return TransferInPieces(buffer, size, [](CDataSocket& socket, char* piece, std::int64_t count) {
        return socket.ReceiveAll(piece, static_cast<std::uint32_t>(count));
    });
}

std::int64_t CDataSocketChannel::Write(const char* buffer, std::int64_t size) {
    return TransferInPieces(buffer, size, [](CDataSocket& socket, const char* piece, std::int64_t count) {
        return socket.SendAll(piece, static_cast<std::int32_t>(count));
    });
}

}  // namespace ostrum
