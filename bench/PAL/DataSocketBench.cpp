// Throughput of the all-or-nothing socket transfers against a plain send/recv
// loop over the same socket pair; the other end drains or feeds on a thread
// of its own, the same way for both.

#include "Utils/PAL/DataSocket.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPeerChunk = 256 << 10;

// Keeps this side and the peer each on a CPU of its own, so that runs do not
// switch between sharing and not sharing one; restores the mask at the end.
class CpuPlacement {
public:
    CpuPlacement() {
        pthread_getaffinity_np(pthread_self(), sizeof m_original, &m_original);
        for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
            if (CPU_ISSET(cpu, &m_original)) m_cpus[found++] = cpu;
        if (m_cpus[1] >= 0) PinCurrentThread(m_cpus[0]);
    }
    ~CpuPlacement() { pthread_setaffinity_np(pthread_self(), sizeof m_original, &m_original); }
    CpuPlacement(const CpuPlacement&) = delete;
    CpuPlacement& operator=(const CpuPlacement&) = delete;

    void PinPeer() const {
        if (m_cpus[1] >= 0) PinCurrentThread(m_cpus[1]);
    }

private:
    static void PinCurrentThread(int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }

    cpu_set_t m_original{};
    int m_cpus[2] = {-1, -1};
};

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
    const CpuPlacement placement;
    std::thread drainer([peer, &placement] {
        placement.PinPeer();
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
    const CpuPlacement placement;
    std::thread feeder([peer, &placement] {
        placement.PinPeer();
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
// spans two threads, so wall time is what counts; on a busy machine the best
// of several repetitions ("min") is the figure least disturbed by others.
void TransferSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(64)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
    benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    });
}

BENCHMARK(BM_SendAll)->Apply(TransferSizes);
BENCHMARK(BM_RawSendLoop)->Apply(TransferSizes);
BENCHMARK(BM_ReceiveAll)->Apply(TransferSizes);
BENCHMARK(BM_RawReceiveLoop)->Apply(TransferSizes);

}  // namespace
