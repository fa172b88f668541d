#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "ASTCTestImages.h"
#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCBlocks.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"
#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "PixelFormats/Core/ProcessorFeatures.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// The 56 ASTC formats as a host sees them, read through their streams and
// held against the codec's own whole-image decode.
namespace {

using Tolk::FormatApi;
using Tolk::InputPixelStreamPtr;
using Tolk::PixelFormat;
using Tolk::PixelValue;
using Tolk::Testing::ASTCContent;
using Tolk::Testing::ASTCFootprint;
using Tolk::Testing::ASTCTestImage;
using Tolk::Testing::ExactBytes;
using Tolk::Testing::MakePlane;

// One footprint's four formats by the Khronos numbers: OpenGL UNORM, OpenGL
// sRGB, Vulkan UNORM, Vulkan sRGB.
struct FootprintFormats {
    ASTCFootprint footprint;
    std::array<std::uint64_t, 4> numbers;
};

#define ASTC_FORMATS(W, H)                                                                          \
    FootprintFormats {                                                                              \
        {W, H}, {                                                                                   \
            GL_COMPRESSED_RGBA_ASTC_##W##x##H##_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_##W##x##H##_KHR, \
                VK_FORMAT_ASTC_##W##x##H##_UNORM_BLOCK, VK_FORMAT_ASTC_##W##x##H##_SRGB_BLOCK       \
        }                                                                                           \
    }

const std::array<FootprintFormats, 14> kFootprintFormats = {
    ASTC_FORMATS(4, 4),  ASTC_FORMATS(5, 4),  ASTC_FORMATS(5, 5),   ASTC_FORMATS(6, 5),   ASTC_FORMATS(6, 6),
    ASTC_FORMATS(8, 5),  ASTC_FORMATS(8, 6),  ASTC_FORMATS(8, 8),   ASTC_FORMATS(10, 5),  ASTC_FORMATS(10, 6),
    ASTC_FORMATS(10, 8), ASTC_FORMATS(10, 10), ASTC_FORMATS(12, 10), ASTC_FORMATS(12, 12),
};

#undef ASTC_FORMATS

constexpr std::array<FormatApi, 4> kGroupApis = {FormatApi::GLInternalFormat, FormatApi::GLInternalFormat,
                                                 FormatApi::Vulkan, FormatApi::Vulkan};

const PixelFormat& Format(const FootprintFormats& row, std::size_t group) {
    return *Tolk::GetPixelFormatByCode(Tolk::MakeFormatCode(kGroupApis[group], row.numbers[group]));
}

const FootprintFormats& RowOf(unsigned width, unsigned height) {
    for (const FootprintFormats& row : kFootprintFormats)
        if (row.footprint.width == width && row.footprint.height == height) return row;
    throw std::invalid_argument("footprint");
}

std::string ExpectedName(ASTCFootprint fp, std::size_t group) {
    const std::string size = std::to_string(fp.width) + "x" + std::to_string(fp.height);
    switch (group) {
        case 0: return "RGBA_ASTC_" + size;
        case 1: return "SRGB8_ALPHA8_ASTC_" + size;
        case 2: return "ASTC_" + size + "_UNORM_BLOCK";
        default: return "ASTC_" + size + "_SRGB_BLOCK";
    }
}

TEST(ASTCFormats, EveryFormatIsRegisteredWithItsNameFootprintAndChannels) {
    for (const FootprintFormats& row : kFootprintFormats) {
        const ASTCFootprint fp = row.footprint;
        for (std::size_t group = 0; group < 4; ++group) {
            SCOPED_TRACE(ExpectedName(fp, group));
            const PixelFormat& format = Format(row, group);
            EXPECT_EQ(format.GetName(), ExpectedName(fp, group));
            EXPECT_EQ(format.IsSRGB(), group % 2 == 1);
            EXPECT_FALSE(format.IsInteger());
            EXPECT_FALSE(format.IsTypeless());
            EXPECT_FALSE(format.IsWritable());
            EXPECT_EQ(format.GetPixelType(), Format(row, 0).GetPixelType());
            EXPECT_EQ(format.GetPlaneSize(0, {fp.width, fp.height}), 16u);
            EXPECT_EQ(format.GetPlaneSize(0, {fp.width + 1, fp.height}), 32u);
            EXPECT_EQ(format.GetPlaneSize(0, {fp.width, fp.height + 1}), 32u);
            EXPECT_EQ(format.GetPlaneSize(0, {1, 1}), 16u);
            EXPECT_EQ(format.GetPlaneSize(0, {0, 5}), 0u);
            EXPECT_EQ(format.GetPlaneSize(1, {fp.width, fp.height}), 0u);
            EXPECT_EQ(format.GetChannelMask(), 0x1Eu);
            EXPECT_EQ(format.GetFloatChannelMask(), 0x1Eu);
            EXPECT_EQ(std::vector<std::uint64_t>(format.GetChannels(), format.GetChannels() + Tolk::kChannelCount),
                      (std::vector<std::uint64_t>{1, 2, 3, 4, 0, 0, 0, 0, 0}));
            for (std::size_t c = 0; c < Tolk::kChannelCount; ++c) {
                const bool listed = c >= 1 && c <= 4;
                EXPECT_EQ(format.GetMinValues()[c], listed ? -3.4028234663852886e+38 : 0.0);
                EXPECT_EQ(format.GetMaxValues()[c], listed ? 3.4028234663852886e+38 : 0.0);
            }
        }
    }
}

TEST(ASTCFormats, EachFootprintHasABlockStructOfItsOwn) {
    for (const FootprintFormats& a : kFootprintFormats)
        for (const FootprintFormats& b : kFootprintFormats)
            EXPECT_EQ(Format(a, 0).GetPixelType() == Format(b, 2).GetPixelType(), &a == &b);
}

bool SameFloat(double value, float expected) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(value)) == std::bit_cast<std::uint32_t>(expected);
}

