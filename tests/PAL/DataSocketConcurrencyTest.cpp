/*
 * Disturbs blocking CDataSocket transfers with signals, closes from other threads and a reset by
 * the peer, and checks how they end. The fixture connects the socket under test to a plain
 * descriptor, once as a socket pair and once over loopback. A TransferThread runs the transfer
 * while the test waits for it to block, disturbs it and then collects its result. Signal counters
 * must be in place before that thread starts, because the default action of SIGUSR1 and SIGPIPE
 * ends the process.
 */
#include "Utils/PAL/DataSocket.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using ostrum::CDataSocket;
using pal_test::Transport;

namespace {

// How long a thread gets to reach its blocking call. Nothing reports that it has blocked, so the
// tests wait this long and then check that it has not finished.
constexpr auto kSettle = std::chrono::milliseconds(50);

class DataSocketConcurrency : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        pal_test::Connection connection = pal_test::Connect(GetParam());
        // release() hands the descriptor over, so just one object closes it. The first text lets
        // the close tests see that closing empties it.
        m_socket = std::make_unique<CDataSocket>(connection.ours.release(), "first", "second");
        m_peer = std::move(connection.peer);
        // A fault that loses bytes must fail the test, not hang the peer.
        const timeval patience{10, 0};
        setsockopt(m_peer.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    }

