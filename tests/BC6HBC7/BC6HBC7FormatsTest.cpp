/*
 * Checks the BC6H and BC7 formats through the registry: their descriptions, what their input
 * streams read, what a fill writes and what the statistics report. One table of rows drives the
 * registration, pixel type and stream tests, and the family of a row picks the value range and the
 * decoder to expect. Stream output is held against the block decoders called directly, so the path
 * from plane to block to texel is tested here, not whether the decoders are right.
 */
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <random>
#include <typeinfo>
#include <vector>

#include "PixelFormats/BlockCompressed/BC6HDecoder.h"
#include "PixelFormats/BlockCompressed/BC7Decoder.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// The 14 BC6H and BC7 formats as the registry hands them out. The builder
// takes its OpenGL numbers from the Khronos headers and writes the Vulkan
// ones out; here it is the other way round.
namespace Tolk {
namespace {

using Testing::ExactBytes;
using Testing::GuardedBytes;
using Testing::MakePlane;

// A family stands for one decoder and one pixel type. The sRGB and typeless formats belong to the
// family of their plain format, because the flags change the expected description but not the
// expected texel values.
enum class Family { BC6HUnsigned, BC6HSigned, BC7 };

struct FormatRow {
    const char* name;
    FormatCode code;
    FormatFlags flags;
    Family family;
};

constexpr FormatCode Dxgi(std::uint64_t n) { return MakeFormatCode(FormatApi::DXGI, n); }
constexpr FormatCode Gl(std::uint64_t n) { return MakeFormatCode(FormatApi::GLInternalFormat, n); }
constexpr FormatCode Vk(std::uint64_t n) { return MakeFormatCode(FormatApi::Vulkan, n); }

// The typeless BC6H format is expected to read as the unsigned one. A new row is picked up by the
// registration, pixel type and stream tests without further changes.
constexpr FormatRow kFormats[] = {
    {"BC6H_TYPELESS", Dxgi(94), FormatFlags::Typeless, Family::BC6HUnsigned},
    {"BC7_TYPELESS", Dxgi(97), FormatFlags::Typeless, Family::BC7},
    {"BC6H_UF16", Dxgi(95), FormatFlags::None, Family::BC6HUnsigned},
    {"BC6H_SF16", Dxgi(96), FormatFlags::None, Family::BC6HSigned},
    {"BC7_UNORM", Dxgi(98), FormatFlags::None, Family::BC7},
    {"BC7_UNORM_SRGB", Dxgi(99), FormatFlags::SRGB, Family::BC7},
    {"RGB_BPTC_UNSIGNED_FLOAT", Gl(0x8E8F), FormatFlags::None, Family::BC6HUnsigned},
    {"RGB_BPTC_SIGNED_FLOAT", Gl(0x8E8E), FormatFlags::None, Family::BC6HSigned},
    {"RGBA_BPTC_UNORM", Gl(0x8E8C), FormatFlags::None, Family::BC7},
    {"SRGB_ALPHA_BPTC_UNORM", Gl(0x8E8D), FormatFlags::SRGB, Family::BC7},
    {"BC6H_UFLOAT_BLOCK", Vk(VK_FORMAT_BC6H_UFLOAT_BLOCK), FormatFlags::None, Family::BC6HUnsigned},
    {"BC6H_SFLOAT_BLOCK", Vk(VK_FORMAT_BC6H_SFLOAT_BLOCK), FormatFlags::None, Family::BC6HSigned},
    {"BC7_UNORM_BLOCK", Vk(VK_FORMAT_BC7_UNORM_BLOCK), FormatFlags::None, Family::BC7},
    {"BC7_SRGB_BLOCK", Vk(VK_FORMAT_BC7_SRGB_BLOCK), FormatFlags::SRGB, Family::BC7},
};

const PixelFormat& FormatOf(const FormatRow& row) { return *GetPixelFormatByCode(row.code); }

// Copies the table into a vector so that EXPECT_EQ compares the contents; with bare pointers it
// would compare addresses.
std::vector<double> Table(const double* values) { return {values, values + kChannelCount}; }

TEST(BC6HBC7FormatsTest, EveryFormatIsRegisteredWithItsNameCodeAndDescription) {
    // The largest finite half, 0x7BFF: (2 - 2^-10) * 2^15.
    constexpr double kHalfMax = 65504;
    for (const FormatRow& row : kFormats) {
        const PixelFormat& format = FormatOf(row);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(format.GetName(), row.name);
        EXPECT_EQ(format.GetCode(), row.code);
        EXPECT_EQ(format.IsSRGB(), row.flags == FormatFlags::SRGB);
        EXPECT_EQ(format.IsTypeless(), row.flags == FormatFlags::Typeless);
        EXPECT_FALSE(format.IsInteger());
        EXPECT_FALSE(format.IsWritable());
        EXPECT_EQ(format.GetPlaneCount(), 1u);
        // 0x1E sets bits 1 to 4, which are red, green, blue and alpha. BC6H has the alpha bit too,
        // although its alpha range below is 0 to 0.
        EXPECT_EQ(format.GetChannelMask(), 0x1Eu);
        EXPECT_EQ(format.GetFloatChannelMask(), 0x1Eu);
        EXPECT_EQ(std::vector<std::uint64_t>(format.GetChannels(), format.GetChannels() + kChannelCount),
                  (std::vector<std::uint64_t>{1, 2, 3, 4, 0, 0, 0, 0, 0}));
        // Only signed BC6H goes below zero. BC7 is expected to state the same 65504 maximum as
        // BC6H, for its alpha as well.
        const double low = row.family == Family::BC6HSigned ? -kHalfMax : 0;
        const double alphaMax = row.family == Family::BC7 ? kHalfMax : 0;
        EXPECT_EQ(Table(format.GetMinValues()), (std::vector<double>{0, low, low, low, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Table(format.GetMaxValues()),
                  (std::vector<double>{0, kHalfMax, kHalfMax, kHalfMax, alphaMax, 0, 0, 0, 0}));
        // Sizes count whole blocks: 5 x 3 texels take 2 x 1 blocks of 16 bytes, so 32. Plane 1
        // does not exist and has size 0.
        EXPECT_EQ(format.GetPlaneSize(0, {5, 3}), 32u);
        EXPECT_EQ(format.GetPlaneSize(1, {5, 3}), 0u);
        // A format that is not writable hands out no output stream, and the caller gets null
        // instead.
        EXPECT_EQ(format.CreatePlaneOutputStream(MakePlane(ExactBytes(std::vector<std::uint8_t>(16)), 4, 4, 0)),
                  nullptr);
    }
}

// Comparing in both directions of the equivalence catches a family split over two pixel types as
// well as two families that share one.
TEST(BC6HBC7FormatsTest, FormatsOfOneFamilyShareTheirPixelType) {
    for (const FormatRow& a : kFormats)
        for (const FormatRow& b : kFormats)
            EXPECT_EQ(FormatOf(a).GetPixelType() == FormatOf(b).GetPixelType(), a.family == b.family)
                << a.name << " and " << b.name;
}

TEST(BC6HBC7FormatsTest, DxgiNumbersFindTheirFormats) {
    const char* const names[] = {"BC6H_TYPELESS", "BC6H_UF16", "BC6H_SF16", "BC7_TYPELESS", "BC7_UNORM",
                                 "BC7_UNORM_SRGB"};
    for (std::uint32_t dxgi = 94; dxgi <= 99; ++dxgi)
        EXPECT_STREQ(GetPixelFormatByDXGIFormat(dxgi)->GetName(), names[dxgi - 94]);
}

// Two rows of three blocks of random bits: any mode, reserved ones too.
std::vector<std::uint8_t> RandomBlocks(std::uint64_t seed) {
    // The standard fixes the output of mt19937_64, so a seed gives the same blocks on every
    // platform and a failure can be repeated.
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(6 * 16);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The family's own decoder on one stored block, as channel values of texel t.
std::array<double, kChannelCount> DecodeDirectly(Family family, BlockBytes<16> block, std::uint32_t t) {
    // The array starts at zero because the BC6H ReadTexel writes red, green and blue only; alpha
    // and the other channels must compare equal to zeros from the stream.
    double values[kChannelCount] = {};
    if (family == Family::BC7) {
        Block_bc7x4x4_uint_pixels decoded;
        DecodeBC7Block(decoded, block);
        decoded.ReadTexel(t, values);
    } else if (family == Family::BC6HSigned) {
        Block_bc6x4x4_uint_pixels<1> decoded;
        DecodeBC6HSignedBlock(decoded, block);
        decoded.ReadTexel(t, values);
    } else {
        Block_bc6x4x4_uint_pixels<0> decoded;
        DecodeBC6HUnsignedBlock(decoded, block);
        decoded.ReadTexel(t, values);
    }
    return std::to_array(values);
}

// A 10 x 7 plane of 3 x 2 blocks: the texels outside it are never reported.
TEST(BC6HBC7FormatsTest, StreamsHandOutWhatTheFamilysDecoderMakesOfEachBlock) {
    const std::vector<std::uint8_t> blocks = RandomBlocks(20);
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.name);
        const InputPixelStreamPtr stream = FormatOf(row).CreatePlaneInputStream(MakePlane(ExactBytes(blocks), 10, 7, 0));
        int texels = 0;
        while (!stream->IsAtEnd()) {
            const PixelValue* value = stream->Read();
            // Blocks are numbered row by row, three to a row, and texels likewise within a block.
            // Texel (9, 6) is in block 2 + 3 * 1 = 5, at t = 1 + 4 * 2 = 9.
            const auto block = static_cast<std::size_t>(value->x / 4 + 3 * (value->y / 4));
            const auto t = static_cast<std::uint32_t>(value->x % 4 + 4 * (value->y % 4));
            const auto expected =
                DecodeDirectly(row.family, BlockBytes<16>(blocks.data() + 16 * block, 16), t);
            // All the channels are compared, so a stream that leaves stale values in the unused
            // ones fails too.
            ASSERT_EQ(std::to_array(value->values), expected) << "(" << value->x << ", " << value->y << ")";
            ++texels;
        }
        // 10 * 7 texels. Without the count, a stream that ends early would pass.
        EXPECT_EQ(texels, 70);
    }
}

// Texel (x, y) of the fill pattern: white, red, green and blue 2 x 2 tiles.
std::array<double, 4> FillTexel(std::int64_t x, std::int64_t y, double white, double lit, double alpha) {
    // The pattern repeats with each block: (6, 1) has 6 % 4 = 2 and lies in the top half, so it is
    // red.
    const bool right = x % 4 >= 2;
    const bool bottom = y % 4 >= 2;
    if (!bottom)
        return right ? std::array<double, 4>{lit, 0, 0, alpha} : std::array<double, 4>{white, white, white, alpha};
    return right ? std::array<double, 4>{0, 0, lit, alpha} : std::array<double, 4>{0, lit, 0, alpha};
}

TEST(BC6HBC7FormatsTest, FillWritesTheFillBlockIntoEveryBlock) {
    // White and lit are separate because they differ in BC7, whose lit channel is near 247/255
    // while white is exactly 1. Alpha is 0 for BC6H, which stores none.
    struct Case {
        FormatCode code;
        double white;
        double lit;
        double alpha;
    };
    const Case cases[] = {
        {Dxgi(98), 1.0, 0.9686275124549866, 1.0},
        {Dxgi(95), 1.2578125, 1.2578125, 0.0},
        {Dxgi(96), 1.015625, 1.015625, 0.0},
    };
    for (const Case& c : cases) {
        const PixelFormat& format = *GetPixelFormatByCode(c.code);
        SCOPED_TRACE(format.GetName());
        // An 8 x 8 plane takes 4 blocks, or 64 bytes. The 8 bytes left over show what a fill does
        // with a range that is longer than its blocks.
        GuardedBytes buffer(4 * 16 + 8, 0x5A);
        const PlaneDesc plane = MakePlane(buffer.Range(), 8, 8, 0);
        format.FillPlane(plane, FillMode::TestPattern);
        for (int block = 1; block < 4; ++block)
            EXPECT_TRUE(std::equal(buffer.Bytes(), buffer.Bytes() + 16, buffer.Bytes() + 16 * block));
        EXPECT_EQ(buffer.Bytes()[64], 0x5A) << "the bytes past the blocks stay";
        const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
        int texels = 0;
        while (!stream->IsAtEnd()) {
            const PixelValue* value = stream->Read();
            const std::array<double, 4> expected = FillTexel(value->x, value->y, c.white, c.lit, c.alpha);
            EXPECT_EQ((std::array<double, 4>{value->values[1], value->values[2], value->values[3], value->values[4]}),
                      expected)
                << "(" << value->x << ", " << value->y << ")";
            ++texels;
        }
        EXPECT_EQ(texels, 64);
        format.FillPlane(plane, FillMode::Zero);
        // Zero mode clears the whole range, all 72 bytes, whereas the test pattern above stops
        // after the last whole block.
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + 72), std::vector<std::uint8_t>(72, 0));
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

TEST(BC6HBC7FormatsTest, StatsOfABC6HPlaneReportNoAlpha) {
    const std::vector<std::uint8_t> blocks = RandomBlocks(21);
    for (FormatCode code : {Dxgi(95), Dxgi(96)}) {
        const PixelFormat* format = GetPixelFormatByCode(code);
        // 12 x 8 texels are 3 x 2 blocks, exactly the six that RandomBlocks makes.
        const ChannelStats stats = format->ComputeStats(Image(format, ExactBytes(blocks), {12, 8}, 0, false));
        EXPECT_EQ(stats.min[4], 0.0);
        EXPECT_EQ(stats.max[4], 0.0);
        // Red has to vary; otherwise statistics that were never filled in would pass the alpha
        // checks.
        EXPECT_LT(stats.min[1], stats.max[1]);
    }
}

}  // namespace
}  // namespace Tolk
