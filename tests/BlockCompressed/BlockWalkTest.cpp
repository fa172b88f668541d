#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "BlockTestSupport.h"

// The block stream's walk, Seek and end over probe blocks whose texels tell
// which block and texel they come from.
namespace Tolk {
namespace {

using Testing::ColumnProbe4x4;
using Testing::MakePlane;
using Testing::NumberedBlocks;
using Testing::Probe12x10;
using Testing::Probe4x4;
using Testing::ProbeTexel;
using Testing::ReadToEnd;
using Testing::TestFormatOf;

// Block numbers as NumberedBlocks gives them.
constexpr std::uint32_t Block(std::uint32_t column, std::uint32_t row) { return column + 256 * row; }

// A plane of `size` bytes of probe blocks numbered as NumberedBlocks numbers them.
template <class B>
PlaneDesc ProbePlane(std::uint64_t width, std::uint64_t height, std::uint64_t rowPitch, std::size_t size) {
    const std::uint64_t blockBytes = sizeof(typename B::PixelBlock);
    const std::uint64_t blocksPerRow = (width + B::kBlockWidth - 1) / B::kBlockWidth;
    const std::uint64_t pitch = rowPitch != 0 ? rowPitch : blocksPerRow * blockBytes;
    const std::uint64_t blockRows = pitch != 0 ? size / pitch + 1 : 0;
    return MakePlane(NumberedBlocks(blocksPerRow, blockRows, blockBytes, pitch, size), width, height, rowPitch);
}

template <class B>
InputPixelStreamPtr ProbeStream(std::uint64_t width, std::uint64_t height, std::uint64_t rowPitch, std::size_t size) {
    const PlaneDesc plane = ProbePlane<B>(width, height, rowPitch, size);
    B::decodes = 0;
    return TestFormatOf<B>().CreatePlaneInputStream(plane);
}

// The texels of block (column, row) of a 4 x 4 row-major probe that lie inside a plane.
std::vector<ProbeTexel> RowMajorTexels(std::uint32_t column, std::uint32_t row, std::int64_t width, std::int64_t height,
                                       std::uint32_t fromTexel = 0) {
    std::vector<ProbeTexel> texels;
    for (std::uint32_t t = fromTexel; t < 16; ++t) {
        const std::int64_t x = column * 4 + t % 4;
        const std::int64_t y = row * 4 + t / 4;
        if (x < width && y < height) texels.push_back({x, y, Block(column, row), t});
    }
    return texels;
}

std::vector<ProbeTexel> Concat(std::initializer_list<std::vector<ProbeTexel>> parts) {
    std::vector<ProbeTexel> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(BlockWalkTest, FiveByFivePlaneReportsItsBlocksInRowOrderThenEnds) {
    const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(5, 5, 0, 32);
    const std::vector<ProbeTexel> expected = {
        {0, 0, 0, 0},   {1, 0, 0, 1},   {2, 0, 0, 2},   {3, 0, 0, 3},   {0, 1, 0, 4},  {1, 1, 0, 5},  {2, 1, 0, 6},
        {3, 1, 0, 7},   {0, 2, 0, 8},   {1, 2, 0, 9},   {2, 2, 0, 10},  {3, 2, 0, 11}, {0, 3, 0, 12}, {1, 3, 0, 13},
        {2, 3, 0, 14},  {3, 3, 0, 15},  {4, 0, 1, 0},   {4, 1, 1, 4},   {4, 2, 1, 8},  {4, 3, 1, 12}, {0, 4, 256, 0},
        {1, 4, 256, 1}, {2, 4, 256, 2}, {3, 4, 256, 3}, {4, 4, 257, 0},
    };
    EXPECT_EQ(ReadToEnd(*stream), expected);
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{0, 8}));
    EXPECT_EQ(Probe4x4::decodes, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stream->Read()->x, -1);
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{0, 8}));
}

TEST(BlockWalkTest, SeekInsideDecodesItsBlockAndWalksOnWithoutRevisiting) {
    const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(8, 8, 0, 32);
    ASSERT_EQ(Probe4x4::decodes, 1);
    stream->Seek({6, 5});
    EXPECT_EQ(Probe4x4::decodes, 2);
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{6, 5}));
    EXPECT_EQ(ReadToEnd(*stream), RowMajorTexels(1, 1, 8, 8, 6));
    EXPECT_EQ(Probe4x4::decodes, 2);
}

