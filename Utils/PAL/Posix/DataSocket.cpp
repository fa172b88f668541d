#include "Utils/PAL/DataSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <limits>
#include <utility>

namespace ostrum {

// One transfer's hold on the descriptor. The count is raised before the
// descriptor is read and Close exchanges the descriptor before it reads the
// count (both sequentially consistent), so either the transfer sees the
// invalid socket or Close sees the transfer and waits for it.
class CDataSocket::Use {
public:
    explicit Use(CDataSocket& owner) : m_owner(owner) {
        m_owner.m_users.fetch_add(1);
        m_socket = m_owner.m_socket.load();
    }
    ~Use() {
        if (m_owner.m_users.fetch_sub(1) == 1) m_owner.m_users.notify_all();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    int socket() const { return m_socket; }

private:
    CDataSocket& m_owner;
    int m_socket = kInvalidSocket;
};

CDataSocket::CDataSocket(int socket, std::string firstText, std::string secondText)
    : m_socket(socket), m_firstText(std::move(firstText)), m_secondText(std::move(secondText)) {}

CDataSocket::~CDataSocket() { Close(); }

void CDataSocket::Close() {
    const int socket = m_socket.exchange(kInvalidSocket);
    if (socket == kInvalidSocket) return;
    // Shutting down first wakes a transfer blocked on the socket: a receive
    // sees the end of the stream, a send fails.
    shutdown(socket, SHUT_RDWR);
    for (std::uint32_t users = m_users.load(); users != 0; users = m_users.load()) m_users.wait(users);
    close(socket);
    m_firstText.clear();
}

bool CDataSocket::ReceiveAll(char* buffer, std::uint32_t count) {
    const Use use(*this);
    if (use.socket() == kInvalidSocket || (!buffer && count != 0) ||
        count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    for (std::uint32_t received = 0; received < count;) {
        const ssize_t result = recv(use.socket(), buffer + received, count - received, 0);
        if (result < 0) {
            if (errno == EINTR) continue;
            SetStatusFromLastError();
            return false;
        }
        if (result == 0) {
            m_status.store(ClosedByPeer, std::memory_order_relaxed);
            return false;
        }
        received += static_cast<std::uint32_t>(result);
    }
    return true;
}

bool CDataSocket::SendAll(const char* buffer, std::int32_t count) {
    const Use use(*this);
    if (use.socket() == kInvalidSocket || (!buffer && count != 0) || count < 0) return false;
    const auto total = static_cast<std::size_t>(count);
    for (std::size_t sent = 0; sent < total;) {
        // MSG_NOSIGNAL: a closed peer fails the send instead of raising SIGPIPE.
        const ssize_t result = send(use.socket(), buffer + sent, total - sent, MSG_NOSIGNAL);
        if (result < 0) {
            if (errno == EINTR) continue;
            SetStatusFromLastError();
            return false;
        }
        sent += static_cast<std::size_t>(result);
    }
    return true;
}

void CDataSocket::SetStatusFromLastError() { m_status.store(StatusFromError(errno), std::memory_order_relaxed); }

// errno to status, as close to the system's socket errors as the codes allow:
//   ETIMEDOUT, and EAGAIN/EWOULDBLOCK (a receive or send time-out the host
//     set on the socket ends that way here)           -> TimedOut
//   ECONNREFUSED                                      -> ConnectionRefused
//   EADDRNOTAVAIL                                     -> AddressNotAvailable
//   ENETUNREACH                                       -> NetworkUnreachable
//   ECONNRESET, and EPIPE (a send to a peer that has
//     closed or reset the connection ends that way)   -> ConnectionReset
//   anything else                                     -> OtherError
CDataSocket::Status CDataSocket::StatusFromError(int error) {
    switch (error) {
    case ETIMEDOUT:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return TimedOut;
    case ECONNREFUSED:
        return ConnectionRefused;
    case EADDRNOTAVAIL:
        return AddressNotAvailable;
    case ENETUNREACH:
        return NetworkUnreachable;
    case ECONNRESET:
    case EPIPE:
        return ConnectionReset;
    default:
        return OtherError;
    }
}

}  // namespace ostrum
