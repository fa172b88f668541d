#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Simple/PixelPairLayout.h"

// The 2 x 2 test pattern of the uncompressed fill.
namespace Tolk {

// The channels at their high value in the pixel at column x, row y: entry
// (x & 1) + 2 (y & 1), bit n standing for channel id n. White, red / green,
// blue; alpha is high everywhere.
inline constexpr std::array<std::uint64_t, 4> TestPatternMasks = {~std::uint64_t{0}, 0x12, 0x14, 0x18};

// The values of tile t: a float channel is 1.0 high and 0.0 low, any other
// takes its table maximum high and its minimum low.
template <class Layout>
constexpr PixelValue TestPatternValue(std::size_t tile) noexcept {
    PixelValue value;
    for (const std::uint64_t id : Layout::kChannels) {
        if (id == 0) break;
        const bool high = ((TestPatternMasks[tile] >> id) & 1) != 0;
        const bool isFloat = ((Layout::kFloatChannelMask >> id) & 1) != 0;
        value.values[id] = isFloat ? (high ? 1.0 : 0.0) : (high ? Layout::kMaxValues[id] : Layout::kMinValues[id]);
    }
    return value;
}

// What the fill stores per element of a row: the tiles packed over zero
// bytes, and the bits Pack writes (the others keep their content).
template <class Layout>
struct TestPatternTiles {
    static constexpr std::size_t kBytes = Layout::kBytes;
    static constexpr std::size_t kPeriod = kBytes;
    static constexpr std::array<std::uint8_t, kBytes> kWritten = Layout::kPackedBits;
    static constexpr bool kWritesWhole = [] {
        for (const std::uint8_t bits : kWritten)
            if (bits != 0xFF) return false;
        return true;
    }();

    static constexpr std::uint64_t ElementsInRow(std::uint64_t width) noexcept { return width; }

    // tiles[(x & 1) + 2 (y & 1)]
    static std::array<std::array<std::uint8_t, kBytes>, 4> Make() noexcept {
        std::array<std::array<std::uint8_t, kBytes>, 4> tiles{};
        for (std::size_t t = 0; t < tiles.size(); ++t) Layout::Pack(tiles[t].data(), TestPatternValue<Layout>(t));
        return tiles;
    }
};

// A 4:2:2 plane fills by whole pairs, each as its two pixels' writes leave it;
// a pixel without its partner in the row is not written.
template <unsigned SharedByte, unsigned GreenByte>
struct TestPatternTiles<PixelPairLayout<SharedByte, GreenByte>> {
    using Layout = PixelPairLayout<SharedByte, GreenByte>;
    static constexpr std::size_t kBytes = 4;
    static constexpr std::size_t kPeriod = 4;
    static constexpr bool kWritesWhole = true;
    static constexpr std::array<std::uint8_t, kBytes> kWritten = {0xFF, 0xFF, 0xFF, 0xFF};

    static constexpr std::uint64_t ElementsInRow(std::uint64_t width) noexcept { return width / 2; }

    static std::array<std::array<std::uint8_t, kBytes>, 4> Make() noexcept {
        std::array<std::array<std::uint8_t, kBytes>, 4> tiles{};
        for (std::size_t row = 0; row < 2; ++row) {
            std::array<std::uint8_t, kBytes>& pair = tiles[2 * row];
            Layout::PackPair(pair.data(), pair.data() + 2, TestPatternValue<Layout>(2 * row), false);
            Layout::PackPair(pair.data() + 2, pair.data(), TestPatternValue<Layout>(2 * row + 1), true);
            tiles[2 * row + 1] = pair;
        }
        return tiles;
    }
};

}  // namespace Tolk
