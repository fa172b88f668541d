/*
 * Checks the ETC and EAC formats through the pixel format registry: their metadata, plane sizes,
 * reading order, seeking, decoded values and statistics. The table kFormats links each API number
 * to a Layout, and Describe turns that layout into the expected channels, block size, range and
 * all-zero answer, so the looping tests need no numbers of their own. The other tests build blocks
 * with ETCBlockBuilder, wrap the bytes in a plane and read them through an input stream. A stream
 * keeps its position, so Seek decides which texel the next Read returns.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ETCBlockBuilder.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// The 22 ETC and EAC formats as a host sees them: found by the Khronos
// numbers, read column by column inside each block, values in raw integers.
namespace {

using Tolk::ChannelStats;
using Tolk::FormatApi;
using Tolk::InputPixelStreamPtr;
using Tolk::PixelFormat;
using Tolk::PixelValue;
using Tolk::Testing::ETCBlockBuilder;
using Tolk::Testing::ExactBytes;
using Tolk::Testing::MakePlane;

// Formats with the same value here may differ in API, number, name and sRGB flag, but are expected
// to share one block type and to read the same bytes alike.
enum class Layout { RGB, PunchThrough, RGBA, R11, SignedR11, RG11, SignedRG11 };

// The registry code is made from api and number together, with api in the top byte.
struct FormatRow {
    FormatApi api;
    std::uint64_t number;
    const char* name;
    bool srgb;
    Layout layout;
};

constexpr FormatApi kGL = FormatApi::GLInternalFormat;
constexpr FormatApi kVulkan = FormatApi::Vulkan;

// Each row goes through every test that loops over this table. The name is compared with GetName
// and is also the key of FormatNamed, so it has to stay unique.
const std::vector<FormatRow> kFormats = {
    {kGL, GL_ETC1_RGB8_OES, "ETC1_RGB8", false, Layout::RGB},
    {kGL, GL_COMPRESSED_RGB8_ETC2, "RGB8_ETC2", false, Layout::RGB},
    {kGL, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, "RGB8_PUNCHTHROUGH_ALPHA1_ETC2", false, Layout::PunchThrough},
    {kGL, GL_COMPRESSED_RGBA8_ETC2_EAC, "RGBA8_ETC2", false, Layout::RGBA},
    {kGL, GL_COMPRESSED_R11_EAC, "R11_EAC", false, Layout::R11},
    {kGL, GL_COMPRESSED_SIGNED_R11_EAC, "SIGNED_R11_EAC", false, Layout::SignedR11},
    {kGL, GL_COMPRESSED_RG11_EAC, "RG11_EAC", false, Layout::RG11},
    {kGL, GL_COMPRESSED_SIGNED_RG11_EAC, "SIGNED_RG11_EAC", false, Layout::SignedRG11},
    {kGL, GL_ETC1_SRGB8_NV, "ETC1_SRGB8", true, Layout::RGB},
    {kGL, GL_COMPRESSED_SRGB8_ETC2, "SRGB8_ETC2", true, Layout::RGB},
    {kGL, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, "SRGB8_PUNCHTHROUGH_ALPHA1_ETC2", true, Layout::PunchThrough},
    {kGL, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, "SRGB8_ALPHA8_ETC2", true, Layout::RGBA},
    {kVulkan, VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK, "ETC2_R8G8B8_UNORM_BLOCK", false, Layout::RGB},
    {kVulkan, VK_FORMAT_ETC2_R8G8B8A1_UNORM_BLOCK, "ETC2_R8G8B8A1_UNORM_BLOCK", false, Layout::PunchThrough},
    {kVulkan, VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK, "ETC2_R8G8B8A8_UNORM_BLOCK", false, Layout::RGBA},
    {kVulkan, VK_FORMAT_EAC_R11_UNORM_BLOCK, "EAC_R11_UNORM_BLOCK", false, Layout::R11},
    {kVulkan, VK_FORMAT_EAC_R11_SNORM_BLOCK, "EAC_R11_SNORM_BLOCK", false, Layout::SignedR11},
    {kVulkan, VK_FORMAT_EAC_R11G11_UNORM_BLOCK, "EAC_R11G11_UNORM_BLOCK", false, Layout::RG11},
    {kVulkan, VK_FORMAT_EAC_R11G11_SNORM_BLOCK, "EAC_R11G11_SNORM_BLOCK", false, Layout::SignedRG11},
    {kVulkan, VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK, "ETC2_R8G8B8_SRGB_BLOCK", true, Layout::RGB},
    {kVulkan, VK_FORMAT_ETC2_R8G8B8A1_SRGB_BLOCK, "ETC2_R8G8B8A1_SRGB_BLOCK", true, Layout::PunchThrough},
    {kVulkan, VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK, "ETC2_R8G8B8A8_SRGB_BLOCK", true, Layout::RGBA},
};

// What each layout carries: channel list, block bytes, the range of every listed
// channel, and what a plane of all-zero blocks reads (red, green, blue, alpha).
struct LayoutRow {
    // Channel ids, 1 to 4 for red, green, blue and alpha. They double as bit positions in the
    // channel mask and as indices into the value arrays; 0 pads the unused end of a format's
    // channel list.
    std::vector<std::uint64_t> channels;
    std::uint64_t blockBytes;
    double min;
    double max;
    // A channel the layout does not list reads 0, which is why RGB has alpha 0 here and not 255.
    std::array<double, 4> zeroBlockTexel;
};

// The signed range is the declared one, starting at -1024, while the lowest decoded value in the
// statistics test below is -1023.
LayoutRow Describe(Layout layout) {
    switch (layout) {
        case Layout::RGB: return {{1, 2, 3}, 8, 0, 255, {2, 2, 2, 0}};
        case Layout::PunchThrough: return {{1, 2, 3, 4}, 8, 0, 255, {0, 0, 0, 255}};
        case Layout::RGBA: return {{1, 2, 3, 4}, 16, 0, 255, {2, 2, 2, 0}};
        case Layout::R11: return {{1}, 8, 0, 2047, {1, 0, 0, 0}};
        case Layout::SignedR11: return {{1}, 8, -1024, 1023, {-3, 0, 0, 0}};
        case Layout::RG11: return {{1, 2}, 16, 0, 2047, {1, 1, 0, 0}};
        case Layout::SignedRG11: return {{1, 2}, 16, -1024, 1023, {-3, -3, 0, 0}};
    }
    // The switch has no default, so a compiler can warn when a new Layout lacks a case; this line
    // only ends the function for values outside the enumeration.
    return {};
}

// The row must be registered, because the lookup result is dereferenced without a check.
const PixelFormat& Format(const FormatRow& row) {
    return *Tolk::GetPixelFormatByCode(Tolk::MakeFormatCode(row.api, row.number));
}

const PixelFormat& FormatNamed(const std::string& name) {
    for (const FormatRow& row : kFormats)
        if (name == row.name) return Format(row);
    // A misspelt name ends in an exception, which GoogleTest reports as a failure of the calling
    // test.
    throw std::invalid_argument(name);
}

// Channels {1, 2, 3} give binary 1110, which is 14; bit 0 stays clear because no layout lists id
// 0.
std::uint64_t Mask(const std::vector<std::uint64_t>& channels) {
    std::uint64_t mask = 0;
    for (std::uint64_t id : channels) mask |= std::uint64_t{1} << id;
    return mask;
}

TEST(ETCFormats, EveryFormatIsRegisteredWithItsNameFlagsAndChannels) {
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.name);
        const PixelFormat& format = Format(row);
        const LayoutRow layout = Describe(row.layout);
        EXPECT_STREQ(format.GetName(), row.name);
        EXPECT_EQ(format.GetCode(), (static_cast<std::uint64_t>(row.api) << 56) | row.number);
        EXPECT_EQ(format.IsSRGB(), row.srgb);
        EXPECT_FALSE(format.IsInteger());
        EXPECT_FALSE(format.IsTypeless());
        EXPECT_FALSE(format.IsWritable());
        EXPECT_EQ(format.GetPlaneCount(), 1u);
        // Partly covered blocks count in full: 5 x 5 texels need 2 x 2 blocks, 8 x 4 texels need 2
        // x 1. A plane index past the only plane has size 0.
        EXPECT_EQ(format.GetPlaneSize(0, {5, 5}), 4 * layout.blockBytes);
        EXPECT_EQ(format.GetPlaneSize(0, {8, 4}), 2 * layout.blockBytes);
        EXPECT_EQ(format.GetPlaneSize(1, {5, 5}), 0u);
        EXPECT_EQ(format.GetChannelMask(), Mask(layout.channels));
        EXPECT_EQ(format.GetFloatChannelMask(), 0u);
        std::vector<std::uint64_t> list = layout.channels;
        // The format's list has a fixed length, so the expected one is filled up with zeros to
        // match.
        list.resize(Tolk::kChannelCount);
        EXPECT_EQ(std::vector<std::uint64_t>(format.GetChannels(), format.GetChannels() + Tolk::kChannelCount), list);
        for (std::uint64_t id = 0; id < Tolk::kChannelCount; ++id) {
            const bool listed = (Mask(layout.channels) >> id) & 1;
            EXPECT_EQ(format.GetMinValues()[id], listed ? layout.min : 0.0) << "channel " << id;
            EXPECT_EQ(format.GetMaxValues()[id], listed ? layout.max : 0.0) << "channel " << id;
        }
        // Sixteen bytes hold one 4 x 4 block of any layout, so the null stream cannot be put down
        // to a plane that is too small.
        EXPECT_EQ(format.CreatePlaneOutputStream(MakePlane(ExactBytes(std::vector<std::uint8_t>(16)), 4, 4, 0)),
                  nullptr);
    }
}

// Comparing the two equalities checks both directions: the same layout must give the same pixel
// type, and different layouts must give different ones.
TEST(ETCFormats, FormatsOfOneLayoutShareTheirBlockStruct) {
    for (const FormatRow& a : kFormats)
        for (const FormatRow& b : kFormats)
            EXPECT_EQ(Format(a).GetPixelType() == Format(b).GetPixelType(), a.layout == b.layout)
                << a.name << " " << b.name;
}

TEST(ETCFormats, AllZeroBlocksReadTheDecodersZeroAnswerEverywhere) {
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.name);
        const PixelFormat& format = Format(row);
        const LayoutRow layout = Describe(row.layout);
        const Tolk::PlaneDesc plane = MakePlane(ExactBytes(std::vector<std::uint8_t>(4 * layout.blockBytes)), 6, 7, 0);
        // The reads below still expect the all-zero answer, so a test pattern fill must not change
        // what a plane of these read-only formats reads.
        format.FillPlane(plane, Tolk::FillMode::TestPattern);
        const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
        int texels = 0;
        while (!stream->IsAtEnd()) {
            const PixelValue* value = stream->Read();
            ++texels;
            for (std::size_t c = 0; c < 4; ++c) ASSERT_EQ(value->values[c + 1], layout.zeroBlockTexel[c]) << c;
            // Ids 1 to 4 were compared above; the remaining channels exist in no layout here and
            // must read 0. ASSERT leaves the test at the first wrong texel instead of reporting
            // each one.
            for (std::size_t c = 5; c < Tolk::kChannelCount; ++c) ASSERT_EQ(value->values[c], 0.0);
        }
        // The four blocks hold 64 texels, but the stream must skip those outside the 6 x 7 plane
        // and deliver 42.
        EXPECT_EQ(texels, 6 * 7);
    }
}

using Positions = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Starts at the stream's current position and leaves it at the end, so a stream passed in fresh
// yields the whole plane.
Positions PositionsToEnd(Tolk::IInputPixelStream& stream) {
    Positions positions;
    while (!stream.IsAtEnd()) {
        const PixelValue* value = stream.Read();
        positions.emplace_back(value->x, value->y);
    }
    return positions;
}

TEST(ETCFormats, StreamWalksEachBlockColumnByColumn) {
    const Tolk::PlaneDesc plane = MakePlane(ExactBytes(std::vector<std::uint8_t>(32)), 5, 5, 0);
    const InputPixelStreamPtr stream = FormatNamed("RGB8_ETC2").CreatePlaneInputStream(plane);
    Positions expected;
    // Blocks follow each other row by row, each cut to the plane: 16 texels of block (0, 0), then
    // column 4, then row 4, then the corner (4, 4), 25 in all.
    for (std::int64_t x = 0; x < 4; ++x)
        for (std::int64_t y = 0; y < 4; ++y) expected.emplace_back(x, y);
    for (std::int64_t y = 0; y < 4; ++y) expected.emplace_back(4, y);
    for (std::int64_t x = 0; x < 4; ++x) expected.emplace_back(x, 4);
    expected.emplace_back(4, 4);
    EXPECT_EQ(PositionsToEnd(*stream), expected);
}

// A planar block gives every texel of the tile its own colour.
ETCBlockBuilder PlanarBlock() {
    // Bits 47..43 stay 0 and bit 42 is 1, so B + dB = 0 - 4 leaves 0..31 and selects planar mode.
    // Fields whose value is 0 are not set, since the builder starts from an all-zero word.
    return ETCBlockBuilder()
        .Set(62, 57, 63).Set(48, 1).Set(42, 1).Set(41, 39, 1).Set(33, 1).Set(31, 25, 127).Set(24, 19, 10)
        .Set(12, 6, 64).Set(5, 0, 63);
}

// Takes a full walk as the reference and checks that reading after a Seek gives the same colours.
// Block (0, 0) lies wholly inside the plane, so its texel number equals the position in the walk:
// (2, 1) is 2 x 4 + 1 = 9.
TEST(ETCFormats, SeekSelectsTheTexelOfTheColumnMajorIndex) {
    std::vector<std::uint8_t> bytes;
    for (int block = 0; block < 4; ++block) {
        const auto planar = PlanarBlock().Bytes();
        bytes.insert(bytes.end(), planar.begin(), planar.end());
    }
    const Tolk::PlaneDesc plane = MakePlane(ExactBytes(bytes), 5, 5, 0);
    const PixelFormat& format = FormatNamed("RGB8_ETC2");
    const InputPixelStreamPtr walked = format.CreatePlaneInputStream(plane);
    std::vector<PixelValue> inWalkOrder;
    while (!walked->IsAtEnd()) inWalkOrder.push_back(*walked->Read());

    // (2, 1) is texel 9 of block (0, 0): the tenth texel of the walk, then down the column.
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    stream->Seek({2, 1});
    const Positions next = {{2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}};
    // Only the first Read follows the Seek directly; the later ones check that the walk goes on
    // from there, passing from the foot of column 2 to the top of column 3.
    for (std::size_t i = 0; i < next.size(); ++i) {
        const PixelValue* value = stream->Read();
        EXPECT_EQ(std::make_pair(value->x, value->y), next[i]);
        for (std::size_t c = 1; c <= 3; ++c) EXPECT_EQ(value->values[c], inWalkOrder[9 + i].values[c]) << i;
    }
    // The planar ramp: red 191 at (1, 0), green 32 at (0, 1) (texels 4 and 1).
    EXPECT_EQ(inWalkOrder[4].values[1], 191.0);
    // The 7-bit V = 64 widens to 129, and one row down adds a quarter of it: (129 + 2) / 4 rounds
    // down to 32.
    EXPECT_EQ(inWalkOrder[1].values[2], 32.0);

    // (4, 4) is texel 0 of block (1, 1), the last texel of the plane.
    stream->Seek({4, 4});
    const PixelValue* last = stream->Read();
    EXPECT_EQ(std::make_pair(last->x, last->y), std::make_pair(std::int64_t{4}, std::int64_t{4}));
    EXPECT_EQ(last->values[1], inWalkOrder.back().values[1]);
    // Reading the last texel must already put the stream at its end, without a further Read.
    EXPECT_TRUE(stream->IsAtEnd());
}

// The value a stream reports at (x, y) of a one-block plane.
PixelValue ValueAt(const PixelFormat& format, const std::vector<std::uint8_t>& block, std::int64_t x, std::int64_t y) {
    // Each call opens a new stream, so every texel is reached by Seek alone. The block must have
    // the size the format expects, 8 or 16 bytes.
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(MakePlane(ExactBytes(block), 4, 4, 0));
    stream->Seek({x, y});
    return *stream->Read();
}

// Joins 8-byte halves in the order given, which for 16-byte blocks means alpha before colour and
// red before green.
std::vector<std::uint8_t> BytesOf(std::initializer_list<ETCBlockBuilder> halves) {
    std::vector<std::uint8_t> bytes;
    for (const ETCBlockBuilder& half : halves) {
        const auto stored = half.Bytes();
        bytes.insert(bytes.end(), stored.begin(), stored.end());
    }
    return bytes;
}

TEST(ETCFormats, TexelFourOfABlockIsColumnOneRowZero) {
    // Unsigned R11, base 100, multiplier 1, row 0: index 0 everywhere (804 - 24) but
    // index 4 (804 + 16) at texel 4, bits 35..33.
    const std::vector<std::uint8_t> block =
        BytesOf({ETCBlockBuilder().Set(63, 56, 100).Set(55, 52, 1).Set(35, 33, 4)});
    // Reading the indices row by row would put 820 at (0, 1) instead of (1, 0).
    for (std::int64_t x = 0; x < 4; ++x)
        for (std::int64_t y = 0; y < 4; ++y)
            EXPECT_EQ(ValueAt(FormatNamed("R11_EAC"), block, x, y).values[1], x == 1 && y == 0 ? 820.0 : 780.0)
                << x << "," << y;
}

TEST(ETCFormats, PunchThroughIndex2IsTransparentOnlyWithoutTheOpaqueFlag) {
    // Differential (20, 31, 0) with deltas (-3, 0, +3), codewords 1 and 4; index 2 at texel 5 only.
    const auto block = [](unsigned opaque) {
        // Index 2 is binary 10, so only the high bit of texel 5, bit 21, is set. Texel 5 is column
        // 1, row 1, and with the flip bit 0 it belongs to the left sub-block, which uses codeword
        // 1.
        return BytesOf({ETCBlockBuilder()
                            .Set(63, 59, 20).Set(58, 56, 0b101).Set(55, 51, 31).Set(42, 40, 3).Set(39, 37, 1)
                            .Set(36, 34, 4).Set(33, opaque).Set(16 + 5, 1)});
    };
    const PixelFormat& format = FormatNamed("RGB8_PUNCHTHROUGH_ALPHA1_ETC2");
    const PixelValue transparent = ValueAt(format, block(0), 1, 1);
    EXPECT_EQ(std::vector<double>(transparent.values + 1, transparent.values + 5), (std::vector<double>{0, 0, 0, 0}));
    // With the flag set, index 2 is the opaque -a modifier of codeword 1: (165, 255, 0) - 5.
    const PixelValue opaque = ValueAt(format, block(1), 1, 1);
    // Green is 255 - 5 = 250, while blue 0 - 5 is held at 0.
    EXPECT_EQ(std::vector<double>(opaque.values + 1, opaque.values + 5), (std::vector<double>{160, 250, 0, 255}));
    // Index 0 of the transparent rows adds nothing.
    const PixelValue other = ValueAt(format, block(0), 0, 0);
    // With the flag set, index 0 would add 5 to each channel; here the base colour, 20 widened to
    // 165, comes through unchanged.
    EXPECT_EQ(std::vector<double>(other.values + 1, other.values + 5), (std::vector<double>{165, 255, 0, 255}));
}

// Alpha is 77 + modifier x 0, so neither the table row, the alpha indices nor the colour half may
// influence it. The fixed seed repeats the same blocks on every run.
TEST(ETCFormats, RGBA8AlphaWithMultiplier0IsTheBaseCodewordWhateverTheColour) {
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 8; ++trial) {
        ETCBlockBuilder alpha = ETCBlockBuilder().Set(63, 56, 77).Set(55, 52, 0).Set(51, 48, trial);
        // The shift leaves 48 bits, exactly the width of the index field; a wider value would make
        // Set throw.
        alpha.Set(47, 0, random() >> 16);
        const std::vector<std::uint8_t> block = BytesOf({alpha, ETCBlockBuilder().Set(63, 0, random())});
        for (std::int64_t x = 0; x < 4; ++x)
            for (std::int64_t y = 0; y < 4; ++y)
                EXPECT_EQ(ValueAt(FormatNamed("RGBA8_ETC2"), block, x, y).values[4], 77.0);
    }
}

TEST(ETCFormats, FormatsOfOneLayoutReadTheSameBytesAlike) {
    std::mt19937 random(21);
    // A plane of 11 x 7 texels covers 3 x 2 blocks, so six blocks of 16 bytes suffice for the
    // largest layout.
    std::vector<std::uint8_t> bytes(6 * 16);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    const Tolk::PlaneDesc plane = MakePlane(ExactBytes(bytes), 11, 7, 0);
    // Flattens each texel into one array, with x and y in two extra slots at the end, so a single
    // comparison covers both the values and the reading order.
    const auto readAll = [&plane](const PixelFormat& format) {
        std::vector<std::array<double, Tolk::kChannelCount + 2>> texels;
        const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
        while (!stream->IsAtEnd()) {
            const PixelValue* v = stream->Read();
            std::array<double, Tolk::kChannelCount + 2> texel{};
            std::copy(v->values, v->values + Tolk::kChannelCount, texel.begin());
            texel[Tolk::kChannelCount] = static_cast<double>(v->x);
            texel[Tolk::kChannelCount + 1] = static_cast<double>(v->y);
            texels.push_back(texel);
        }
        return texels;
    };
    for (const FormatRow& a : kFormats) {
        for (const FormatRow& b : kFormats) {
            // Pairs of an sRGB format and its linear counterpart are compared too, so the stream
            // has to return the stored numbers without applying a transfer curve.
            if (a.layout != b.layout || &a == &b) continue;
            const auto first = readAll(Format(a));
            // Two empty lists would compare equal, so this makes sure something was read.
            EXPECT_FALSE(first.empty());
            EXPECT_EQ(first, readAll(Format(b))) << a.name << " " << b.name;
        }
    }
}

TEST(ETCFormats, StatisticsOfOneBlockAreItsOwnExtremes) {
    // Signed: red 0x80 (-127) and green 0x7F, multiplier 15, row 0, index k at texel k mod 8.
    std::array<unsigned, 16> indices{};
    // Every index occurs twice, so both the lowest and the highest modifier of row 0, -15 and 14,
    // take part in the statistics.
    for (unsigned t = 0; t < 16; ++t) indices[t] = t % 8;
    const std::vector<std::uint8_t> block =
        BytesOf({ETCBlockBuilder().Set(63, 56, 0x80).Set(55, 52, 15).ChannelIndices(indices),
                 ETCBlockBuilder().Set(63, 56, 0x7F).Set(55, 52, 15).ChannelIndices(indices)});
    ChannelStats stats;
    // Starting from 99 shows that the call overwrites every entry: unlisted channels must come
    // back as 0, not as their old value.
    for (double& v : stats.min) v = 99;
    for (double& v : stats.max) v = 99;
    FormatNamed("SIGNED_RG11_EAC").ComputePlaneStats(stats, MakePlane(ExactBytes(block), 4, 4, 0));
    // Red -1016 - 15 x 120 is held at -1023, while green gives 1016 - 15 x 120 = -784.
    EXPECT_EQ(std::vector<double>(stats.min, stats.min + Tolk::kChannelCount),
              (std::vector<double>{0, -1023, -784, 0, 0, 0, 0, 0, 0}));
    // Red reaches -1016 + 14 x 120 = 664, while green 1016 + 14 x 120 is held at 1023.
    EXPECT_EQ(std::vector<double>(stats.max, stats.max + Tolk::kChannelCount),
              (std::vector<double>{0, 664, 1023, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
