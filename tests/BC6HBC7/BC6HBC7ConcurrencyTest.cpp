#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// Streams of the BC6H and BC7 formats on several threads at once, over the
// same bytes, from the process's first lookup on: each reads what a lone
// stream reads.
namespace Tolk {
namespace {

constexpr std::uint32_t kDxgiFormats[] = {95, 96, 98};
constexpr int kThreads = 4;

// Every reported value of the plane, in stream order.
std::vector<double> ReadAll(std::uint32_t dxgi, const PlaneDesc& plane) {
    std::vector<double> values;
    const InputPixelStreamPtr stream = GetPixelFormatByDXGIFormat(dxgi)->CreatePlaneInputStream(plane);
    while (!stream->IsAtEnd()) {
        const PixelValue* value = stream->Read();
        values.insert(values.end(), value->values + 1, value->values + 5);
    }
    return values;
}

TEST(BC6HBC7ConcurrencyTest, StreamsOnManyThreadsReadWhatOneStreamReads) {
    std::mt19937_64 random(0xBC67);
    std::vector<std::uint8_t> bytes(16 * 16 * 16);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const PlaneDesc plane = Testing::MakePlane(Testing::ExactBytes(bytes), 64, 64, 0);

    std::array<std::array<std::vector<double>, std::size(kDxgiFormats)>, kThreads> read;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t f = 0; f < std::size(kDxgiFormats); ++f) read[t][f] = ReadAll(kDxgiFormats[f], plane);
        });
    for (std::thread& thread : threads) thread.join();

    for (std::size_t f = 0; f < std::size(kDxgiFormats); ++f) {
        const std::vector<double> alone = ReadAll(kDxgiFormats[f], plane);
        ASSERT_EQ(alone.size(), 64u * 64u * 4u);
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(read[t][f], alone) << "DXGI " << kDxgiFormats[f];
    }
}

}  // namespace
}  // namespace Tolk
