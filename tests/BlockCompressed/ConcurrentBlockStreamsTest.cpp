/*
 * Eight threads decode one shared plane of random bytes through five formats, and each thread's
 * result is compared with a later walk on a single thread. A gate holds the threads back until all
 * are started, each one writes only to its own slot, and joining them comes before any comparison.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// Runs alone in its own process: the threads below make the first lookups of
// the block-compressed formats, then walk and measure the same plane at once.
namespace Tolk {
namespace {

struct Walked {
    std::vector<double> values;
    ChannelStats stats;
};

Walked Walk(const PixelFormat& format, const PlaneDesc& plane) {
    Walked walked;
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    // Two passes make each stream rewind after a seek, so its moving state is exercised as well as
    // its first read.
    for (int pass = 0; pass < 2; ++pass) {
        stream->Rewind();
        while (!stream->IsAtEnd()) {
            const PixelValue* value = stream->Read();
            walked.values.insert(walked.values.end(), std::begin(value->values), std::end(value->values));
        }
        stream->Seek({5, 3});
        walked.values.push_back(stream->Read()->values[1]);
    }
    format.ComputePlaneStats(walked.stats, plane);
    return walked;
}

bool Same(const Walked& a, const Walked& b) {
    for (std::size_t c = 0; c < kChannelCount; ++c)
        if (a.stats.min[c] != b.stats.min[c] || a.stats.max[c] != b.stats.max[c]) return false;
    return a.values == b.values;
}

TEST(ConcurrentBlockStreamsTest, StreamsOverOnePlaneOnManyThreadsReadAlike) {
    // R1, BC1, BC3, BC4 signed and BC5.
    const std::vector<std::uint32_t> dxgi = {66, 71, 77, 81, 83};
    std::mt19937 random(33);
    // 30 by 30 pixels round up to 8 by 8 blocks, 64 in all; at 16 bytes for a BC3 or BC5 block
    // that is 1024 bytes, and the other formats use only the front.
    const SharedByteRange bytes = SharedByteRange::Allocate(64 * 16);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const PlaneDesc plane = Testing::MakePlane(bytes, 30, 30, 0);

    constexpr int kThreads = 8;
    std::vector<std::vector<Walked>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            // The lookup stays inside the thread: a call made before the gate opens would leave no
            // first lookups to race.
            for (const std::uint32_t format : dxgi) seen[t].push_back(Walk(*GetPixelFormatByDXGIFormat(format), plane));
        });
    }
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads) thread.join();

    for (std::size_t f = 0; f < dxgi.size(); ++f) {
        const Walked alone = Walk(*GetPixelFormatByDXGIFormat(dxgi[f]), plane);
        EXPECT_FALSE(alone.values.empty());
        for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(Same(seen[t][f], alone)) << dxgi[f] << " thread " << t;
    }
}

}  // namespace
}  // namespace Tolk
