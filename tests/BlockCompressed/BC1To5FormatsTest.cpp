/*
 * Checks registered block-compressed formats against a table of expected answers, then checks how
 * they decode. Each table row pairs a format code with a Kind, and the Kind selects the channel
 * layout, value limits, block size and fill bytes that its formats share. The parameterised tests
 * run once per row for lookups, metadata and fills. The remaining tests decode planes through
 * input streams, comparing formats with one another or with hand-worked texels, and end with plane
 * statistics. The tests share only constant tables, so they can run in any order.
 */
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/BlockCompressed/BlockTestSupport.h"

// The 43 BC1 to BC5 and LATC formats as the host sees them: looked up by code,
// with names, flags, channel tables, plane sizes and fill bytes written down
// here independently of the library's own tables.
namespace Tolk {
namespace {

using Testing::ExactBytes;
using Testing::GuardedBytes;
using Testing::MakePlane;

// Formats of one Kind must agree in everything but name, code, sRGB flag and typeless flag. A new
// enumerator needs an entry in AnswersOf, at least one row in kFormats and a new count in the test
// that compares formats of one kind.
enum class Kind { BC1NoAlpha, BC1, BC2, BC3, BC4U, BC4S, BC5U, BC5S, LATC1U, LATC1S, LATC2U, LATC2S };

// The entries in AnswersOf are positional aggregates, so reordering these fields silently changes
// what the numbers mean wherever the types still convert.
struct KindAnswers {
    // Bit c is set when channel c is present: channels 1, 2 and 3 give 2 + 4 + 8 = 0xE, and
    // channels 4 and 8 give 0x10 + 0x100 = 0x110.
    std::uint64_t mask;
    // Equals mask for the BC4, BC5 and LATC kinds, whose values are scaled to 1. It is 0 for BC1
    // to BC3, whose limits are raw endpoint units such as 31 and 63.
    std::uint64_t floatMask;
    // Channel indices in stored order, without the trailing zeros that the library's fixed-length
    // array carries.
    std::vector<std::uint64_t> channels;
    std::map<std::size_t, double> min;  // entries not named are 0
    std::map<std::size_t, double> max;
    std::uint64_t blockBytes;
    // Must hold exactly blockBytes bytes, because the fill test compares it with a whole block.
    std::vector<std::uint8_t> fillBlock;
};

// Also serves as the second half of the BC2 and BC3 fill blocks, so an edit here changes the
// expectation for four kinds.
const std::vector<std::uint8_t> kBC1Fill = {0xEF, 0x07, 0x0F, 0xF8, 0x5A, 0x5A, 0xF0, 0xF0};
const std::vector<std::uint8_t> kBC4Fill = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xB6, 0x6D, 0xDB};
const std::vector<std::uint8_t> kLATC1Fill = {0x00, 0x01, 0xBF, 0xFD, 0xDB, 0xB6, 0x6D, 0xDB};

// Takes the first half by value, so appending to it leaves the shared fill constants untouched.
// The first argument becomes bytes 0 to 7 of a 16-byte block.
std::vector<std::uint8_t> Join(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const KindAnswers& AnswersOf(Kind kind) {
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid. The fill constants it copies must already be constructed, which holds because the
    // calls come from running tests, not from static initialisers.
    static const std::map<Kind, KindAnswers> answers = {
        {Kind::BC1NoAlpha, {0xE, 0, {1, 2, 3}, {}, {{1, 31}, {2, 63}, {3, 31}}, 8, kBC1Fill}},
        {Kind::BC1, {0x1E, 0, {1, 2, 3, 4}, {}, {{1, 31}, {2, 63}, {3, 31}, {4, 1}}, 8, kBC1Fill}},
        {Kind::BC2,
         {0x1E,
          0,
          {1, 2, 3, 4},
          {},
          {{1, 31}, {2, 63}, {3, 31}, {4, 15}},
          16,
          Join(std::vector<std::uint8_t>(8, 0x33), kBC1Fill)}},
        {Kind::BC3,
         {0x1E,
          0,
          {1, 2, 3, 4},
          {},
          {{1, 31}, {2, 63}, {3, 31}, {4, 255}},
          16,
          Join({0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kBC1Fill)}},
        {Kind::BC4U, {0x2, 0x2, {1}, {}, {{1, 1}}, 8, kBC4Fill}},
        {Kind::BC4S, {0x2, 0x2, {1}, {{1, -1}}, {{1, 1}}, 8, kBC4Fill}},
        {Kind::BC5U,
         {0x6,
          0x6,
          {1, 2},
          {},
          {{1, 1}, {2, 1}},
          16,
          Join(kBC4Fill, {0x00, 0x01, 0xBF, 0xFD, 0xDB, 0xBF, 0xFD, 0xDB})}},
        {Kind::BC5S,
         {0x6,
          0x6,
          {1, 2},
          {{1, -1}, {2, -1}},
          {{1, 1}, {2, 1}},
          16,
          Join(kBC4Fill, {0x00, 0x01, 0xBF, 0xFD, 0xDB, 0xBF, 0xFD, 0xDB})}},
        {Kind::LATC1U, {0x100, 0x100, {8}, {}, {{8, 1}}, 8, kLATC1Fill}},
        {Kind::LATC1S, {0x100, 0x100, {8}, {{8, -1}}, {{8, 1}}, 8, kLATC1Fill}},
        {Kind::LATC2U,
         {0x110,
          0x110,
          {4, 8},
          {},
          {{4, 1}, {8, 1}},
          16,
          Join(kLATC1Fill, {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}},
        {Kind::LATC2S,
         {0x110,
          0x110,
          {4, 8},
          {{4, -1}, {8, -1}},
          {{4, 1}, {8, 1}},
          16,
          Join(kLATC1Fill, {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}},
    };
    // at() throws for a Kind without an entry, so a forgotten one fails the test instead of
    // comparing against empty answers.
    return answers.at(kind);
}

// One row is one test parameter. The name doubles as the test's name suffix, so it must be unique
// and use only letters, digits and underscores.
struct FormatRow {
    const char* name;
    // The API tag sits in the top byte and the API's own number in the low 32 bits: kDxgi | 71 is
    // 0x0300000000000047.
    std::uint64_t code;
    std::uint64_t headerValue;  // the API's own header, where it has one
    bool srgb;
    bool typeless;
    Kind kind;
};

constexpr std::uint64_t kDxgi = std::uint64_t{3} << 56;
constexpr std::uint64_t kGl = std::uint64_t{2} << 56;
constexpr std::uint64_t kVk = std::uint64_t{4} << 56;

// There are 15 DXGI, 16 OpenGL and 12 Vulkan rows. Typeless rows take the unsigned Kind, and sRGB
// rows share the Kind of their linear partner. Order matters slightly: the first row of a Kind is
// the reference for the later ones.
const FormatRow kFormats[] = {
    {"BC1_TYPELESS", kDxgi | 70, 70, false, true, Kind::BC1},
    {"BC1_UNORM", kDxgi | 71, 71, false, false, Kind::BC1},
    {"BC1_UNORM_SRGB", kDxgi | 72, 72, true, false, Kind::BC1},
    {"BC2_TYPELESS", kDxgi | 73, 73, false, true, Kind::BC2},
    {"BC2_UNORM", kDxgi | 74, 74, false, false, Kind::BC2},
    {"BC2_UNORM_SRGB", kDxgi | 75, 75, true, false, Kind::BC2},
    {"BC3_TYPELESS", kDxgi | 76, 76, false, true, Kind::BC3},
    {"BC3_UNORM", kDxgi | 77, 77, false, false, Kind::BC3},
    {"BC3_UNORM_SRGB", kDxgi | 78, 78, true, false, Kind::BC3},
    {"BC4_TYPELESS", kDxgi | 79, 79, false, true, Kind::BC4U},
    {"BC4_UNORM", kDxgi | 80, 80, false, false, Kind::BC4U},
    {"BC4_SNORM", kDxgi | 81, 81, false, false, Kind::BC4S},
    {"BC5_TYPELESS", kDxgi | 82, 82, false, true, Kind::BC5U},
    {"BC5_UNORM", kDxgi | 83, 83, false, false, Kind::BC5U},
    {"BC5_SNORM", kDxgi | 84, 84, false, false, Kind::BC5S},
    {"RGB_S3TC_DXT1", kGl | 0x83F0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, false, false, Kind::BC1NoAlpha},
    {"SRGB_S3TC_DXT1", kGl | 0x8C4C, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, true, false, Kind::BC1NoAlpha},
    {"RGBA_S3TC_DXT1", kGl | 0x83F1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, false, false, Kind::BC1},
    {"SRGB_ALPHA_S3TC_DXT1", kGl | 0x8C4D, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, true, false, Kind::BC1},
    {"RGBA_S3TC_DXT3", kGl | 0x83F2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, false, false, Kind::BC2},
    {"SRGB_ALPHA_S3TC_DXT3", kGl | 0x8C4E, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, true, false, Kind::BC2},
    {"RGBA_S3TC_DXT5", kGl | 0x83F3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, false, false, Kind::BC3},
    {"SRGB_ALPHA_S3TC_DXT5", kGl | 0x8C4F, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, true, false, Kind::BC3},
    {"RED_RGTC1", kGl | 0x8DBB, GL_COMPRESSED_RED_RGTC1, false, false, Kind::BC4U},
    {"SIGNED_RED_RGTC1", kGl | 0x8DBC, GL_COMPRESSED_SIGNED_RED_RGTC1, false, false, Kind::BC4S},
    {"LUMINANCE_LATC1", kGl | 0x8C70, GL_COMPRESSED_LUMINANCE_LATC1_EXT, false, false, Kind::LATC1U},
    {"SIGNED_LUMINANCE_LATC1", kGl | 0x8C71, GL_COMPRESSED_SIGNED_LUMINANCE_LATC1_EXT, false, false, Kind::LATC1S},
    {"RG_RGTC2", kGl | 0x8DBD, GL_COMPRESSED_RG_RGTC2, false, false, Kind::BC5U},
    {"SIGNED_RG_RGTC2", kGl | 0x8DBE, GL_COMPRESSED_SIGNED_RG_RGTC2, false, false, Kind::BC5S},
    {"LUMINANCE_ALPHA_LATC2", kGl | 0x8C72, GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT, false, false, Kind::LATC2U},
    {"SIGNED_LUMINANCE_ALPHA_LATC2", kGl | 0x8C73, GL_COMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2_EXT, false, false,
     Kind::LATC2S},
    {"BC1_RGB_UNORM_BLOCK", kVk | 131, VK_FORMAT_BC1_RGB_UNORM_BLOCK, false, false, Kind::BC1NoAlpha},
    {"BC1_RGB_SRGB_BLOCK", kVk | 132, VK_FORMAT_BC1_RGB_SRGB_BLOCK, true, false, Kind::BC1NoAlpha},
    {"BC1_RGBA_UNORM_BLOCK", kVk | 133, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, false, false, Kind::BC1},
    {"BC1_RGBA_SRGB_BLOCK", kVk | 134, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, true, false, Kind::BC1},
    {"BC2_UNORM_BLOCK", kVk | 135, VK_FORMAT_BC2_UNORM_BLOCK, false, false, Kind::BC2},
    {"BC2_SRGB_BLOCK", kVk | 136, VK_FORMAT_BC2_SRGB_BLOCK, true, false, Kind::BC2},
    {"BC3_UNORM_BLOCK", kVk | 137, VK_FORMAT_BC3_UNORM_BLOCK, false, false, Kind::BC3},
    {"BC3_SRGB_BLOCK", kVk | 138, VK_FORMAT_BC3_SRGB_BLOCK, true, false, Kind::BC3},
    {"BC4_UNORM_BLOCK", kVk | 139, VK_FORMAT_BC4_UNORM_BLOCK, false, false, Kind::BC4U},
    {"BC4_SNORM_BLOCK", kVk | 140, VK_FORMAT_BC4_SNORM_BLOCK, false, false, Kind::BC4S},
    {"BC5_UNORM_BLOCK", kVk | 141, VK_FORMAT_BC5_UNORM_BLOCK, false, false, Kind::BC5U},
    {"BC5_SNORM_BLOCK", kVk | 142, VK_FORMAT_BC5_SNORM_BLOCK, false, false, Kind::BC5S},
};
// Stops the build if a row is dropped or added without the count being revisited.
static_assert(std::size(kFormats) == 43);

class BC1To5FormatTest : public ::testing::TestWithParam<FormatRow> {};

TEST_P(BC1To5FormatTest, IsRegisteredUnderItsCodeWithItsAnswers) {
    const FormatRow& row = GetParam();
    // The mask strips the API tag, leaving the number to compare with the header's constant.
    EXPECT_EQ(row.code & 0xFFFFFFFF, row.headerValue);
    const PixelFormat& format = *GetPixelFormatByCode(row.code);
    // A failed lookup is recognised by comparing with the UNDEFINED object. ASSERT ends the test
    // here, since none of the later answers would mean anything.
    ASSERT_NE(&format, PixelFormat::UNDEFINED);
    EXPECT_STREQ(format.GetName(), row.name);
    EXPECT_EQ(format.GetCode(), row.code);
    EXPECT_EQ(format.IsSRGB(), row.srgb);
    EXPECT_EQ(format.IsTypeless(), row.typeless);
    EXPECT_FALSE(format.IsInteger());
    EXPECT_FALSE(format.IsWritable());
    EXPECT_EQ(format.GetPlaneCount(), 1u);

    const KindAnswers& answers = AnswersOf(row.kind);
    EXPECT_EQ(format.GetChannelMask(), answers.mask);
    EXPECT_EQ(format.GetFloatChannelMask(), answers.floatMask);
    std::vector<std::uint64_t> channels = answers.channels;
    // Padding with zeros makes the comparison cover the whole array, so a stray channel after the
    // last real one fails too.
    channels.resize(kChannelCount, 0);
    EXPECT_EQ(std::vector<std::uint64_t>(format.GetChannels(), format.GetChannels() + kChannelCount), channels);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        // Limits are compared for channels the format lacks as well, and those must read exactly
        // 0.
        EXPECT_EQ(format.GetMinValues()[c], answers.min.contains(c) ? answers.min.at(c) : 0.0) << c;
        EXPECT_EQ(format.GetMaxValues()[c], answers.max.contains(c) ? answers.max.at(c) : 0.0) << c;
    }
    // Sizes round up to whole 4 x 4 blocks: 5 x 5 texels need 2 x 2 = 4 blocks, and 8 x 3 texels
    // need 2 x 1 = 2.
    EXPECT_EQ(format.GetPlaneSize(0, {5, 5}), 4 * answers.blockBytes);
    EXPECT_EQ(format.GetPlaneSize(0, {8, 3}), 2 * answers.blockBytes);
    EXPECT_EQ(format.GetPlaneSize(1, {5, 5}), 0u);
    // A 4 x 4 plane is one block of 8 or 16 bytes, so the 64 bytes given are ample and the null
    // result reflects a format that cannot be written, not a short buffer.
    EXPECT_EQ(format.CreatePlaneOutputStream(MakePlane(SharedByteRange::Allocate(64), 4, 4, 0)), nullptr);
}

TEST_P(BC1To5FormatTest, FillWritesItsFillBlockIntoEveryBlock) {
    const FormatRow& row = GetParam();
    const PixelFormat& format = *GetPixelFormatByCode(row.code);
    const KindAnswers& answers = AnswersOf(row.kind);
    // An 8 x 8 plane takes four blocks. The three extra bytes lie inside the range handed to the
    // fill, so they show whether it stops at the plane's end rather than at the buffer's.
    const std::size_t size = 4 * answers.blockBytes + 3;
    GuardedBytes buffer(size, 0x77);
    format.FillPlane(MakePlane(buffer.Range(), 8, 8, 0), FillMode::TestPattern);
    for (std::size_t block = 0; block < 4; ++block) {
        const std::uint8_t* at = buffer.Bytes() + block * answers.blockBytes;
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + answers.blockBytes), answers.fillBlock) << block;
    }
    // The last spare byte must keep its initial 0x77, while the guards catch writes outside the
    // range altogether.
    EXPECT_EQ(buffer.Bytes()[size - 1], 0x77);
    EXPECT_TRUE(buffer.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(All, BC1To5FormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BC1To5FormatsTest, DXGILookupsFindTheDXGIFormats) {
    // Passes the bare DXGI number, without the tag, and expects the tagged code back. Both ends of
    // the range are included.
    for (std::uint32_t dxgi = 70; dxgi <= 84; ++dxgi)
        EXPECT_EQ(GetPixelFormatByDXGIFormat(dxgi)->GetCode(), kDxgi | dxgi);
}

// Every texel of a stream, all nine values and the position.
std::vector<PixelValue> AllTexels(const PixelFormat& format, const PlaneDesc& plane) {
    std::vector<PixelValue> texels;
    // Each value is copied out of the pointer that Read returns, so the list outlives the stream.
    // The loop relies on IsAtEnd becoming true.
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    while (!stream->IsAtEnd()) texels.push_back(*stream->Read());
    return texels;
}

// Order counts as well as content, and values are compared without tolerance: formats of one kind
// should do identical arithmetic, not merely similar.
bool SameTexels(const std::vector<PixelValue>& a, const std::vector<PixelValue>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
        for (std::size_t c = 0; c < kChannelCount; ++c)
            if (a[i].values[c] != b[i].values[c]) return false;
    }
    return true;
}

TEST(BC1To5FormatsTest, FormatsOfOneKindDecodeTheSameBytesAlike) {
    std::mt19937 random(1905);
    // A 10 x 9 plane covers 3 x 3 blocks, and 16 bytes is the larger block size, so one buffer
    // serves every kind. The right and bottom blocks are only partly inside the plane, which
    // exercises clipping too.
    SharedByteRange bytes = SharedByteRange::Allocate(3 * 3 * 16);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const PlaneDesc plane = MakePlane(bytes, 10, 9, 0);
    std::map<Kind, const FormatRow*> first;
    for (const FormatRow& row : kFormats) {
        const PixelFormat& format = *GetPixelFormatByCode(row.code);
        // emplace leaves an existing entry alone, so `at` refers to the first row of this kind
        // whether or not this row was inserted.
        const auto [at, inserted] = first.emplace(row.kind, &row);
        if (inserted) continue;
        const PixelFormat& twin = *GetPixelFormatByCode(at->second->code);
        EXPECT_EQ(format.GetPixelType(), twin.GetPixelType()) << row.name;
        // sRGB and linear rows share a Kind, so this also requires streams to deliver stored
        // values without converting them from sRGB.
        EXPECT_TRUE(SameTexels(AllTexels(format, plane), AllTexels(twin, plane))) << row.name;
    }
    // Proves that each Kind has a row. The four LATC kinds have just one row each and so are never
    // compared here; the next test covers their decoding.
    EXPECT_EQ(first.size(), 12u);
}

TEST(BC1To5FormatsTest, LuminanceFormatsReadTheNumbersOfTheirRedTwins) {
    std::mt19937 random(1906);
    SharedByteRange bytes = SharedByteRange::Allocate(4 * 16);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const PlaneDesc plane = MakePlane(bytes, 8, 8, 0);
    // Each pair is a LATC code followed by the RGTC code with the same channel count and
    // signedness.
    const std::pair<std::uint64_t, std::uint64_t> twins[] = {{kGl | 0x8C70, kGl | 0x8DBB},
                                                             {kGl | 0x8C71, kGl | 0x8DBC},
                                                             {kGl | 0x8C72, kGl | 0x8DBD},
                                                             {kGl | 0x8C73, kGl | 0x8DBE}};
    for (const auto& [latc, rgtc] : twins) {
        const std::vector<PixelValue> l = AllTexels(*GetPixelFormatByCode(latc), plane);
        const std::vector<PixelValue> r = AllTexels(*GetPixelFormatByCode(rgtc), plane);
        ASSERT_EQ(l.size(), r.size());
        for (std::size_t i = 0; i < l.size(); ++i) {
            // Channel 8 of LATC must match channel 1 of RGTC, and channel 4 must match channel 2.
            // The two zero checks below make sure the first value moved to another channel rather
            // than appearing in both.
            EXPECT_EQ(l[i].values[8], r[i].values[1]);
            EXPECT_EQ(l[i].values[4], r[i].values[2]);
            EXPECT_EQ(l[i].values[1], 0.0);
            EXPECT_EQ(r[i].values[8], 0.0);
        }
    }
}

// BC4 blocks whose ramps hold one value, 10 x the block's number, on every texel.
SharedByteRange FlatBC4Blocks(std::size_t count) {
    // The index bytes stay 0, so every texel picks the first endpoint.
    std::vector<std::uint8_t> bytes(8 * count, 0);
    // Block 2 gets endpoints 20 and 20 and decodes to 20/255. The product must fit a byte, which
    // limits count to 26.
    for (std::size_t i = 0; i < count; ++i) bytes[8 * i] = bytes[8 * i + 1] = static_cast<std::uint8_t>(10 * i);
    return ExactBytes(bytes);
}

TEST(BC1To5FormatsTest, BC4StreamWalksBlocksInRowOrderAndEndsAtMinusOne) {
    const PixelFormat& bc4 = *GetPixelFormatByDXGIFormat(80);
    const std::vector<PixelValue> texels = AllTexels(bc4, MakePlane(FlatBC4Blocks(4), 5, 5, 0));
    std::vector<std::pair<PixelPosition, double>> seen;
    // Undoes the scaling to recover the block number: block 3 stores 30, reads as 30/255 and
    // returns to 3.
    for (const PixelValue& t : texels) seen.push_back({{t.x, t.y}, t.values[1] * 255 / 10});
    std::vector<std::pair<PixelPosition, double>> expected;
    // The stream finishes one block before entering the next. In a 5 x 5 plane the first block
    // yields 16 texels, the right one 4, the lower one 4 and the corner 1, which makes 25; texels
    // outside the plane are skipped.
    for (std::int64_t y = 0; y < 4; ++y)
        for (std::int64_t x = 0; x < 4; ++x) expected.push_back({{x, y}, 0});
    for (std::int64_t y = 0; y < 4; ++y) expected.push_back({{4, y}, 1});
    for (std::int64_t x = 0; x < 4; ++x) expected.push_back({{x, 4}, 2});
    expected.push_back({{4, 4}, 3});
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first) << i;
        // The multiplication and division above can round, hence the small tolerance.
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-12) << i;
    }
    const InputPixelStreamPtr stream = bc4.CreatePlaneInputStream(MakePlane(FlatBC4Blocks(4), 5, 5, 0));
    while (!stream->IsAtEnd()) stream->Read();
    // The finished position is the start of the next block row, y = 2 x 4 = 8, not the plane's
    // height of 5.
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{0, 8}));
    // Reading past the end still returns a value to look at, marked by the position -1, -1 and
    // holding zero.
    const PixelValue* end = stream->Read();
    EXPECT_EQ(end->x, -1);
    EXPECT_EQ(end->y, -1);
    EXPECT_EQ(end->values[1], 0.0);
}

