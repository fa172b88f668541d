/*
 * Exercises CDataSocket against a live peer whose end the tests drive with plain send, recv and
 * close calls. The parameterised cases run once over a socket pair and once over a loopback
 * connection, and SetUp builds a fresh connection for each. CDataSocket takes its descriptor as a
 * bare number and closes it itself, while the peer end stays with the test. Where one side would
 * wait for the other, a helper thread plays the peer and is joined before its data is compared.
 * The tests without parameters cover an object with no socket, a reset, a time-out and the mapping
 * from errno to status.
 */
#include "Utils/PAL/DataSocket.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

using ostrum::CDataSocket;
using pal_test::Transport;

namespace {

// fcntl fails with EBADF when the number names no open descriptor, so any other failure still
// counts as open. errno is read only after a -1, so a stale value can't mislead.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

class DataSocketTransfer : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        pal_test::Connection connection = pal_test::Connect(GetParam());
        // release() gives up ownership, leaving the CDataSocket as the one owner; otherwise the
        // same number would be closed twice.
        m_socket = std::make_unique<CDataSocket>(connection.ours.release(), "first", "second");
        m_peer = std::move(connection.peer);
    }

    std::unique_ptr<CDataSocket> m_socket;
    pal_test::Descriptor m_peer;
};

INSTANTIATE_TEST_SUITE_P(Transports, DataSocketTransfer,
                         ::testing::Values(Transport::SocketPair, Transport::Loopback),
                         [](const auto& info) { return std::string(pal_test::TransportName(info.param)); });

TEST_P(DataSocketTransfer, ReceiveCollectsBytesSentInPieces) {
    const std::vector<char> expected = pal_test::Pattern(30);
    // These ten bytes are queued before ReceiveAll starts, so its first read can come back short
    // and it has to go on for the other 20.
    ASSERT_EQ(send(m_peer.get(), expected.data(), 10, 0), 10);
    std::thread rest([&] {
        // Half-open ranges of 7, 12 and 1 bytes, which with the first 10 make 30.
        const std::pair<std::size_t, std::size_t> pieces[] = {{10, 17}, {17, 29}, {29, 30}};
        for (const auto& [begin, end] : pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            send(m_peer.get(), expected.data() + begin, end - begin, 0);
        }
    });
    std::vector<char> received(30);
    EXPECT_TRUE(m_socket->ReceiveAll(received.data(), 30));
    rest.join();
    EXPECT_EQ(received, expected);
}

TEST_P(DataSocketTransfer, LargeTransfersArriveWholeBothWays) {
    // 8 << 20 is 8,388,608 bytes, enough that a single thread sending it all before reading would
    // be likely to block on a full buffer; hence the helper threads.
    const std::vector<char> expected = pal_test::Pattern(8 << 20);
    std::vector<char> atPeer(expected.size());
    std::thread reader([&] {
        // Small reads keep the sender's buffer full, so sends complete in parts.
        for (std::size_t done = 0; done < atPeer.size();) {
            const ssize_t result = recv(m_peer.get(), atPeer.data() + done, std::min<std::size_t>(1000, atPeer.size() - done), 0);
            // A result of 0 would make the loop spin for ever, and -1 cast to size_t would move
            // done backwards.
            if (result <= 0) return;
            done += static_cast<std::size_t>(result);
        }
    });
    EXPECT_TRUE(m_socket->SendAll(expected.data(), static_cast<std::int32_t>(expected.size())));
    // The reader writes to atPeer until it finishes, so the comparison has to wait for the join.
    reader.join();
    EXPECT_EQ(atPeer, expected);

    std::thread writer([&] {
        for (std::size_t done = 0; done < expected.size();) {
            // 777 does not divide 8,388,608, so with full sends the last piece is a short one of
            // 116 bytes.
            const ssize_t result = send(m_peer.get(), expected.data() + done, std::min<std::size_t>(777, expected.size() - done), 0);
            if (result <= 0) return;
            done += static_cast<std::size_t>(result);
        }
    });
    std::vector<char> received(expected.size());
    EXPECT_TRUE(m_socket->ReceiveAll(received.data(), static_cast<std::uint32_t>(received.size())));
    writer.join();
    EXPECT_EQ(received, expected);
}

