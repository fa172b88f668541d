#pragma once

#include <INetworkChannel.h>

#include <cstdint>
#include <memory>

namespace ostrum {

class CDataSocket;

// The player channel over the socket that the player connection handed over.
// Transfers larger than one socket transfer can carry go in pieces.
class CDataSocketChannel final : public INetworkChannel {
public:
    // The most one socket transfer carries: its count is a 32-bit signed number.
    static constexpr std::int64_t kMaxPiece = 0x7FFFFFFF;

    // Owns the socket; `maxPiece` (clamped to 1..kMaxPiece) bounds each socket transfer.
    explicit CDataSocketChannel(std::unique_ptr<CDataSocket> socket, std::int64_t maxPiece = kMaxPiece);
    ~CDataSocketChannel() override;
    CDataSocketChannel(const CDataSocketChannel&) = delete;
    CDataSocketChannel& operator=(const CDataSocketChannel&) = delete;

    // The size once all of it arrived; 0 for a size of 0 or less, a channel
    // without socket or a receive that failed (the socket keeps its status).
    std::int64_t Read(char* buffer, std::int64_t size) override;
    // The size once all of it was sent; 0 as for Read.
    std::int64_t Write(const char* buffer, std::int64_t size) override;

    const CDataSocket* GetSocket() const { return m_socket.get(); }

private:
    // Closes the socket and frees it.
    void DestroySocket();

    template <class Buffer, class Transfer>
    std::int64_t TransferInPieces(Buffer buffer, std::int64_t size, Transfer transfer);

    std::unique_ptr<CDataSocket> m_socket;
    std::int64_t m_maxPiece;
};

}  // namespace ostrum