// The texel's values are the whole-image decode's floats widened to
// doubles; no other channel is written.
void ExpectTexelOfWholeImage(const PixelValue& value, const ASTCTestImage& image) {
    ASSERT_TRUE(value.x >= 0 && value.x < image.width && value.y >= 0 && value.y < image.height);
    const auto x = static_cast<unsigned>(value.x);
    const auto y = static_cast<unsigned>(value.y);
    for (unsigned c = 0; c < 4; ++c)
        ASSERT_TRUE(SameFloat(value.values[c + 1], image.DecodedTexel(x, y)[c]))
            << "(" << x << ", " << y << ") channel " << c << ": " << value.values[c + 1]
            << " != " << image.DecodedTexel(x, y)[c];
    ASSERT_EQ(value.values[0], 0.0);
    for (std::size_t c = 5; c < Tolk::kChannelCount; ++c) ASSERT_EQ(value.values[c], 0.0);
}

// Every texel of the plane is reported once, as the whole-image decode has it.
void ExpectStreamMatchesWholeImage(Tolk::IInputPixelStream& stream, const ASTCTestImage& image) {
    std::vector<bool> seen(std::size_t{image.width} * image.height);
    std::size_t reported = 0;
    while (!stream.IsAtEnd()) {
        const PixelValue* value = stream.Read();
        ASSERT_NO_FATAL_FAILURE(ExpectTexelOfWholeImage(*value, image));
        const std::size_t at = static_cast<std::size_t>(value->y) * image.width + static_cast<std::size_t>(value->x);
        ASSERT_FALSE(seen[at]) << value->x << "," << value->y;
        seen[at] = true;
        ++reported;
    }
    EXPECT_EQ(reported, seen.size());
}

void ExpectStreamMatchesWholeImage(const PixelFormat& format, const ASTCTestImage& image) {
    const InputPixelStreamPtr stream =
        format.CreatePlaneInputStream(MakePlane(ExactBytes(image.blocks), image.width, image.height, 0));
    ExpectStreamMatchesWholeImage(*stream, image);
}

TEST(ASTCFormats, StreamsReadExactlyTheWholeImageDecode) {
    for (std::size_t i = 0; i < kFootprintFormats.size(); ++i) {
        const FootprintFormats& row = kFootprintFormats[i];
        const ASTCFootprint fp = row.footprint;
        for (const ASTCContent content : {ASTCContent::LDR, ASTCContent::HDR}) {
            SCOPED_TRACE(ExpectedName(fp, i % 4) + (content == ASTCContent::LDR ? " LDR" : " HDR"));
            // Partial blocks at the right and the bottom.
            const ASTCTestImage image =
                Tolk::Testing::MakeASTCTestImage(fp, 2 * fp.width + 1, 2 * fp.height + 3, content);
            ExpectStreamMatchesWholeImage(Format(row, i % 4), image);
        }
    }
}