TEST(BC1To5FormatsTest, BC4SeekWalksOnFromTheBlockItEnters) {
    const PixelFormat& bc4 = *GetPixelFormatByDXGIFormat(80);
    const InputPixelStreamPtr stream = bc4.CreatePlaneInputStream(MakePlane(FlatBC4Blocks(4), 8, 8, 0));
    // Texel (6, 5) lies in the last block, which starts at (4, 4). It is number 1 x 4 + 2 = 6
    // there, so 10 of the 16 texels remain; later rows restart at x = 4, not at 6.
    stream->Seek({6, 5});
    std::vector<PixelPosition> positions;
    while (!stream->IsAtEnd()) {
        const PixelValue* value = stream->Read();
        EXPECT_EQ(value->values[1], 30.0 / 255);
        positions.push_back({value->x, value->y});
    }
    const std::vector<PixelPosition> expected = {{6, 5}, {7, 5}, {4, 6}, {5, 6}, {6, 6},
                                                 {7, 6}, {4, 7}, {5, 7}, {6, 7}, {7, 7}};
    EXPECT_EQ(positions, expected);
}

TEST(BC1To5FormatsTest, StatisticsReportDecodedValuesUnrounded) {
    ChannelStats signedZeros;
    GetPixelFormatByDXGIFormat(81)->ComputePlaneStats(signedZeros,
                                                      MakePlane(ExactBytes(std::vector<std::uint8_t>(32)), 8, 8, 0));
    // A signed endpoint p scales to (p + 128) x 2 / 255 - 1, so a stored 0 gives 256/255 - 1,
    // about 0.0039, instead of 0.
    EXPECT_EQ(signedZeros.min[1], 256.0 / 255 - 1);
    EXPECT_EQ(signedZeros.max[1], 256.0 / 255 - 1);

    // colour0 0xFFFF, colour1 0, every texel index 2: red and blue 62/3, green 42.
    ChannelStats thirds;
    GetPixelFormatByDXGIFormat(71)->ComputePlaneStats(
        thirds, MakePlane(ExactBytes({0xFF, 0xFF, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}), 4, 4, 0));
    // Rounding to whole endpoint units would give 21 here, so the exact third shows that the
    // statistics keep fractions.
    EXPECT_EQ(thirds.min[1], 62.0 / 3);
    EXPECT_EQ(thirds.max[3], 62.0 / 3);
    EXPECT_EQ(thirds.max[2], 42.0);
    // colour0 is the larger endpoint, which selects the four-colour mode, where every texel is
    // opaque.
    EXPECT_EQ(thirds.max[4], 1.0);
    EXPECT_EQ(thirds.max[5], 0.0);

    // The fill blocks: every quadrant's colour, black and transparent included.
    const PixelFormat& bc1 = *GetPixelFormatByDXGIFormat(71);
    // Four 8-byte blocks for an 8 x 8 plane. The fill has to come before the statistics, which
    // read the same bytes back.
    GuardedBytes filled(32);
    const PlaneDesc plane = MakePlane(filled.Range(), 8, 8, 0);
    bc1.FillPlane(plane, FillMode::TestPattern);
    ChannelStats stats;
    bc1.ComputePlaneStats(stats, plane);
    EXPECT_EQ(stats.min[1], 0.0);
    EXPECT_EQ(stats.max[1], 31.0);
    EXPECT_EQ(stats.max[2], 63.0);
    EXPECT_EQ(stats.min[3], 0.0);
    // The pattern's blue peaks at 15, below the channel's limit of 31, so this would catch
    // statistics that reported the format's range instead of the data.
    EXPECT_EQ(stats.max[3], 15.0);
    // A minimum of 0 and a maximum of 1 together require both transparent and opaque texels to
    // have been counted.
    EXPECT_EQ(stats.min[4], 0.0);
    EXPECT_EQ(stats.max[4], 1.0);
}

}  // namespace
}  // namespace Tolk