    // Fills the socket's send path until a send would block; the bytes queued.
    // Fixed buffer sizes keep TCP from growing them while the test waits.
    std::size_t FillSendBuffer() {
        const int size = 64 << 10;
        setsockopt(m_socket->GetSocket(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(m_peer.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        const std::vector<char> chunk(64 << 10);
        std::size_t queued = 0;
        // MSG_DONTWAIT affects this call alone and leaves the socket blocking for the transfer
        // that follows. The loop ends when send fails on a full buffer; a send may take less than
        // a chunk, so the real counts are added up.
        for (ssize_t sent; (sent = send(m_socket->GetSocket(), chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;)
            queued += static_cast<std::size_t>(sent);
        return queued;
    }

    std::unique_ptr<CDataSocket> m_socket;
    pal_test::Descriptor m_peer;
};

INSTANTIATE_TEST_SUITE_P(Transports, DataSocketConcurrency,
                         ::testing::Values(Transport::SocketPair, Transport::Loopback),
                         [](const auto& info) { return std::string(pal_test::TransportName(info.param)); });

// A thread that runs one transfer and can be signalled while it blocks.
class TransferThread {
public:
    // The callable is copied, but what it captured by reference is not, so the buffers must be
    // declared before the TransferThread to outlive it.
    template <class Transfer>
    explicit TransferThread(Transfer transfer)
        : m_result(m_done.get_future()), m_thread([this, transfer] { m_done.set_value(transfer()); }) {}
    // A failed ASSERT can leave a test before Result has joined, and destroying a joinable
    // std::thread would terminate the process.
    ~TransferThread() {
        if (m_thread.joinable()) m_thread.join();
    }

    // Aimed at this one thread, so that its blocked call is the one interrupted. It must not be
    // used after Result, which joins the thread.
    void Signal(int signal) { pthread_kill(m_thread.native_handle(), signal); }
    bool Finished() { return m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    bool Result() {
        const bool result = m_result.get();
        m_thread.join();
        return result;
    }

private:
    // Members are built in this order, so the promise and its future exist before the thread that
    // fulfils the promise starts.
    std::promise<bool> m_done;
    std::future<bool> m_result;
    std::thread m_thread;
};

TEST_P(DataSocketConcurrency, InterruptedReceiveGoesOnAndSucceeds) {
    const pal_test::SignalCounter interrupts(SIGUSR1);
    const std::vector<char> expected = pal_test::Pattern(64);
    std::vector<char> received(expected.size());
    TransferThread receiver([&] { return m_socket->ReceiveAll(received.data(), 64); });
    for (int round = 0; round < 3; ++round) {
        // Pending signals of the same number merge into one; the pause lets each be handled before
        // the next, as the final count of 3 requires.
        std::this_thread::sleep_for(kSettle);
        receiver.Signal(SIGUSR1);
        // Half the bytes after the first signal: later ones interrupt a receive under way.
        if (round == 0) {
            ASSERT_EQ(send(m_peer.get(), expected.data(), 32, 0), 32);
        }
    }
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(receiver.Finished());
    ASSERT_EQ(send(m_peer.get(), expected.data() + 32, 32, 0), 32);
    EXPECT_TRUE(receiver.Result());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(interrupts.count(), 3);
}

TEST_P(DataSocketConcurrency, InterruptedSendGoesOnAndSucceeds) {
    const pal_test::SignalCounter interrupts(SIGUSR1);
    const std::size_t queued = FillSendBuffer();
    // 2 MiB is far more than the buffers hold, and they are full already, so the send cannot end
    // before the peer reads.
    const std::vector<char> expected = pal_test::Pattern(2 << 20);
    TransferThread sender([&] { return m_socket->SendAll(expected.data(), static_cast<std::int32_t>(expected.size())); });
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(kSettle);
        sender.Signal(SIGUSR1);
    }
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(sender.Finished());
    // What FillSendBuffer queued arrives first, then the transfer itself.
    std::vector<char> atPeer(queued + expected.size());
    ASSERT_TRUE(pal_test::ReadExactly(m_peer.get(), atPeer.data(), atPeer.size()));
    EXPECT_TRUE(sender.Result());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), atPeer.begin() + static_cast<std::ptrdiff_t>(queued)));
    EXPECT_EQ(interrupts.count(), 3);
}

TEST_P(DataSocketConcurrency, CloseWakesABlockedReceive) {
    std::vector<char> buffer(16);
    TransferThread receiver([&] { return m_socket->ReceiveAll(buffer.data(), 16); });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(receiver.Finished());
    // Read before Close, after which GetSocket no longer gives the descriptor. fcntl failing on it
    // later proves that it was really closed.
    const int fd = m_socket->GetSocket();
    m_socket->Close();
    EXPECT_FALSE(receiver.Result());
    EXPECT_EQ(m_socket->GetStatus(), CDataSocket::ClosedByPeer);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(m_socket->GetFirstText(), "");
}

TEST_P(DataSocketConcurrency, CloseWakesABlockedSend) {
    FillSendBuffer();
    const std::vector<char> bytes(1 << 20);
    TransferThread sender([&] { return m_socket->SendAll(bytes.data(), static_cast<std::int32_t>(bytes.size())); });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(sender.Finished());
    m_socket->Close();
    EXPECT_FALSE(sender.Result());
    // An interrupted send is expected to report a reset, whereas a receive ended by the same local
    // Close reports ClosedByPeer.
    EXPECT_EQ(m_socket->GetStatus(), CDataSocket::ConnectionReset);
}

TEST_P(DataSocketConcurrency, ConcurrentClosesCloseOnce) {
    std::vector<char> buffer(16);
    TransferThread receiver([&] { return m_socket->ReceiveAll(buffer.data(), 16); });
    std::this_thread::sleep_for(kSettle);
    const int fd = m_socket->GetSocket();
    std::vector<std::thread> closers;
    // Holds all eight threads back until they exist, so that their Close calls overlap while the
    // receive is still blocked.
    std::atomic<bool> go{false};
    for (int index = 0; index < 8; ++index)
        closers.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            m_socket->Close();
        });
    go.store(true);
    for (auto& closer : closers) closer.join();
    EXPECT_FALSE(receiver.Result());
    EXPECT_EQ(m_socket->GetSocket(), CDataSocket::kInvalidSocket);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(m_socket->GetFirstText(), "");
}

TEST(DataSocketReset, PeerResetDuringABlockedSendFailsWithoutSigpipe) {
    const pal_test::SignalCounter sigpipe(SIGPIPE);
    pal_test::Connection connection = pal_test::MakeLoopback();
    CDataSocket socket(connection.ours.release());
    const std::vector<char> bytes = pal_test::Pattern(32 << 20);
    TransferThread sender([&] { return socket.SendAll(bytes.data(), static_cast<std::int32_t>(bytes.size())); });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(sender.Finished()) << "the peer reads nothing, so the send blocks";
    // Lingering for zero seconds makes closing a TCP socket send a reset instead of an orderly
    // end, so it has to be set before the peer's descriptor is closed.
    const linger abort{1, 0};
    ASSERT_EQ(setsockopt(connection.peer.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    connection.peer.Reset();
    EXPECT_FALSE(sender.Result());
    EXPECT_EQ(socket.GetStatus(), CDataSocket::ConnectionReset);
    EXPECT_EQ(sigpipe.count(), 0);
}

}  // namespace
