#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/Core/PixelFormat.h"
#include "tests/PixelFormats/PlaneFixtures.h"

namespace Tolk::Testing {

// A block struct whose texels tell where they come from: red is the block's
// number (its first two stored bytes, little-endian), green the texel's index
// in the struct's order. Decodes are counted.
template <std::uint32_t W, std::uint32_t H, template <std::uint32_t, std::uint32_t> class Order, std::size_t N>
struct ProbeBlock : Order<W, H> {
    static_assert(N >= 2);
    using PixelBlock = StoredBlock<N>;
    struct DecodedBlock {
        std::uint32_t number = 0;
    };

    static inline int decodes = 0;

    static void Decode(DecodedBlock& decoded, BlockBytes<N> bytes) noexcept {
        ++decodes;
        decoded.number = bytes[0] | (bytes[1] << 8);
    }
    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        values[1] = decoded.number;
        values[2] = t;
    }

    static constexpr BlockChannels kChannels{{ChannelId::Red, 0, 65535, false},
                                             {ChannelId::Green, 0, W* H - 1.0, false}};
    static constexpr PixelBlock kFillBlock = [] {
        PixelBlock fill{};
        for (std::size_t i = 0; i < N; ++i) fill[i] = static_cast<std::uint8_t>(0xF0 + i);
        return fill;
    }();
};

// A 4 x 2 block of eight stored values: texel t reads byte t as red (NaN
// where the byte is 0xFF) and 2 as blue.
struct ByteValueBlock : RowMajorFootprint<4, 2> {
    using PixelBlock = StoredBlock<8>;
    struct DecodedBlock {
        PixelBlock bytes{};
    };
    static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        std::copy(bytes.begin(), bytes.end(), decoded.bytes.begin());
    }
    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        values[1] = decoded.bytes[t] == 0xFF ? std::numeric_limits<double>::quiet_NaN() : decoded.bytes[t];
        values[3] = 2.0;
    }
    static constexpr BlockChannels kChannels{{ChannelId::Red, 0, 254, false}, {ChannelId::Blue, 2, 2, false}};
    static constexpr PixelBlock kFillBlock{};
};

using Probe4x4 = ProbeBlock<4, 4, RowMajorFootprint, 8>;
using Probe4x4x16 = ProbeBlock<4, 4, RowMajorFootprint, 16>;
using ColumnProbe4x4 = ProbeBlock<4, 4, ColumnMajorFootprint, 8>;
using Probe12x10 = ProbeBlock<12, 10, RowMajorFootprint, 16>;

// An unregistered format over a test block struct.
template <BlockStruct B>
using TestBlockFormat = BlockCompressedPixelFormat<MakeFormatCode(FormatApi::Canonical, 0x7E57), FormatFlags::None, B>;

template <BlockStruct B>
const TestBlockFormat<B>& TestFormatOf() {
    static const TestBlockFormat<B> format("TEST_BLOCKS", kConstantFormat);
    return format;
}

// Blocks numbered in plane order: the block at (column, row) carries the
// number column + 256 x row; the bytes between block rows (and after the
// last) hold 0xEE, a number no block has.
inline SharedByteRange NumberedBlocks(std::uint64_t blocksPerRow, std::uint64_t blockRows, std::uint64_t blockBytes,
                                      std::uint64_t rowPitch, std::size_t size) {
    SharedByteRange bytes = SharedByteRange::Allocate(size);
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    for (std::uint64_t row = 0; row < blockRows; ++row) {
        for (std::uint64_t column = 0; column < blocksPerRow; ++column) {
            const std::uint64_t at = row * rowPitch + column * blockBytes;
            if (at + blockBytes > size) continue;
            std::fill(bytes.begin() + at, bytes.begin() + at + blockBytes, 0);
            bytes.begin()[at] = static_cast<std::uint8_t>(column);
            bytes.begin()[at + 1] = static_cast<std::uint8_t>(row);
        }
    }
    return bytes;
}

// One reported texel of a probe stream.
struct ProbeTexel {
    std::int64_t x;
    std::int64_t y;
    std::uint32_t block;  // column + 256 x row
    std::uint32_t texel;
    friend bool operator==(const ProbeTexel&, const ProbeTexel&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ProbeTexel& t) {
        return out << "(" << t.x << "," << t.y << " block " << t.block << " texel " << t.texel << ")";
    }
};

// Reads until the stream is at its end (at most `limit` texels) and checks that
// the Read at the end answers zeros at (-1, -1) without moving.
inline std::vector<ProbeTexel> ReadToEnd(IInputPixelStream& stream, std::size_t limit = 100000) {
    std::vector<ProbeTexel> texels;
    while (!stream.IsAtEnd() && texels.size() < limit) {
        const PixelValue* value = stream.Read();
        texels.push_back({value->x, value->y, static_cast<std::uint32_t>(value->values[1]),
                          static_cast<std::uint32_t>(value->values[2])});
    }
    const PixelPosition stop = stream.GetPosition();
    const PixelValue* end = stream.Read();
    EXPECT_EQ(end->x, -1);
    EXPECT_EQ(end->y, -1);
    for (const double v : end->values) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(stream.GetPosition().x, stop.x);
    EXPECT_EQ(stream.GetPosition().y, stop.y);
    return texels;
}

inline std::vector<PixelPosition> PositionsOf(const std::vector<ProbeTexel>& texels) {
    std::vector<PixelPosition> positions;
    for (const ProbeTexel& t : texels) positions.push_back({t.x, t.y});
    return positions;
}

}  // namespace Tolk::Testing

namespace Tolk {
inline bool operator==(const PixelPosition& a, const PixelPosition& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const PixelPosition& p) {
    return out << "(" << p.x << "," << p.y << ")";
}
}  // namespace Tolk
