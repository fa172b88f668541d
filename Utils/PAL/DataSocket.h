#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace ostrum {

// A connected stream socket that the host created, connected and handed over.
// Transfers block as the host left the socket; nothing here configures it.
// The host and the module share this layout: socket, first text, second text,
// status, in this order, and no virtual operations.
class CDataSocket {
public:
    static constexpr int kInvalidSocket = -1;

    // Reasons of the last failure; values below ClosedByPeer belong to the host.
    enum Status : std::int32_t {
        ClosedByPeer = 5,
        TimedOut = 6,
        ConnectionRefused = 7,
        AddressNotAvailable = 8,
        NetworkUnreachable = 9,
        ConnectionReset = 10,
        OtherError = 11,
    };

    explicit CDataSocket(int socket = kInvalidSocket, std::string firstText = {}, std::string secondText = {});
    ~CDataSocket();
    CDataSocket(const CDataSocket&) = delete;
    CDataSocket& operator=(const CDataSocket&) = delete;

    // Shuts the socket down, which wakes a thread blocked on it, then closes
    // it once no transfer uses it any more, marks it invalid and empties the
    // first text. Nothing happens on an invalid socket; of concurrent calls
    // exactly one does the work.
    void Close();

    // True when exactly count bytes arrived into the buffer. False, with the
    // status set, when the peer closed first (ClosedByPeer) or a receive
    // failed; false with the status unchanged for an invalid socket, a null
    // buffer for a non-zero count or a count of 2^31 or more. A count of 0 on
    // a valid socket is true at once. Interrupted receives are repeated.
    // Bytes that arrived before a failure stay in the buffer.
    bool ReceiveAll(char* buffer, std::uint32_t count);

    // True when all count bytes were sent. False, with the status set, when a
    // send failed (a peer that closed or reset gives ConnectionReset; no
    // SIGPIPE is raised); false with the status unchanged for an invalid
    // socket, a null buffer for a non-zero count or a negative count. A count
    // of 0 on a valid socket is true at once. Interrupted sends are repeated.
    bool SendAll(const char* buffer, std::int32_t count);

    // Stores the status for the calling thread's errno.
    void SetStatusFromLastError();

    // The status for a socket errno value; the mapping is documented with it.
    static Status StatusFromError(int error);

    int GetSocket() const { return m_socket.load(); }
    std::int32_t GetStatus() const { return m_status.load(std::memory_order_relaxed); }
    const std::string& GetFirstText() const { return m_firstText; }
    const std::string& GetSecondText() const { return m_secondText; }

private:
    class Use;

    std::atomic<int> m_socket;
    std::string m_firstText;
    std::string m_secondText;
    std::atomic<std::int32_t> m_status{0};
    // Transfers that hold the descriptor; Close waits for them before closing,
    // so that the descriptor number cannot be reused under a running transfer.
    std::atomic<std::uint32_t> m_users{0};
};

}  // namespace ostrum