TEST(BlockWalkTest, SeekInsideTheCurrentBlockDecodesNothing) {
    const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(8, 8, 0, 32);
    stream->Seek({6, 5});
    stream->Seek({5, 6});
    EXPECT_EQ(Probe4x4::decodes, 2);
    const PixelValue* value = stream->Read();
    EXPECT_EQ(value->x, 5);
    EXPECT_EQ(value->y, 6);
    EXPECT_EQ(value->values[1], Block(1, 1));
    EXPECT_EQ(value->values[2], 9.0);
    // The walk from (0, 0) decoded block (0, 0); a Seek back into it decodes nothing.
    const InputPixelStreamPtr fresh = ProbeStream<Probe4x4>(8, 8, 0, 32);
    fresh->Seek({3, 2});
    EXPECT_EQ(Probe4x4::decodes, 1);
    EXPECT_EQ(fresh->Read()->values[2], 11.0);
}

TEST(BlockWalkTest, SeekOutsideEndsTheStreamAndTheNextSeekInsideDecodes) {
    for (const PixelPosition outside :
         {PixelPosition{-1, 0}, PixelPosition{0, 8}, PixelPosition{8, 0}, PixelPosition{0, -1}}) {
        const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(8, 8, 0, 32);
        stream->Seek(outside);
        EXPECT_TRUE(stream->IsAtEnd());
        EXPECT_EQ(stream->GetPosition(), outside);
        EXPECT_TRUE(ReadToEnd(*stream).empty());
        EXPECT_EQ(stream->GetPosition(), outside);
        // Block (0, 0) was the last one decoded; the Seek back decodes it again.
        stream->Seek({0, 0});
        EXPECT_EQ(Probe4x4::decodes, 2) << outside;
        EXPECT_FALSE(stream->IsAtEnd());
        EXPECT_EQ(stream->Read()->values[1], Block(0, 0));
    }
}

TEST(BlockWalkTest, RewindStartsAgainAndKeepsTheLastValue) {
    const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(8, 4, 0, 16);
    ReadToEnd(*stream);
    ASSERT_TRUE(stream->IsAtEnd());
    const int decodes = Probe4x4::decodes;
    stream->Rewind();
    EXPECT_EQ(Probe4x4::decodes, decodes + 1);
    EXPECT_FALSE(stream->IsAtEnd());
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{0, 0}));
    EXPECT_EQ(ReadToEnd(*stream).size(), 32u);
}

TEST(BlockWalkTest, RowPitchZeroIsOneRowOfBlocksAndALargerPitchSkipsTheGap) {
    struct Case {
        std::uint64_t rowPitch;
        std::size_t size;
    };
    // 6 x 8 texels: 2 x 2 blocks; pitch 40 leaves 24 bytes of 0xEE after each block row.
    for (const Case c : {Case{0, 32}, Case{40, 56}, Case{40, 80}}) {
        const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(6, 8, c.rowPitch, c.size);
        EXPECT_EQ(ReadToEnd(*stream), Concat({RowMajorTexels(0, 0, 6, 8), RowMajorTexels(1, 0, 6, 8),
                                              RowMajorTexels(0, 1, 6, 8), RowMajorTexels(1, 1, 6, 8)}))
            << c.rowPitch;
    }
}

TEST(BlockWalkTest, DataOneByteShortEndsBeforeTheLastBlock) {
    const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(8, 8, 0, 31);
    EXPECT_EQ(ReadToEnd(*stream),
              Concat({RowMajorTexels(0, 0, 8, 8), RowMajorTexels(1, 0, 8, 8), RowMajorTexels(0, 1, 8, 8)}));
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{4, 4}));
    EXPECT_EQ(Probe4x4::decodes, 3);
}

TEST(BlockWalkTest, DataShorterThanOneBlockEndsAtOnce) {
    const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(4, 4, 0, 7);
    EXPECT_TRUE(stream->IsAtEnd());
    EXPECT_TRUE(ReadToEnd(*stream).empty());
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{0, 0}));
    EXPECT_EQ(Probe4x4::decodes, 0);
}