// Both forms of a footprint's stream, made directly: the one every x86-64
// processor runs and, where the processor has AVX, the one compiled for it,
// which is then the one the format makes. Each reads the whole-image decode
// bit for bit, walked to the end (partial blocks at the right and the
// bottom) and after Seeks followed by short reads.
template <std::uint32_t W, std::uint32_t H>
void ExpectBothStreamFormsMatchWholeImage() {
    using Base = Tolk::BlockCompressedPixelFormatBase<Tolk::ASTC_block<W, H>>;
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    const auto& format = dynamic_cast<const Tolk::IPixelFormatInternal&>(Format(RowOf(W, H), 2));
    const ASTCTestImage image = Tolk::Testing::MakeASTCTestImage({W, H}, 3 * W + 2, 2 * H + 1, ASTCContent::HDR);
    const Tolk::PlaneDesc plane = MakePlane(ExactBytes(image.blocks), image.width, image.height, 0);
    std::vector<InputPixelStreamPtr> forms;
    forms.push_back(std::make_unique<typename Base::InputPixelStream>(&format, plane));
    const bool hasAvx = Tolk::ProcessorHasAvx();
    if (hasAvx) forms.push_back(std::make_unique<typename Base::AvxInputPixelStream>(&format, plane));
    const InputPixelStreamPtr made = format.CreatePlaneInputStream(plane);
    EXPECT_EQ(typeid(*made) == typeid(typename Base::AvxInputPixelStream), hasAvx);
    for (const InputPixelStreamPtr& stream : forms) {
        ASSERT_NO_FATAL_FAILURE(ExpectStreamMatchesWholeImage(*stream, image));
        std::mt19937 random(3);
        for (int seek = 0; seek < 40; ++seek) {
            stream->Seek({static_cast<std::int64_t>(random() % image.width),
                          static_cast<std::int64_t>(random() % image.height)});
            for (std::uint32_t read = random() % (2 * W * H); read > 0 && !stream->IsAtEnd(); --read)
                ASSERT_NO_FATAL_FAILURE(ExpectTexelOfWholeImage(*stream->Read(), image));
        }
    }
}

TEST(ASTCFormats, BothStreamFormsReadExactlyTheWholeImageDecode) {
    ExpectBothStreamFormsMatchWholeImage<4, 4>();
    ExpectBothStreamFormsMatchWholeImage<6, 5>();
    ExpectBothStreamFormsMatchWholeImage<8, 8>();
    ExpectBothStreamFormsMatchWholeImage<10, 6>();
    ExpectBothStreamFormsMatchWholeImage<12, 12>();
}

TEST(ASTCFormats, SRGBFormatsReadLikeTheirUNORMTwins) {
    const FootprintFormats& row = RowOf(6, 6);
    const ASTCTestImage image = Tolk::Testing::MakeASTCTestImage(row.footprint, 13, 8, ASTCContent::LDR);
    for (std::size_t group = 0; group < 4; ++group) ExpectStreamMatchesWholeImage(Format(row, group), image);
}

using Positions = std::vector<std::pair<std::int64_t, std::int64_t>>;

Positions PositionsToEnd(Tolk::IInputPixelStream& stream) {
    Positions positions;
    while (!stream.IsAtEnd()) {
        const PixelValue* value = stream.Read();
        positions.emplace_back(value->x, value->y);
    }
    return positions;
}

// The texels inside a width x height plane of a footprint's blocks: block by
// block, and row by row inside each block.
Positions WalkOrder(ASTCFootprint fp, std::int64_t width, std::int64_t height) {
    const std::int64_t w = fp.width;
    const std::int64_t h = fp.height;
    Positions positions;
    for (std::int64_t top = 0; top < height; top += h)
        for (std::int64_t left = 0; left < width; left += w)
            for (std::int64_t y = top; y < std::min(height, top + h); ++y)
                for (std::int64_t x = left; x < std::min(width, left + w); ++x) positions.emplace_back(x, y);
    return positions;
}