TEST_P(DataSocketTransfer, PeerClosingBeforeTheEndFailsTheReceive) {
    const std::vector<char> sent = pal_test::Pattern(10);
    ASSERT_EQ(send(m_peer.get(), sent.data(), sent.size(), 0), 10);
    // The ten bytes stay queued ahead of the end of the stream, so ReceiveAll stores them first
    // and then meets the end with ten still to come.
    m_peer.Reset();
    std::vector<char> received(20, 0);
    EXPECT_FALSE(m_socket->ReceiveAll(received.data(), 20));
    EXPECT_EQ(m_socket->GetStatus(), CDataSocket::ClosedByPeer);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin())) << "bytes that arrived stay";
    EXPECT_NE(m_socket->GetSocket(), CDataSocket::kInvalidSocket) << "a failure leaves the socket open";
}

TEST_P(DataSocketTransfer, SendToAClosedPeerFailsWithoutSigpipe) {
    // Must exist before the first send to the closed peer, as the default action of SIGPIPE would
    // end the whole test process.
    const pal_test::SignalCounter sigpipe(SIGPIPE);
    m_peer.Reset();
    const std::vector<char> bytes = pal_test::Pattern(1 << 20);
    bool sent = true;
    // The first send may still be taken before the close reaches this side.
    for (int attempt = 0; attempt < 5 && sent; ++attempt)
        sent = m_socket->SendAll(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_FALSE(sent);
    // EPIPE and ECONNRESET both map to this status, so the check holds whichever of them the
    // transport reports.
    EXPECT_EQ(m_socket->GetStatus(), CDataSocket::ConnectionReset);
    EXPECT_EQ(sigpipe.count(), 0);
}

TEST_P(DataSocketTransfer, ZeroBytesSucceedAndRefusedCountsTouchNothing) {
    char byte = 'x';
    EXPECT_TRUE(m_socket->ReceiveAll(&byte, 0));
    EXPECT_TRUE(m_socket->SendAll(&byte, 0));
    EXPECT_TRUE(m_socket->ReceiveAll(nullptr, 0));
    EXPECT_TRUE(m_socket->SendAll(nullptr, 0));
    EXPECT_FALSE(m_socket->SendAll(&byte, -1));
    EXPECT_FALSE(m_socket->SendAll(&byte, std::numeric_limits<std::int32_t>::min()));
    EXPECT_FALSE(m_socket->SendAll(nullptr, 1));
    EXPECT_FALSE(m_socket->ReceiveAll(nullptr, 1));
    // 0x80000000 is 2,147,483,648, one more than an std::int32_t can hold. The buffer has a single
    // byte, so such a count has to be refused before anything is read.
    EXPECT_FALSE(m_socket->ReceiveAll(&byte, 0x80000000u));
    EXPECT_FALSE(m_socket->ReceiveAll(&byte, 0xFFFFFFFFu));
    // A refused argument is no socket error, so the status keeps its initial 0.
    EXPECT_EQ(m_socket->GetStatus(), 0);
    // Nothing reached the peer, and the socket still works.
    char probe;
    // MSG_DONTWAIT turns an empty queue into -1 instead of a wait. A 1 would mean a stray byte, a
    // 0 that the stream had ended.
    EXPECT_EQ(recv(m_peer.get(), &probe, 1, MSG_DONTWAIT), -1);
    EXPECT_TRUE(m_socket->SendAll("ok", 2));
    char answer[2];
    ASSERT_TRUE(pal_test::ReadExactly(m_peer.get(), answer, 2));
    EXPECT_EQ(std::string(answer, 2), "ok");
}

TEST_P(DataSocketTransfer, CloseShutsDownClosesOnceAndEmptiesTheFirstText) {
    // Remembered here because GetSocket gives kInvalidSocket once Close has run.
    const int fd = m_socket->GetSocket();
    m_socket->Close();
    EXPECT_EQ(m_socket->GetSocket(), CDataSocket::kInvalidSocket);
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(m_socket->GetFirstText(), "");
    EXPECT_EQ(m_socket->GetSecondText(), "second");
    char byte = 0;
    EXPECT_EQ(recv(m_peer.get(), &byte, 1, 0), 0) << "the peer sees the end of the stream";

    // A descriptor opened now may take the old number; a second Close must not touch it.
    pal_test::Descriptor other(dup(m_peer.get()));
    m_socket->Close();
    EXPECT_TRUE(IsOpen(other.get()));
    // After Close both calls fail without recording an error, so the status stays 0 below.
    EXPECT_FALSE(m_socket->ReceiveAll(&byte, 1));
    EXPECT_FALSE(m_socket->SendAll(&byte, 1));
    EXPECT_EQ(m_socket->GetStatus(), 0);
}

TEST_P(DataSocketTransfer, DestroyingTheObjectClosesTheSocket) {
    const int fd = m_socket->GetSocket();
    m_socket.reset();
    EXPECT_FALSE(IsOpen(fd));
}

TEST(DataSocket, InvalidSocketFailsWithoutStatus) {
    CDataSocket socket;
    char byte = 0;
    EXPECT_FALSE(socket.ReceiveAll(&byte, 1));
    EXPECT_FALSE(socket.SendAll(&byte, 1));
    // On an open socket a zero count succeeds, but here it fails: a missing socket outweighs an
    // empty request.
    EXPECT_FALSE(socket.ReceiveAll(&byte, 0));
    socket.Close();
    EXPECT_EQ(socket.GetStatus(), 0);
}

TEST(DataSocket, ResetByThePeerFailsTheReceive) {
    pal_test::Connection connection = pal_test::MakeLoopback();
    CDataSocket socket(connection.ours.release());
    // Lingering for zero seconds makes close drop a TCP connection with a reset instead of an
    // orderly end, which is why this test uses the loopback connection.
    const linger abort{1, 0};
    ASSERT_EQ(setsockopt(connection.peer.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    connection.peer.Reset();
    char buffer[4];
    EXPECT_FALSE(socket.ReceiveAll(buffer, 4));
    EXPECT_EQ(socket.GetStatus(), CDataSocket::ConnectionReset);
}

TEST(DataSocket, ReceiveTimeOutTheHostSetIsReportedAsTimedOut) {
    pal_test::Connection connection = pal_test::MakeSocketPair();
    // 20,000 microseconds are 20 ms. The peer end stays open inside connection and sends nothing,
    // so the receive runs into the time limit and not into the end of the stream.
    const timeval timeout{0, 20000};
    // The option belongs to the socket itself, so it still holds after the descriptor passes to
    // the CDataSocket.
    ASSERT_EQ(setsockopt(connection.ours.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
    CDataSocket socket(connection.ours.release());
    char buffer[4];
    EXPECT_FALSE(socket.ReceiveAll(buffer, 4));
    EXPECT_EQ(socket.GetStatus(), CDataSocket::TimedOut);
}

TEST(DataSocket, StatusFollowsErrno) {
    // One object goes through all rows, so each call has to overwrite the status left by the row
    // before. Even an errno of 0 gives OtherError and does not clear the status.
    const struct {
        int error;
        std::int32_t status;
    } cases[] = {
        {ETIMEDOUT, CDataSocket::TimedOut},
        {EAGAIN, CDataSocket::TimedOut},
        {EWOULDBLOCK, CDataSocket::TimedOut},
        {ECONNREFUSED, CDataSocket::ConnectionRefused},
        {EADDRNOTAVAIL, CDataSocket::AddressNotAvailable},
        {ENETUNREACH, CDataSocket::NetworkUnreachable},
        {ECONNRESET, CDataSocket::ConnectionReset},
        {EPIPE, CDataSocket::ConnectionReset},
        {EHOSTUNREACH, CDataSocket::OtherError},
        {EBADF, CDataSocket::OtherError},
        {ENOTCONN, CDataSocket::OtherError},
        {0, CDataSocket::OtherError},
    };
    CDataSocket socket;
    for (const auto& c : cases) {
        // Set directly before the call, as any library call in between could change errno.
        errno = c.error;
        socket.SetStatusFromLastError();
        EXPECT_EQ(socket.GetStatus(), c.status) << std::strerror(c.error);
    }
}

}  // namespace