// Trailing data (a second image, or the rows the pitch reaches below the
// plane) is passed without decoding; the walk stops at the first block past
// the data, as a walk decoding each of them would.
TEST(BlockWalkTest, TrailingBlocksArePassedWithoutDecoding) {
    struct Case {
        const char* label;
        std::uint64_t width, height, rowPitch;
        std::size_t size;
        std::size_t texels;
        int decodes;
        PixelPosition stop;
    };
    const Case cases[] = {
        {"secondImage", 5, 5, 0, 48, 25, 4, {0, 12}},       {"pitchClipsAtFiveRows", 5, 5, 16, 200, 25, 4, {0, 20}},
        {"trailingHalfRow", 5, 5, 0, 40, 25, 4, {4, 8}},    {"overlappingRows", 8, 8, 8, 40, 64, 4, {4, 16}},
        {"widthZeroWithPitch", 0, 8, 8, 64, 0, 0, {0, 32}}, {"widthZeroShortData", 0, 8, 8, 7, 0, 0, {0, 0}},
        {"heightZero", 8, 0, 16, 64, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const InputPixelStreamPtr stream = ProbeStream<Probe4x4>(c.width, c.height, c.rowPitch, c.size);
        EXPECT_EQ(ReadToEnd(*stream).size(), c.texels) << c.label;
        EXPECT_EQ(Probe4x4::decodes, c.decodes) << c.label;
        EXPECT_EQ(stream->GetPosition(), c.stop) << c.label;
    }
}

TEST(BlockWalkTest, ColumnMajorBlocksReportTheirTexelsColumnByColumn) {
    const InputPixelStreamPtr stream = ProbeStream<ColumnProbe4x4>(5, 5, 0, 32);
    std::vector<PixelPosition> expected;
    for (std::int64_t x = 0; x < 4; ++x)
        for (std::int64_t y = 0; y < 4; ++y) expected.push_back({x, y});
    for (std::int64_t y = 0; y < 4; ++y) expected.push_back({4, y});
    for (std::int64_t x = 0; x < 4; ++x) expected.push_back({x, 4});
    expected.push_back({4, 4});
    const std::vector<ProbeTexel> texels = ReadToEnd(*stream);
    EXPECT_EQ(Testing::PositionsOf(texels), expected);
    EXPECT_EQ(texels[4].texel, 4u);   // (1, 0)
    EXPECT_EQ(texels[17].texel, 1u);  // (4, 1)
    EXPECT_EQ(texels[21].texel, 4u);  // (1, 4)
}

TEST(BlockWalkTest, ColumnMajorSeekSelectsTheTexelDownTheColumn) {
    const InputPixelStreamPtr stream = ProbeStream<ColumnProbe4x4>(5, 5, 0, 32);
    stream->Seek({2, 1});
    const std::vector<ProbeTexel> texels = ReadToEnd(*stream);
    ASSERT_GE(texels.size(), 5u);
    EXPECT_EQ(texels[0], (ProbeTexel{2, 1, 0, 9}));
    EXPECT_EQ(texels[1], (ProbeTexel{2, 2, 0, 10}));
    EXPECT_EQ(texels[2], (ProbeTexel{2, 3, 0, 11}));
    EXPECT_EQ(texels[3], (ProbeTexel{3, 0, 0, 12}));
    EXPECT_EQ(texels.size(), 7u + 4 + 4 + 1);
    stream->Seek({4, 4});
    EXPECT_EQ(stream->Read()->values[1], Block(1, 1));
}

TEST(BlockWalkTest, LargeFootprintsReportOnlyTheRowsInsideThePlane) {
    // 12 x 12 texels of 12 x 10 blocks: the second block row holds rows 10 and 11.
    const InputPixelStreamPtr stream = ProbeStream<Probe12x10>(12, 12, 0, 32);
    const std::vector<ProbeTexel> texels = ReadToEnd(*stream);
    ASSERT_EQ(texels.size(), 144u);
    EXPECT_EQ(texels[119], (ProbeTexel{11, 9, 0, 119}));
    EXPECT_EQ(texels[120], (ProbeTexel{0, 10, 256, 0}));
    EXPECT_EQ(texels[143], (ProbeTexel{11, 11, 256, 23}));
    EXPECT_EQ(stream->GetPosition(), (PixelPosition{0, 20}));
    stream->Seek({7, 11});
    EXPECT_EQ(stream->Read()->values[2], 19.0);
}

// A decoder that takes the blocks ahead: each decode records how many whole
// blocks it was told follow its own, and reads every byte of them, so that
// ASan sees any that lie outside the data.
struct AheadProbe : RowMajorFootprint<4, 4> {
    using PixelBlock = StoredBlock<8>;
    struct DecodedBlock {};
    struct DecoderContext {};

    static inline std::vector<std::size_t> aheads;
    static inline bool aheadFollowsTheBlock = true;

    static void Decode(DecoderContext&, DecodedBlock&, BlockBytes<8> bytes, BlocksAhead ahead) noexcept {
        aheads.push_back(ahead.size() / 8);
        if (ahead.size() % 8 != 0 || (!ahead.empty() && ahead.data() != bytes.data() + 8)) aheadFollowsTheBlock = false;
        volatile std::uint8_t sink = 0;
        for (const std::uint8_t b : ahead) sink = static_cast<std::uint8_t>(sink + b);
    }
    static void ReadTexel(const DecodedBlock&, std::uint32_t, ChannelValues& values) noexcept { values[1] = 1; }

    static constexpr BlockChannels kChannels{{ChannelId::Red, 0, 1, false}};
    static constexpr PixelBlock kFillBlock{};
};

std::vector<std::size_t> AheadsOf(const PlaneDesc& plane, void (*steps)(IInputPixelStream&)) {
    AheadProbe::aheads.clear();
    AheadProbe::aheadFollowsTheBlock = true;
    const InputPixelStreamPtr stream = TestFormatOf<AheadProbe>().CreatePlaneInputStream(plane);
    steps(*stream);
    EXPECT_TRUE(AheadProbe::aheadFollowsTheBlock);
    return AheadProbe::aheads;
}

void ReadAll(IInputPixelStream& stream) {
    while (!stream.IsAtEnd()) stream.Read();
}

// The walk tells such a decoder the rest of the block's row that lies in the
// data; the block a Seek enters and the next one the walk enters are decoded
// alone, since a caller that seeks reads a texel or two.
TEST(BlockWalkTest, ADecoderTakingTheBlocksAheadIsToldTheRestOfTheRowInsideTheData) {
    // Five blocks a row, 8 bytes between rows, the data ending in the third row after three blocks.
    const PlaneDesc gaps = MakePlane(SharedByteRange::Allocate(2 * 48 + 24), 20, 12, 48);
    EXPECT_EQ(AheadsOf(gaps, ReadAll), (std::vector<std::size_t>{4, 3, 2, 1, 0, 4, 3, 2, 1, 0, 2, 1, 0}));
    // Rows that start one block apart; the third row's third block is past the data.
    const PlaneDesc overlapping = MakePlane(SharedByteRange::Allocate(32), 12, 12, 8);
    EXPECT_EQ(AheadsOf(overlapping, ReadAll), (std::vector<std::size_t>{2, 1, 0, 2, 1, 0, 1, 0}));
    EXPECT_EQ(AheadsOf(gaps,
                       [](IInputPixelStream& stream) {
                           stream.Seek({5, 1});  // texel 5 of block (1, 0)
                           // Its last 11 texels, all of block (2, 0), the first of block (3, 0).
                           for (int i = 0; i < 11 + 16 + 1; ++i) stream.Read();
                           stream.Rewind();
                       }),
              (std::vector<std::size_t>{4, 0, 0, 1, 4}));
}

// The walk as the stream's rules state it, step by step: every block that
// fits is visited in row order, its texels inside the plane reported, until
// the first block whose bytes are not all in the data.
struct RuleWalk {
    std::vector<ProbeTexel> texels;
    PixelPosition stop;
};

template <class B>
RuleWalk WalkByTheRules(const PlaneDesc& plane, std::optional<PixelPosition> seek) {
    const std::int64_t w = B::kBlockWidth;
    const std::int64_t h = B::kBlockHeight;
    const std::uint64_t blockBytes = sizeof(typename B::PixelBlock);
    const auto width = static_cast<std::int64_t>(plane.size.width);
    const auto height = static_cast<std::int64_t>(plane.size.height);
    const std::uint64_t blocksPerRow = (plane.size.width + w - 1) / w;
    const std::uint64_t cutPitch = plane.rowPitch != 0 ? plane.rowPitch : plane.size.width * blockBytes;
    const std::uint64_t size = std::min<std::uint64_t>(plane.data.size(), plane.size.height * cutPitch);
    const std::uint64_t pitch = plane.rowPitch != 0 ? plane.rowPitch : blocksPerRow * blockBytes;
    const auto inside = [&](std::int64_t x, std::int64_t y) { return x >= 0 && x < width && y >= 0 && y < height; };

    RuleWalk walk;
    std::int64_t column = 0;
    std::int64_t row = 0;
    std::uint32_t firstTexel = 0;
    PixelPosition position{0, 0};
    if (seek) {
        if (!inside(seek->x, seek->y)) return {{}, *seek};
        column = seek->x / w;
        row = seek->y / h;
        firstTexel = B::TexelIndexOf(static_cast<std::uint32_t>(seek->x % w), static_cast<std::uint32_t>(seek->y % h));
        position = *seek;
    }
    for (;;) {
        const std::uint64_t offset = row * pitch + column * blockBytes;
        if (offset + blockBytes > size) {
            walk.stop = position;
            return walk;
        }
        const std::uint8_t* bytes = plane.data.begin() + offset;
        const std::uint32_t number = bytes[0] | (bytes[1] << 8);
        for (std::uint32_t t = firstTexel; t < w * h; ++t) {
            const TexelOffset at = B::TexelOffsetOf(t);
            const std::int64_t x = column * w + at.dx;
            const std::int64_t y = row * h + at.dy;
            if (inside(x, y)) walk.texels.push_back({x, y, number, t});
        }
        firstTexel = 0;
        if (++column >= static_cast<std::int64_t>(blocksPerRow)) {
            column = 0;
            ++row;
        }
        position = {column * w, row * h};
    }
}

// The texels up to the end, without the checks of ReadToEnd: the rules walk
// runs over thousands of streams.
std::vector<ProbeTexel> ReadTexels(IInputPixelStream& stream, std::size_t limit = 10000) {
    std::vector<ProbeTexel> texels;
    while (!stream.IsAtEnd() && texels.size() < limit) {
        const PixelValue* value = stream.Read();
        texels.push_back({value->x, value->y, static_cast<std::uint32_t>(value->values[1]),
                          static_cast<std::uint32_t>(value->values[2])});
    }
    return texels;
}

template <class B>
void ExpectTheRulesWalk(const std::vector<std::uint64_t>& pitches, const std::vector<std::size_t>& sizes) {
    // Sizes around one and two blocks, where partial blocks begin and end.
    const auto around = [](std::uint64_t n) {
        return std::vector<std::uint64_t>{0, 1, n - 1, n, n + 1, 2 * n - 1, 2 * n, 2 * n + 1};
    };
    for (const std::uint64_t width : around(B::kBlockWidth)) {
        for (const std::uint64_t height : around(B::kBlockHeight)) {
            for (const std::uint64_t pitch : pitches) {
                for (const std::size_t size : sizes) {
                    const std::vector<std::optional<PixelPosition>> seeks = {
                        std::nullopt,
                        PixelPosition{0, 0},
                        PixelPosition{B::kBlockWidth - 1, 1},
                        PixelPosition{B::kBlockWidth, B::kBlockHeight - 1},
                        PixelPosition{static_cast<std::int64_t>(width) - 1, static_cast<std::int64_t>(height) - 1},
                        PixelPosition{static_cast<std::int64_t>(width), 0},
                        PixelPosition{0, -1}};
                    for (const std::optional<PixelPosition>& seek : seeks) {
                        const PlaneDesc plane = ProbePlane<B>(width, height, pitch, size);
                        const InputPixelStreamPtr checked = TestFormatOf<B>().CreatePlaneInputStream(plane);
                        if (seek) checked->Seek(*seek);
                        const RuleWalk expected = WalkByTheRules<B>(plane, seek);
                        const std::vector<ProbeTexel> texels = ReadTexels(*checked);
                        const auto where = ::testing::Message()
                                           << width << " x " << height << " pitch " << pitch << " size " << size
                                           << " seek " << (seek ? seek->x : -99) << "," << (seek ? seek->y : -99);
                        ASSERT_EQ(texels, expected.texels) << where;
                        ASSERT_EQ(checked->GetPosition(), expected.stop) << where;
                    }
                }
            }
        }
    }
}

TEST(BlockWalkTest, EveryGeometryWalksAsTheRulesSay) {
    ExpectTheRulesWalk<Probe4x4>({0, 8, 12, 24}, {0, 7, 8, 16, 31, 32, 33, 64, 100});
    ExpectTheRulesWalk<ColumnProbe4x4>({0, 16}, {0, 8, 24, 32, 48});
    ExpectTheRulesWalk<Probe12x10>({0, 16, 40}, {0, 15, 16, 40, 64, 200});
}

// Seeks into the blocks at the right and bottom edges, back into the block
// the stream stands on (before or after the texels read), and anywhere, each
// followed by reads across the rows of blocks partly outside the plane: after
// each Seek the stream reads what the rules walk reads from there.
template <class B>
void ExpectSeeksAcrossPartialBlocksWalkAsTheRulesSay() {
    const std::int64_t w = B::kBlockWidth;
    const std::int64_t h = B::kBlockHeight;
    SCOPED_TRACE(::testing::Message() << w << " x " << h << (B::TexelOffsetOf(1).dy == 1 ? " column-major" : ""));
    std::mt19937 random(static_cast<std::uint32_t>(w * h));
    const auto below = [&random](std::int64_t n) { return static_cast<std::int64_t>(random() % n); };
    // One column and h - 1 rows of the last blocks inside; then w - 1 columns and one row.
    for (const PixelPosition size : {PixelPosition{2 * w + 1, 3 * h - 1}, PixelPosition{2 * w - 1, h + 1}}) {
        const auto columns = static_cast<std::uint64_t>((size.x + w - 1) / w);
        const auto rows = static_cast<std::uint64_t>((size.y + h - 1) / h);
        const PlaneDesc plane = ProbePlane<B>(static_cast<std::uint64_t>(size.x), static_cast<std::uint64_t>(size.y),
                                              0, columns * rows * sizeof(typename B::PixelBlock));
        const InputPixelStreamPtr stream = TestFormatOf<B>().CreatePlaneInputStream(plane);
        PixelPosition last{0, 0};
        for (int seek = 0; seek < 120; ++seek) {
            PixelPosition target;
            switch (seek % 4) {
                case 0: target = {size.x - 1 - below(w), below(size.y)}; break;
                case 1: target = {below(size.x), size.y - 1 - below(h)}; break;
                case 2:
                    target = {std::min(size.x - 1, last.x / w * w + below(w)),
                              std::min(size.y - 1, last.y / h * h + below(h))};
                    break;
                default: target = seek % 16 == 3 ? PixelPosition{size.x, below(size.y)} : last; break;
            }
            stream->Seek(target);
            const std::vector<ProbeTexel> texels = ReadTexels(*stream, static_cast<std::size_t>(below(3 * w * h)));
            std::vector<ProbeTexel> expected = WalkByTheRules<B>(plane, target).texels;
            expected.resize(std::min(expected.size(), texels.size()));
            ASSERT_EQ(texels, expected) << "seek " << seek << " to " << target;
            if (!texels.empty()) last = {texels.back().x, texels.back().y};
        }
    }
}

template <std::uint32_t W, std::uint32_t H>
using RowProbe = Testing::ProbeBlock<W, H, RowMajorFootprint, 16>;

template <class... Blocks>
void ExpectSeeksAcrossPartialBlocksWalkAsTheRulesSayFor() {
    (ExpectSeeksAcrossPartialBlocksWalkAsTheRulesSay<Blocks>(), ...);
}

TEST(BlockWalkTest, SeeksAcrossPartialBlocksWalkAsTheRulesSayAtEveryFootprint) {
    ExpectSeeksAcrossPartialBlocksWalkAsTheRulesSayFor<
        Probe4x4, ColumnProbe4x4, Testing::ProbeBlock<8, 1, RowMajorFootprint, 2>, RowProbe<5, 4>, RowProbe<5, 5>,
        RowProbe<6, 5>, RowProbe<6, 6>, RowProbe<8, 5>, RowProbe<8, 6>, RowProbe<8, 8>, RowProbe<10, 5>,
        RowProbe<10, 6>, RowProbe<10, 8>, RowProbe<10, 10>, Probe12x10, RowProbe<12, 12>>();
}

}  // namespace
}  // namespace Tolk