TEST(ASTCFormats, WalkSkipsTheTexelsOfPartialBlocksOutsideThePlane) {
    struct Case {
        ASTCFootprint footprint;
        std::uint64_t width;
        std::uint64_t height;
        std::uint64_t rowPitch;
        std::uint64_t bytes;
        std::int64_t endY;  // where the walk stops: the first block row past the data
    };
    const std::array<Case, 5> cases = {{
        {{4, 4}, 10, 10, 0, 144, 12},
        {{4, 4}, 10, 10, 48, 144, 12},
        {{12, 10}, 12, 12, 0, 32, 20},
        {{8, 5}, 16, 10, 0, 64, 10},
        {{8, 6}, 16, 10, 0, 64, 12},
    }};
    for (const Case& c : cases) {
        const ASTCFootprint fp = c.footprint;
        SCOPED_TRACE(std::to_string(fp.width) + "x" + std::to_string(fp.height) + " pitch " +
                     std::to_string(c.rowPitch));
        const PixelFormat& format = Format(RowOf(fp.width, fp.height), 2);
        EXPECT_EQ(format.GetPlaneSize(0, {c.width, c.height}), c.bytes);
        const InputPixelStreamPtr stream = format.CreatePlaneInputStream(
            MakePlane(ExactBytes(std::vector<std::uint8_t>(c.bytes)), c.width, c.height, c.rowPitch));
        const Positions positions = PositionsToEnd(*stream);
        EXPECT_EQ(positions.size(), c.width * c.height);
        EXPECT_EQ(positions, WalkOrder(fp, static_cast<std::int64_t>(c.width), static_cast<std::int64_t>(c.height)));
        EXPECT_EQ(stream->GetPosition().x, 0);
        EXPECT_EQ(stream->GetPosition().y, c.endY);
    }
}

// A void-extent block: one colour, the HDR flag making its 16-bit channels half floats.
std::vector<std::uint8_t> VoidExtentBlock(bool hdr, std::array<std::uint16_t, 4> colour) {
    std::vector<std::uint8_t> block = {0xFC, static_cast<std::uint8_t>(hdr ? 0xFF : 0xFD), 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF};
    for (const std::uint16_t channel : colour) {
        block.push_back(static_cast<std::uint8_t>(channel));
        block.push_back(static_cast<std::uint8_t>(channel >> 8));
    }
    return block;
}

std::vector<double> Min(const Tolk::ChannelStats& stats) { return {stats.min, stats.min + Tolk::kChannelCount}; }
std::vector<double> Max(const Tolk::ChannelStats& stats) { return {stats.max, stats.max + Tolk::kChannelCount}; }

