// Throughput of the all-or-nothing socket transfers against a plain send/recv
// loop over the same socket pair; the other end drains or feeds on a thread
// of its own, the same way for both.

#include "Utils/PAL/DataSocket.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPeerChunk = 256 << 10;

// The object under test owns one end; the peer end is returned.
int ConnectPair(std::unique_ptr<ostrum::CDataSocket>& socket) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
    socket = std::make_unique<ostrum::CDataSocket>(fds[0]);
    return fds[1];
}

bool RawSend(int fd, const char* buffer, std::size_t count) {
    for (std::size_t sent = 0; sent < count;) {
        const ssize_t result = send(fd, buffer + sent, count - sent, MSG_NOSIGNAL);
        if (result < 0) return false;
        sent += static_cast<std::size_t>(result);
    }
    return true;
}

bool RawReceive(int fd, char* buffer, std::size_t count) {
    for (std::size_t received = 0; received < count;) {
        const ssize_t result = recv(fd, buffer + received, count - received, 0);
        if (result <= 0) return false;
        received += static_cast<std::size_t>(result);
    }
    return true;
}

// Sends of range(0) bytes per iteration; the peer reads and drops everything until the end of the stream.
template <class Send>
void MeasureSend(benchmark::State& state, Send sendOnce) {
    std::unique_ptr<ostrum::CDataSocket> socket;
    const int peer = ConnectPair(socket);
    if (peer < 0) return state.SkipWithError("socketpair failed");
    std::thread drainer([peer] {
        std::vector<char> sink(kPeerChunk);
        while (recv(peer, sink.data(), sink.size(), 0) > 0) {
        }
    });
    const std::vector<char> bytes(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        if (!sendOnce(*socket, bytes)) {
            state.SkipWithError("send failed");
            break;
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    socket->Close();
    drainer.join();
    close(peer);
}

// Receives of range(0) bytes per iteration; the peer writes until this end closes.
template <class Receive>
void MeasureReceive(benchmark::State& state, Receive receiveOnce) {
    std::unique_ptr<ostrum::CDataSocket> socket;
    const int peer = ConnectPair(socket);
    if (peer < 0) return state.SkipWithError("socketpair failed");
    std::thread feeder([peer] {
        const std::vector<char> source(kPeerChunk, 'y');
        while (RawSend(peer, source.data(), source.size())) {
        }
    });
    std::vector<char> bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!receiveOnce(*socket, bytes)) {
            state.SkipWithError("receive failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    socket->Close();
    feeder.join();
    close(peer);
}

void BM_SendAll(benchmark::State& state) {
    MeasureSend(state, [](ostrum::CDataSocket& socket, const std::vector<char>& bytes) {
        return socket.SendAll(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    });
}

void BM_RawSendLoop(benchmark::State& state) {
    MeasureSend(state, [](ostrum::CDataSocket& socket, const std::vector<char>& bytes) {
        return RawSend(socket.GetSocket(), bytes.data(), bytes.size());
    });
}

void BM_ReceiveAll(benchmark::State& state) {
    MeasureReceive(state, [](ostrum::CDataSocket& socket, std::vector<char>& bytes) {
        return socket.ReceiveAll(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    });
}

void BM_RawReceiveLoop(benchmark::State& state) {
    MeasureReceive(state, [](ostrum::CDataSocket& socket, std::vector<char>& bytes) {
        return RawReceive(socket.GetSocket(), bytes.data(), bytes.size());
    });
}

// Player-channel messages run from a few bytes to whole resources. The work
// spans two threads, so wall time is what counts.
void TransferSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(64)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
}

BENCHMARK(BM_SendAll)->Apply(TransferSizes);
BENCHMARK(BM_RawSendLoop)->Apply(TransferSizes);
BENCHMARK(BM_ReceiveAll)->Apply(TransferSizes);
BENCHMARK(BM_RawReceiveLoop)->Apply(TransferSizes);

}  // namespace
