#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pal_test {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void Reset() {
        if (m_fd >= 0) close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

enum class Transport { SocketPair, Loopback };

inline const char* TransportName(Transport transport) {
    return transport == Transport::SocketPair ? "SocketPair" : "Loopback";
}

inline void PrintTo(Transport transport, std::ostream* out) { *out << TransportName(transport); }

// Two connected stream sockets: ours goes to the object under test.
struct Connection {
    Descriptor ours;
    Descriptor peer;
};

inline Connection MakeSocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair failed");
    return {Descriptor(fds[0]), Descriptor(fds[1])};
}

// A TCP connection over 127.0.0.1 on a port the system picks.
inline Connection MakeLoopback() {
    Descriptor listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener.get() < 0 || bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener.get(), 1) != 0 || getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback listener failed");
    Descriptor ours(socket(AF_INET, SOCK_STREAM, 0));
    if (ours.get() < 0 || connect(ours.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("loopback connect failed");
    Descriptor peer(accept(listener.get(), nullptr, nullptr));
    if (peer.get() < 0) throw std::runtime_error("loopback accept failed");
    return {std::move(ours), std::move(peer)};
}

inline Connection Connect(Transport transport) {
    return transport == Transport::SocketPair ? MakeSocketPair() : MakeLoopback();
}

// Bytes that differ from position to position, so misplaced data shows.
inline std::vector<char> Pattern(std::size_t size) {
    std::vector<char> bytes(size);
    for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>((index * 131 + index / 251) & 0xFF);
    return bytes;
}

// Reads exactly size bytes with plain recv; false when the stream ended first.
inline bool ReadExactly(int fd, char* buffer, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t result = recv(fd, buffer + done, size - done, 0);
        if (result <= 0) return false;
        done += static_cast<std::size_t>(result);
    }
    return true;
}

// Counts the deliveries of one signal while installed; the previous action
// comes back at the end. Installed without SA_RESTART, so that a blocked
// call returns EINTR.
class SignalCounter {
public:
    explicit SignalCounter(int signal) : m_signal(signal) {
        s_count.store(0);
        struct sigaction action {};
        action.sa_handler = [](int) { s_count.fetch_add(1); };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(m_signal, &action, &m_previous);
    }
    ~SignalCounter() { sigaction(m_signal, &m_previous, nullptr); }
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    int count() const { return s_count.load(); }

private:
    static inline std::atomic<int> s_count{0};
    int m_signal;
    struct sigaction m_previous {};
};

}  // namespace pal_test