TEST(ASTCFormats, StatisticsReportHDRValuesAboveOneUnchanged) {
    // Half floats 4, 10, 0.5 and 1 in a 5 x 3 corner of one 8 x 8 block.
    const PixelFormat& format = Format(RowOf(8, 8), 0);
    const Tolk::Image image(format, ExactBytes(VoidExtentBlock(true, {0x4400, 0x4900, 0x3800, 0x3C00})), {5, 3}, 0,
                            false);
    const Tolk::ChannelStats stats = format.ComputeStats(image);
    EXPECT_EQ(Min(stats), (std::vector<double>{0, 4, 10, 0.5, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Max(stats), (std::vector<double>{0, 4, 10, 0.5, 1, 0, 0, 0, 0}));
}

TEST(ASTCFormats, LDRVoidExtentReadsItsUNORM16Colour) {
    const InputPixelStreamPtr stream = Format(RowOf(10, 6), 1).CreatePlaneInputStream(
        MakePlane(ExactBytes(VoidExtentBlock(false, {0x8000, 0x4000, 0x2000, 0xFFFF})), 7, 6, 0));
    std::size_t texels = 0;
    while (!stream->IsAtEnd()) {
        const PixelValue* value = stream->Read();
        ++texels;
        EXPECT_EQ(std::vector<double>(value->values + 1, value->values + 5),
                  (std::vector<double>{0.5, 0.25, 0.125, 1.0}));
    }
    EXPECT_EQ(texels, 42u);
}

// The walk decodes several blocks of a row at once; a block whose bytes
// change before the walk enters it (with the Read after the last texel of
// the block before) still reads as its bytes then are.
TEST(ASTCFormats, BlocksReadAsTheirBytesAreWhenTheWalkEntersThem) {
    const PixelFormat& format = Format(RowOf(4, 4), 2);
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t grey : {0x1000, 0x2000, 0x3000}) {
        const std::vector<std::uint8_t> block = VoidExtentBlock(false, {grey, grey, grey, 0xFFFF});
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    const Tolk::PlaneDesc plane = MakePlane(ExactBytes(bytes), 12, 4, 0);
    const std::vector<std::uint8_t> changed = VoidExtentBlock(false, {0x8000, 0x8000, 0x8000, 0xFFFF});
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    // UNORM16 greys read through half precision: 0x1000 as 1/16, 0x8000 as 1/2.
    const auto redAfter = [&](std::size_t texels) {
        double red = 0;
        for (std::size_t i = 0; i < texels; ++i) red = stream->Read()->values[1];
        return red;
    };
    EXPECT_EQ(redAfter(16), 0.0625);
    std::copy(changed.begin(), changed.end(), plane.data.begin() + 32);
    EXPECT_EQ(redAfter(16), 0.125);
    EXPECT_EQ(redAfter(16), 0.5);
    std::copy(changed.begin(), changed.end(), plane.data.begin());
    stream->Rewind();
    EXPECT_EQ(redAfter(1), 0.5);
    std::copy(changed.begin(), changed.end(), plane.data.begin() + 16);
    stream->Seek({5, 2});
    EXPECT_EQ(redAfter(1), 0.5);
}

// Each texel as one codec call decodes its block's bytes where they lie in the
// plane: the oracle for planes whose rows overlap or leave gaps, which no
// whole-image decode describes.
class BlockByBlockDecode {
public:
    BlockByBlockDecode(ASTCFootprint fp, const Tolk::PlaneDesc& plane)
        : m_fp(fp),
          m_plane(plane),
          m_pitch(plane.rowPitch != 0 ? plane.rowPitch : (plane.size.width + fp.width - 1) / fp.width * 16),
          m_pool(fp.width, fp.height) {}

    const float* Texel(std::int64_t x, std::int64_t y) {
        const auto column = static_cast<std::uint64_t>(x) / m_fp.width;
        const auto row = static_cast<std::uint64_t>(y) / m_fp.height;
        const Tolk::ASTCContextPool::Lease lease = m_pool.Acquire();
        const std::uint8_t* bytes = m_plane.data.begin() + row * m_pitch + column * 16;
        Tolk::DecodeASTCBlock(lease.Context(), m_fp.width, m_fp.height, bytes, m_block);
        const auto t = static_cast<std::size_t>(y % m_fp.height * m_fp.width + x % m_fp.width);
        return &m_block.texels[4 * t];
    }

private:
    ASTCFootprint m_fp;
    Tolk::PlaneDesc m_plane;
    std::uint64_t m_pitch;
    Tolk::ASTCContextPool m_pool;
    Tolk::ASTCImageBlock m_block{};
};

// The statistics a caller reading the stream to the end finds: the first
// texel seeds all nine entries, later ones move red to alpha by strict comparisons.
struct WalkStats {
    Tolk::ChannelStats stats;
    bool seeded = false;

    void Add(const PixelValue& value) {
        for (std::size_t c = 0; c < Tolk::kChannelCount; ++c) {
            if (!seeded) {
                stats.min[c] = stats.max[c] = value.values[c];
            } else if (c >= 1 && c <= 4) {
                if (stats.min[c] > value.values[c]) stats.min[c] = value.values[c];
                if (value.values[c] > stats.max[c]) stats.max[c] = value.values[c];
            }
        }
        seeded = true;
    }
};

// Rows that overlap (a pitch below a row of blocks, on a block boundary or
// inside a block), rows with gaps, rows longer than one codec call's run and
// data that ends inside a row: the walk, Seeks followed by short reads, and
// the statistics give every texel as its own block's decode gives it.
TEST(ASTCFormats, RunsOverAnyPitchReadAsBlockByBlockDecodes) {
    struct Case {
        ASTCFootprint footprint;
        std::uint64_t width;
        std::uint64_t height;
        std::uint64_t rowPitch;
        std::size_t bytes;
    };
    const Case cases[] = {
        {{4, 4}, 37, 13, 16, 400},          // each row starts one block after the row above
        {{4, 4}, 37, 13, 24, 420},          // ... and one and a half blocks after
        {{4, 4}, 150, 9, 0, 2 * 608 + 40},  // rows of 38 blocks (runs of 32 and 6), the third cut short
        {{5, 4}, 23, 10, 5 * 16 + 24, 300},  // gaps between the rows
        {{12, 12}, 70, 25, 40, 700},        // runs of three blocks over rows that overlap
        {{6, 5}, 200, 11, 0, 1500},         // the third row cut short inside its second run
    };
    for (const Case& c : cases) {
        const ASTCFootprint fp = c.footprint;
        SCOPED_TRACE(std::to_string(fp.width) + "x" + std::to_string(fp.height) + " pitch " +
                     std::to_string(c.rowPitch) + " bytes " + std::to_string(c.bytes));
        const ASTCTestImage image =
            Tolk::Testing::MakeASTCTestImage(fp, 32 * fp.width, 4 * fp.height, ASTCContent::HDR);
        ASSERT_GE(image.blocks.size(), c.bytes);
        const std::vector<std::uint8_t> bytes(image.blocks.begin(),
                                              image.blocks.begin() + static_cast<std::ptrdiff_t>(c.bytes));
        const Tolk::PlaneDesc plane = MakePlane(ExactBytes(bytes), c.width, c.height, c.rowPitch);
        const PixelFormat& format = Format(RowOf(fp.width, fp.height), 2);
        BlockByBlockDecode oracle(fp, plane);
        const auto expectBlocksDecode = [&](const PixelValue& value) {
            const float* expected = oracle.Texel(value.x, value.y);
            for (unsigned ch = 0; ch < 4; ++ch)
                ASSERT_TRUE(SameFloat(value.values[ch + 1], expected[ch]))
                    << "(" << value.x << ", " << value.y << ") channel " << ch;
        };

        const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
        WalkStats walk;
        std::size_t texels = 0;
        while (!stream->IsAtEnd()) {
            const PixelValue& value = *stream->Read();
            ASSERT_NO_FATAL_FAILURE(expectBlocksDecode(value));
            walk.Add(value);
            ++texels;
        }
        EXPECT_GT(texels, c.width * fp.height);

        std::mt19937 random(5);
        for (int seek = 0; seek < 60; ++seek) {
            const auto x = static_cast<std::int64_t>(random() % (c.width + 1));
            const auto y = static_cast<std::int64_t>(random() % (c.height + 1));
            stream->Seek({x, y});
            for (std::uint32_t read = random() % 40; read > 0 && !stream->IsAtEnd(); --read)
                ASSERT_NO_FATAL_FAILURE(expectBlocksDecode(*stream->Read()));
        }

        Tolk::ChannelStats stats;
        format.ComputePlaneStats(stats, plane);
        EXPECT_EQ(std::memcmp(&stats, &walk.stats, sizeof stats), 0);
    }
}

TEST(ASTCFormats, TestFillWritesReservedBlocksThatReadAsNaN) {
    const PixelFormat& format = Format(RowOf(5, 4), 3);
    const Tolk::PlaneDesc plane = MakePlane(ExactBytes(std::vector<std::uint8_t>(6 * 16, 0x5A)), 11, 7, 0);
    format.FillPlane(plane, Tolk::FillMode::TestPattern);
    EXPECT_TRUE(std::all_of(plane.data.begin(), plane.data.end(), [](std::uint8_t b) { return b == 0; }));
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    std::size_t texels = 0;
    while (!stream->IsAtEnd()) {
        const PixelValue* value = stream->Read();
        ++texels;
        for (std::size_t c = 1; c <= 4; ++c) ASSERT_TRUE(std::isnan(value->values[c]));
    }
    EXPECT_EQ(texels, 77u);

    // Statistics after the fill are NaN: the first texel seeds both bounds.
    Tolk::ChannelStats stats;
    format.ComputePlaneStats(stats, plane);
    for (std::size_t c = 1; c <= 4; ++c) EXPECT_TRUE(std::isnan(stats.min[c]) && std::isnan(stats.max[c]));
}

}  // namespace
