/*
 * Runs a socket channel over one end of a Unix stream pair while the test plays the peer on the
 * other end with plain system calls. The channel owns its socket and the socket its descriptor, so
 * destroying the channel is what the peer sees as end of stream. The parametrised cases vary how a
 * transfer is cut into pieces; the others fix the results for empty sizes, an early close and a
 * channel without a socket.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/DataSocketChannel.h"

#include "Utils/PAL/DataSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using ostrum::CDataSocket;
using ostrum::CDataSocketChannel;

// A channel over one end of a socket pair; the test keeps the other end.
class ChannelFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends), 0); }
    // Closes the peer's end only: the other descriptor belongs to the socket made in MakeChannel,
    // and closing it here as well could hit a number already reused.
    void TearDown() override {
        if (m_ends[1] >= 0) close(m_ends[1]);
    }

    // Call this at most once per test, as each call hands the same descriptor to a new owner.
    std::unique_ptr<CDataSocketChannel> MakeChannel(std::int64_t maxPiece = CDataSocketChannel::kMaxPiece) {
        return std::make_unique<CDataSocketChannel>(std::make_unique<CDataSocket>(m_ends[0]), maxPiece);
    }
    int Peer() const { return m_ends[1]; }

private:
    int m_ends[2] = {-1, -1};
};

// Counts up from 1 and wraps within a char, so neighbouring bytes differ and a lost or swapped one
// shows.
std::vector<char> Pattern(std::size_t size) {
    std::vector<char> bytes(size);
    std::iota(bytes.begin(), bytes.end(), char{1});
    return bytes;
}

struct PieceCase {
    std::int64_t maxPiece;
    std::size_t size;
};

class ChannelPieces : public ChannelFixture, public ::testing::WithParamInterface<PieceCase> {};

// Every byte passes whether the transfer goes in one piece or in many, with
// a last piece shorter than the others.
TEST_P(ChannelPieces, WritesAndReadsWholeSizesInPieces) {
    const auto [maxPiece, size] = GetParam();
    auto channel = MakeChannel(maxPiece);
    const std::vector<char> sent = Pattern(size);

    // One thread plays both sides, so the whole size must fit in the socket's buffer; a larger
    // case would block here before the peer reads.
    ASSERT_EQ(channel->Write(sent.data(), static_cast<std::int64_t>(size)), static_cast<std::int64_t>(size));
    std::vector<char> arrived(size);
    ASSERT_EQ(read(Peer(), arrived.data(), size), static_cast<ssize_t>(size));
    EXPECT_EQ(arrived, sent);

    ASSERT_EQ(write(Peer(), sent.data(), size), static_cast<ssize_t>(size));
    std::vector<char> received(size);
    ASSERT_EQ(channel->Read(received.data(), static_cast<std::int64_t>(size)), static_cast<std::int64_t>(size));
    EXPECT_EQ(received, sent);
}

// A limit of 3 cuts 10 bytes into 3, 3, 3 and 1; a limit of 1000 cuts 4097 into four full pieces
// and 97.
INSTANTIATE_TEST_SUITE_P(Sizes, ChannelPieces,
                         ::testing::Values(PieceCase{CDataSocketChannel::kMaxPiece, 1},
                                           PieceCase{CDataSocketChannel::kMaxPiece, 4096}, PieceCase{1, 5},
                                           PieceCase{3, 10}, PieceCase{7, 7}, PieceCase{1000, 4097},
                                           // Beyond the socket's 32-bit counts: clamped to the largest piece.
                                           PieceCase{std::numeric_limits<std::int64_t>::max(), 64}),
                         [](const ::testing::TestParamInfo<PieceCase>& info) {
                             return "piece" + std::to_string(info.param.maxPiece) + "_size" +
                                    std::to_string(info.param.size);
                         });

TEST_F(ChannelFixture, SizesOfZeroOrLessTransferNothing) {
    auto channel = MakeChannel();
    char byte = 'x';
    for (const std::int64_t size : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(channel->Read(&byte, size), 0) << size;
        EXPECT_EQ(channel->Write(&byte, size), 0) << size;
    }
    // Nothing was sent: the peer's end holds no byte.
    EXPECT_EQ(recv(Peer(), &byte, 1, MSG_DONTWAIT), -1);
}

TEST_F(ChannelFixture, ReadFailsWhenThePeerClosesEarly) {
    auto channel = MakeChannel(2);
    const std::vector<char> partial = Pattern(3);
    ASSERT_EQ(write(Peer(), partial.data(), partial.size()), 3);
    // Ends only the peer's sending, which leaves the descriptor open for TearDown to close.
    shutdown(Peer(), SHUT_WR);
    std::vector<char> buffer(8);
    // The first piece of 2 arrives whole and the second gets one byte before the stream ends. The
    // result is 0, not the 3 bytes that came.
    EXPECT_EQ(channel->Read(buffer.data(), 8), 0);
    EXPECT_EQ(channel->GetSocket()->GetStatus(), CDataSocket::ClosedByPeer);
}

TEST_F(ChannelFixture, DestructionClosesTheSocket) {
    auto channel = MakeChannel();
    channel.reset();
    char byte = 0;
    // Zero means end of stream. Were the socket still open, this read would block.
    EXPECT_EQ(read(Peer(), &byte, 1), 0);
}

TEST(DataSocketChannel, WithoutSocketTransfersNothing) {
    CDataSocketChannel channel(nullptr);
    char byte = 'x';
    EXPECT_EQ(channel.Read(&byte, 1), 0);
    EXPECT_EQ(channel.Write(&byte, 1), 0);
}

}  // namespace
