/*
 * Checks the per-channel minimum and maximum that ComputePlaneStats writes for a plane, mostly by
 * comparing bit patterns, so the sign of a zero counts. Random planes go through both the format's
 * scan and a slow reference that reads pixel by pixel through the input streams, while hand-made
 * planes pin single rules: signedness, NaN, zeros, cut rows, extreme pitches. Further tests hold
 * the extremes as two stored pixels and compare their decoded values with the scan's results. The
 * records handed to the scan start out filled with distinct marks, so an entry that should stay
 * untouched is checked along with the measured ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Simple/PixelPairFormats.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

// The per-channel extremes of a plane: the published scan's order and
// comparison rules, for every struct, against a brute force over what the
// streams read.
namespace Tolk {
namespace {

using Testing::AllPixelStructs;
using Testing::MakePlane;
using Testing::SpecOf;
using Testing::StructSpec;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares bits because == is wrong here in both directions: it takes 0.0 and -0.0 as equal, which
// would hide which zero came first, and it takes a NaN as unequal to itself, which would fail a
// correct NaN result.
bool SameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The published scan over stream reads: rows while their first pixel fits,
// the whole pixels of min(size - y pitch, width x bytes) read through a
// stream over just those bytes, strict ordered compares, the first value
// seeding. A 4:2:2 pixel without its partner has no blue to measure.
ChannelStats BruteForceStats(const StructSpec& spec, const PlaneDesc& plane) {
    // The same marks as in the record under test, so channels missing from the format's mask, and
    // entry 0, must come out identical on both sides.
    ChannelStats stats = Testing::MarkedStats();
    const std::uint64_t bytes = spec.bytes;
    const std::uint64_t size = plane.data.size();
    const std::uint64_t width = plane.size.width;
    // Past this check row 0 holds at least one whole pixel, so the loop below runs at least once.
    // Otherwise the marks go back unchanged.
    if (plane.data.begin() == nullptr || width == 0 || plane.size.height == 0 || size < bytes) return stats;
    const std::uint64_t pitch = plane.rowPitch != 0 ? plane.rowPitch : width * bytes;
    const std::uint64_t mask = spec.format->GetChannelMask();
    bool seeded[kChannelCount] = {};
    double minimum[kChannelCount] = {};
    double maximum[kChannelCount] = {};
    // The plain sum cannot wrap here, because the random shapes are at most 80 pixels wide and 6
    // rows high. A row counts as soon as its first pixel fits, even if the rest of it is cut off.
    for (std::uint64_t y = 0; y < plane.size.height && y * pitch + bytes <= size; ++y) {
        // With 4-byte pixels, 3 pixels per row, a derived pitch of 12 and 22 bytes in all, row 1
        // gets min(22 - 12, 12) = 10 bytes. The division below then gives 2 whole pixels and drops
        // the last 2 bytes.
        const std::uint64_t rowBytes = std::min(size - y * pitch, width * bytes);
        const std::uint64_t count = rowBytes / bytes;
        // The stream is told the full width although its bytes may end earlier, so the loop must
        // stop at count and not at width.
        const InputPixelStreamPtr row = spec.format->CreatePlaneInputStream(MakePlane(plane.data.SubRange(y * pitch, rowBytes), width, 1, 0));
        for (std::uint64_t x = 0; x < count; ++x) {
            const PixelValue value = *row->Read();
            for (std::size_t id = 1; id < kChannelCount; ++id) {
                if (((mask >> id) & 1) == 0) continue;
                // Pairs start at even x, so only the last pixel of a row with an odd count lacks a
                // partner: with count 3 that is x = 2. Its other channels are still measured.
                if (spec.isPair && id == 3 && x % 2 == 0 && x + 1 >= count) continue;
                const double v = value.values[id];
                // The first value seeds both extremes whatever it is. A NaN seed then stays, since
                // both compares below are false against NaN.
                if (!seeded[id]) {
                    seeded[id] = true;
                    minimum[id] = maximum[id] = v;
                }
                // Strict compares skip a later NaN and keep the earlier of two equal values, so
                // 0.0 followed by -0.0 stays 0.0.
                if (v < minimum[id]) minimum[id] = v;
                if (v > maximum[id]) maximum[id] = v;
            }
        }
    }
    // Every channel in the mask is written, even one that was never seeded. A pair format whose
    // rows hold one pixel each skips blue throughout, so 0.0 is expected for both of its extremes,
    // not the marks.
    for (std::size_t id = 1; id < kChannelCount; ++id) {
        if (((mask >> id) & 1) == 0) continue;
        stats.min[id] = minimum[id];
        stats.max[id] = maximum[id];
    }
    return stats;
}

// Random planes, wide enough for the vector scan and narrow enough to cut,
// with pitches that leave tails, overlap rows (also off the pixel grid) or
// are derived, and byte ranges cut anywhere; bytes from a small alphabet
// often enough that zeros of both signs, equal values and NaNs meet.
TEST(PlaneStatisticsTest, EveryStructFindsWhatABruteForceOverTheStreamsFinds) {
    // The fixed seed makes the planes the same in each run. All structs draw from this one
    // generator, so adding or moving a struct in the catalogue changes the planes of those after
    // it.
    std::mt19937_64 random(2024);
    // On a little-endian machine two neighbouring bytes already form notable 16-bit floats: 0x00,
    // 0x80 is negative zero and 0x00, 0x7C is infinity.
    const std::uint8_t alphabet[] = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x3C, 0xFE, 0x7C};
    for (const StructSpec& spec : AllPixelStructs()) {
        SCOPED_TRACE(spec.name);
        for (int trial = 0; trial < 60; ++trial) {
            // Every third trial, 20 of the 60, may be up to 80 pixels wide. The others stay within
            // 7, where cut rows and unpaired last pixels are frequent.
            const Testing::RandomPlaneShape shape = Testing::RandomShape(random, spec.bytes, trial % 3 == 0 ? 80 : 7);
            std::vector<std::uint8_t> bytes(shape.bytes);
            const bool fromAlphabet = random() % 2 == 0;
            for (std::uint8_t& b : bytes) b = fromAlphabet ? alphabet[random() % 8] : static_cast<std::uint8_t>(random());
            const PlaneDesc plane = MakePlane(Testing::ExactBytes(bytes), shape.width, shape.height, shape.rowPitch);
            ChannelStats stats = Testing::MarkedStats();
            spec.format->ComputePlaneStats(stats, plane);
            const ChannelStats expected = BruteForceStats(spec, plane);
            // Starts at 0 and covers channels the format lacks, so a write to an entry that should
            // be left alone fails too. The first mismatch ends the whole test.
            for (std::size_t id = 0; id < kChannelCount; ++id) {
                ASSERT_TRUE(SameDouble(stats.min[id], expected.min[id]))
                    << "trial " << trial << " channel " << id << ": " << stats.min[id] << " vs " << expected.min[id];
                ASSERT_TRUE(SameDouble(stats.max[id], expected.max[id]))
                    << "trial " << trial << " channel " << id << ": " << stats.max[id] << " vs " << expected.max[id];
            }
        }
    }
}

// Runs the format's own scan on a hand-made plane and returns the record, with marks left wherever
// nothing was written. By default the plane is one row with a derived pitch; the scan may not read
// past the given bytes, because the allocation has exactly their size.
ChannelStats StatsOf(const char* structName, const std::vector<std::uint8_t>& bytes, std::uint64_t width,
                     std::uint64_t height = 1, std::uint64_t pitch = 0) {
    ChannelStats stats = Testing::MarkedStats();
    SpecOf(structName).format->ComputePlaneStats(stats, MakePlane(Testing::ExactBytes(bytes), width, height, pitch));
    return stats;
}

// Copies the values as they lie in memory, in the machine's byte order, so T must be trivially
// copyable.
template <class T>
std::vector<std::uint8_t> BytesOf(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// One row of pixels and the expected extremes of a single channel, where 1 to 4 are red, green,
// blue and alpha. The expected values are compared by bits, so the sign of a zero in them matters.
struct ExtremeCase {
    const char* label;
    const char* structName;
    std::vector<std::uint8_t> bytes;
    std::uint64_t width;
    std::size_t channel;
    double minimum;
    double maximum;
};

// Red, green and blue mantissas with the shared exponent, RGB9E5 order.
constexpr std::uint32_t SharedExponentWord(unsigned exponent, unsigned red, unsigned green, unsigned blue) {
    // Nothing is masked, so a mantissa must stay below 512 and the exponent below 32, or it spills
    // into the neighbouring field. A channel's value is mantissa x 2^(exponent - 24).
    return red | green << 9 | blue << 18 | exponent << 27;
}
// Exponent 16 scales by 2^-8: 256 / 256 = 1.0 and 64 / 256 = 0.25.
constexpr std::uint32_t kOneQuarter = SharedExponentWord(16, 256, 64, 0);  // (1.0, 0.25, 0)
// Exponent 17 scales by 2^-7: 64 / 128 = 0.5 and 256 / 128 = 2.0.
constexpr std::uint32_t kHalfTwo = SharedExponentWord(17, 64, 256, 0);     // (0.5, 2.0, 0)

// Each kind of stored number has to be ordered by its value and not by its raw bits. The byte 0x80
// is the maximum 128 when read unsigned, but the minimum -128 when read signed.
TEST(PlaneStatisticsTest, ComparisonKindsFollowThePublishedOrders) {
    // Some expected values need working out. The largest 64-bit integer, 2^64 - 1, has no exact
    // double and rounds to 2^64. The 24-bit field 0x800000 is 8388608, unsigned despite the
    // struct's name, and the 0xFF byte above it takes no part. Ten bits 0x200 are -512 when
    // signed, and the top two bits 10 are -2. The biased channel is (stored - 384) / 510, so 0
    // gives -0.7529 and 1023 gives 1.2529. In the 11-bit float, 0x3C0 is 1.0, 0x400 is 2.0 and
    // 0x7C1 is a NaN.
    const ExtremeCase cases[] = {
        {"signed8", "R8SintPixel", {1, 0x80}, 2, 1, -128.0, 1.0},
        {"unsigned8", "R8UintPixel", {1, 0x80}, 2, 1, 1.0, 128.0},
        {"unsigned64TopBit", "R64UintPixel", BytesOf<std::uint64_t>({1, std::uint64_t{1} << 63}), 2, 1, 1.0, 0x1p63},
        {"unsigned64Largest", "R64UintPixel", BytesOf<std::uint64_t>({~std::uint64_t{0}, 5}), 2, 1, 5.0, 0x1p64},
        {"signed64", "R64SintPixel", BytesOf<std::int64_t>({-3, std::numeric_limits<std::int64_t>::min()}), 2, 1, -0x1p63, -3.0},
        {"unsigned24NotSigned", "R24SintX8UintPixel", {0x00, 0x00, 0x80, 0xFF}, 1, 1, 8388608.0, 8388608.0},
        {"halfAlpha", "A16FloatPixel", BytesOf<std::uint16_t>({0x3C00, 0xC000}), 2, 4, -2.0, 1.0},
        {"halfInfinity", "R16FloatPixel", BytesOf<std::uint16_t>({0x3C00, 0x7C00}), 2, 1, 1.0, kInf},
        {"halfNaNSkipped", "R16FloatPixel", BytesOf<std::uint16_t>({0x3C00, 0x7E00, 0x4000}), 3, 1, 1.0, 2.0},
        {"signed10", "R10G10B10A2SintPixel", BytesOf<std::uint32_t>({0x200, 0x1FF}), 2, 1, -512.0, 511.0},
        {"signed2Alpha", "R10G10B10A2SintPixel", BytesOf<std::uint32_t>({0x80000000u, 0x40000000u}), 2, 4, -2.0, 1.0},
        {"smallFloatRed", "R11G11B10FloatPixel", BytesOf<std::uint32_t>({0x3C0, 0x400}), 2, 1, 1.0, 2.0},
        {"smallFloatNaNLater", "R11G11B10FloatPixel", BytesOf<std::uint32_t>({0x3C0, 0x7C1, 0x400}), 3, 1, 1.0, 2.0},
        {"biasedRed", "r10g10b10_xr_bias_a2_uint_pixel", BytesOf<std::uint32_t>({0, 1023}), 2, 1, -0.7529411764705882, 1.2529411764705882},
        {"biasedAlpha", "r10g10b10_xr_bias_a2_uint_pixel", BytesOf<std::uint32_t>({0xC0000000u}), 1, 4, 3.0, 3.0},
        {"singleInfinity", "R32FloatPixel", BytesOf<float>({1.0f, std::numeric_limits<float>::infinity()}), 2, 1, 1.0, kInf},
        {"singleNaNSkipped", "R32FloatPixel", BytesOf<float>({1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f}), 3, 1, 1.0, 2.0},
        {"doubleNaNSkipped", "R64FloatPixel", BytesOf<double>({1.0, kNaN, 2.0}), 3, 1, 1.0, 2.0},
        // Each shared-exponent channel on its own: (1.0, 0.25, 0) and (0.5, 2.0, 0).
        {"sharedExponentRed", "R9G9B9E5FloatPixel", BytesOf<std::uint32_t>({kOneQuarter, kHalfTwo}), 2, 1, 0.5, 1.0},
        {"sharedExponentGreen", "R9G9B9E5FloatPixel", BytesOf<std::uint32_t>({kOneQuarter, kHalfTwo}), 2, 2, 0.25, 2.0},
        {"sharedExponentBlue", "R9G9B9E5FloatPixel", BytesOf<std::uint32_t>({kOneQuarter, kHalfTwo}), 2, 3, 0.0, 0.0},
    };
    for (const ExtremeCase& c : cases) {
        const ChannelStats stats = StatsOf(c.structName, c.bytes, c.width);
        EXPECT_TRUE(SameDouble(stats.min[c.channel], c.minimum)) << c.label << ": " << stats.min[c.channel];
        EXPECT_TRUE(SameDouble(stats.max[c.channel], c.maximum)) << c.label << ": " << stats.max[c.channel];
    }
}

// Order decides here: a NaN in first place makes both extremes NaN whatever follows, and of two
// zeros with different signs the first one is reported as both minimum and maximum.
TEST(PlaneStatisticsTest, NaNSeedsAndZerosKeepTheFirstSeen) {
    // As above but without a channel, since all these cases look at red, entry 1. A NaN minimum
    // means that both extremes must be NaN.
    struct Case {
        const char* label;
        const char* structName;
        std::vector<std::uint8_t> bytes;
        std::uint64_t width;
        double minimum;
        double maximum;
    };
    const std::uint16_t halfNaN = 0x7E00;
    const Case cases[] = {
        {"singleNaNSeed", "R32FloatPixel", BytesOf<float>({std::numeric_limits<float>::quiet_NaN(), 1.0f}), 2, kNaN, kNaN},
        {"singlePlusZeroFirst", "R32FloatPixel", BytesOf<float>({0.0f, -0.0f}), 2, 0.0, 0.0},
        {"singleMinusZeroFirst", "R32FloatPixel", BytesOf<float>({-0.0f, 0.0f}), 2, -0.0, -0.0},
        {"halfNaNSeed", "R16FloatPixel", BytesOf<std::uint16_t>({halfNaN, 0x3C00, 0xBC00}), 3, kNaN, kNaN},
        {"halfMinusZeroFirst", "R16FloatPixel", BytesOf<std::uint16_t>({0x8000, 0x0000}), 2, -0.0, -0.0},
        {"halfPlusZeroFirst", "R16FloatPixel", BytesOf<std::uint16_t>({0x0000, 0x8000}), 2, 0.0, 0.0},
        {"doubleNaNSeed", "R64FloatPixel", BytesOf<double>({kNaN, 1.0}), 2, kNaN, kNaN},
        {"doubleMinusZeroFirst", "R64FloatPixel", BytesOf<double>({-0.0, 0.0}), 2, -0.0, -0.0},
        {"smallFloatNaNSeed", "R11G11B10FloatPixel", BytesOf<std::uint32_t>({0x7C1, 0x3C0}), 2, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        const ChannelStats stats = StatsOf(c.structName, c.bytes, c.width);
        // Any NaN is accepted, because its sign and payload bits are not part of the rule. The
        // zeros do need the bit comparison.
        if (std::isnan(c.minimum)) {
            EXPECT_TRUE(std::isnan(stats.min[1]) && std::isnan(stats.max[1])) << c.label;
        } else {
            EXPECT_TRUE(SameDouble(stats.min[1], c.minimum)) << c.label;
            EXPECT_TRUE(SameDouble(stats.max[1], c.maximum)) << c.label;
        }
    }
}

TEST(PlaneStatisticsTest, ZeroExtremesOfVectorScansKeepTheFirstSeen) {
    // Long enough runs for the lane reduction: the first zero met decides.
    for (const bool minusFirst : {false, true}) {
        // The zeros are the minimum among fives. Counting lanes from pixel 0, index 17 falls in
        // lane 1 and index 40 in lane 0 for 4 or 8 lanes, so a reduction that simply favours the
        // lowest lane would report the later zero.
        std::vector<float> singles(64, 5.0f);
        singles[17] = minusFirst ? -0.0f : 0.0f;
        singles[40] = minusFirst ? 0.0f : -0.0f;
        const ChannelStats single = StatsOf("R32FloatPixel", BytesOf(singles), singles.size());
        // The sign is checked on its own because 0.0 == -0.0 holds.
        EXPECT_EQ(std::signbit(single.min[1]), minusFirst);
        std::vector<std::uint16_t> halves(64, 0xC400);  // -4
        // Among values of -4 the zeros are the maximum, so this half covers the other extreme.
        halves[9] = minusFirst ? 0x8000 : 0x0000;
        halves[50] = minusFirst ? 0x0000 : 0x8000;
        const ChannelStats half = StatsOf("R16FloatPixel", BytesOf(halves), halves.size());
        EXPECT_EQ(half.max[1], 0.0);
        EXPECT_EQ(std::signbit(half.max[1]), minusFirst);
    }
}

TEST(PlaneStatisticsTest, ScanStopsWhereTheBytesEnd) {
    // 2 x 3 of R16 with 9 bytes: row 2 starts at 8 and does not fit.
    ChannelStats stats = StatsOf("R16UintPixel", {5, 0, 6, 0, 3, 0, 9, 0, 1}, 2, 3);
    // The derived pitch is 4 bytes, so the whole pixels are 5, 6, 3 and 9. The lone last byte, 1,
    // must not count as a pixel.
    EXPECT_EQ(stats.min[1], 3.0);
    EXPECT_EQ(stats.max[1], 9.0);
    // 1 x 2 of RGBA8 with pitch 2^64 - 1: row 1 lies past the bytes.
    stats = StatsOf("R8G8B8A8UintPixel", {10, 20, 30, 40, 1, 2, 3, 4}, 1, 2, ~std::uint64_t{0});
    // Adding the 4 pixel bytes to this row offset in 64 bits wraps: 2^64 - 1 + 4 gives 3, which
    // looks as if it fits into 8 bytes. The scan has to reject the row without relying on such a
    // sum.
    EXPECT_EQ(stats.min[1], 10.0);
    // 3 x 1 of RGBA8: the Part's example; other entries keep their contents.
    stats = StatsOf("R8G8B8A8UintPixel", {10, 20, 30, 40, 5, 25, 35, 45, 7, 7, 7, 7}, 3);
    // Entries 1 to 4 are measured; entry 0 and entries 5 to 8 are the marks -100 - i and 100 + i.
    // Both arrays must have kChannelCount entries, because the loop below indexes them by it.
    const double mins[] = {-100, 5, 7, 7, 7, -105, -106, -107, -108};
    const double maxs[] = {100, 10, 25, 35, 45, 105, 106, 107, 108};
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(stats.min[i], mins[i]) << i;
        EXPECT_EQ(stats.max[i], maxs[i]) << i;
    }
}

// Rows one byte apart over 256 KiB: the claimed 2^18 x 2^18 pixels would be
// 2^36 visits; every byte is still measured, at its first row.
TEST(PlaneStatisticsTest, OverlappingRowsCostTheirBytesOnly) {
    std::vector<std::uint8_t> bytes(std::size_t{1} << 18);
    // The background runs from 100 to 149, so the two planted bytes, 7 at the very end and 250 at
    // 123456, are the only possible extremes outside it.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(100 + i % 50);
    bytes[bytes.size() - 1] = 7;
    bytes[123456] = 250;
    // With pitch 1, row y covers the bytes from y to the end, so row 0 already sees all of them
    // and later rows only repeat them.
    ChannelStats stats = StatsOf("R8UintPixel", bytes, std::uint64_t{1} << 18, std::uint64_t{1} << 18, 1);
    EXPECT_EQ(stats.min[1], 7.0);
    EXPECT_EQ(stats.max[1], 250.0);
    // Four-byte pixels on rows 1, 2 and 3 bytes apart: a pixel starts at
    // every byte, or (pitch 2) at every even byte, so byte 123456 is every
    // channel of some pixel, or red and blue only.
    for (const std::uint64_t pitch : {1u, 2u, 3u}) {
        // A row claims 2^42 bytes here, so each one is cut by the end of the data and not by its
        // width.
        stats = StatsOf("R8G8B8A8UintPixel", bytes, std::uint64_t{1} << 40, std::uint64_t{1} << 40, pitch);
        EXPECT_EQ(stats.min[4], 7.0) << pitch;  // the last byte is alpha of the last pixel
        // Red is the first byte of a pixel and three more must follow it, so it can never be the
        // final byte 7.
        EXPECT_EQ(stats.min[1], 100.0) << pitch;
        // With pitch 2, pixels start at even bytes, so green and alpha lie at odd ones. They miss
        // byte 123456 and reach only the background's 149.
        for (const std::size_t channel : {1, 2, 3, 4})
            EXPECT_EQ(stats.max[channel], pitch != 2 || channel % 2 == 1 ? 250.0 : 149.0) << pitch << " " << channel;
    }
}

// The running extremes held as two stored pixels, decoded at the end, are
// what the statistics report.
template <class P>
void ExpectStoredExtremesMatchTheStats(const char* name) {
    SCOPED_TRACE(name);
    std::mt19937 random(31);
    for (int trial = 0; trial < 20; ++trial) {
        // At least one pixel, because pixels[0] seeds both extremes.
        std::vector<P> pixels(1 + random() % 40);
        // Odd trials use only the bytes 0x00, 0x7F and 0xFE, so equal channel values and, in the
        // half-float layouts, NaNs turn up often. Even trials use any byte.
        for (P& pixel : pixels)
            for (std::uint8_t& b : pixel.bytes) b = static_cast<std::uint8_t>(trial % 2 ? random() % 3 * 0x7F : random());
        // Seeding from the first pixel matches the scan's rule, which matters for NaNs and zeros.
        // The loop visits that pixel again without effect.
        P minimum = pixels[0];
        P maximum = pixels[0];
        for (const P& pixel : pixels) UpdatePixelExtremes(minimum, maximum, pixel);
        PixelValue low;
        PixelValue high;
        // The stored extremes are decoded only now, so what is tested is that comparing stored
        // channels picks the same values as the scan reports.
        UnpackPixel(low, minimum);
        UnpackPixel(high, maximum);
        std::vector<std::uint8_t> bytes(pixels.size() * sizeof(P));
        std::memcpy(bytes.data(), pixels.data(), bytes.size());
        const ChannelStats stats = StatsOf(name, bytes, pixels.size());
        // The channel list ends with a 0, and its entries index both the record and the decoded
        // values.
        for (const std::uint64_t* c = SpecOf(name).format->GetChannels(); *c != 0; ++c) {
            ASSERT_TRUE(SameDouble(stats.min[*c], low.values[*c])) << trial << " channel " << *c;
            ASSERT_TRUE(SameDouble(stats.max[*c], high.values[*c])) << trial << " channel " << *c;
        }
    }
}

// The string picks the format to scan and the template argument picks the struct to update, so the
// two must name the same layout on each line.
TEST(PlaneStatisticsTest, PixelExtremesOfThePackedLayoutsAreTheStatistics) {
    ExpectStoredExtremesMatchTheStats<A1B5G5R5UintPixel>("A1B5G5R5UintPixel");
    ExpectStoredExtremesMatchTheStats<A1R5G5B5UintPixel>("A1R5G5B5UintPixel");
    ExpectStoredExtremesMatchTheStats<A4B4G4R4UintPixel>("A4B4G4R4UintPixel");
    ExpectStoredExtremesMatchTheStats<A4R4G4B4UintPixel>("A4R4G4B4UintPixel");
    ExpectStoredExtremesMatchTheStats<B4G4R4A4UintPixel>("B4G4R4A4UintPixel");
    ExpectStoredExtremesMatchTheStats<B5G5R5A1UintPixel>("B5G5R5A1UintPixel");
    ExpectStoredExtremesMatchTheStats<G5B6R5UintPixel>("G5B6R5UintPixel");
    ExpectStoredExtremesMatchTheStats<R4G4B4A4UintPixel>("R4G4B4A4UintPixel");
    ExpectStoredExtremesMatchTheStats<R4G4B4X4UintPixel>("R4G4B4X4UintPixel");
    ExpectStoredExtremesMatchTheStats<R5G5B5A1UintPixel>("R5G5B5A1UintPixel");
    ExpectStoredExtremesMatchTheStats<R5G5B5X1UintPixel>("R5G5B5X1UintPixel");
    ExpectStoredExtremesMatchTheStats<R5G6B5UintPixel>("R5G6B5UintPixel");
    ExpectStoredExtremesMatchTheStats<B10G10R10A2UintPixel>("B10G10R10A2UintPixel");
    ExpectStoredExtremesMatchTheStats<R10G10B10A2UintPixel>("R10G10B10A2UintPixel");
    ExpectStoredExtremesMatchTheStats<R10G10B10X2UintPixel>("R10G10B10X2UintPixel");
    ExpectStoredExtremesMatchTheStats<B10G10R10A2SintPixel>("B10G10R10A2SintPixel");
    ExpectStoredExtremesMatchTheStats<R10G10B10A2SintPixel>("R10G10B10A2SintPixel");
    ExpectStoredExtremesMatchTheStats<R12G12B12A12UintPixel>("R12G12B12A12UintPixel");
    ExpectStoredExtremesMatchTheStats<R11G11B10FloatPixel>("R11G11B10FloatPixel");
    ExpectStoredExtremesMatchTheStats<r10g10b10_xr_bias_a2_uint_pixel>("r10g10b10_xr_bias_a2_uint_pixel");
    ExpectStoredExtremesMatchTheStats<B16G16R16A16FloatPixel>("B16G16R16A16FloatPixel");
    ExpectStoredExtremesMatchTheStats<R16G16B16A16FloatPixel>("R16G16B16A16FloatPixel");
    ExpectStoredExtremesMatchTheStats<R16G16B16FloatPixel>("R16G16B16FloatPixel");
    ExpectStoredExtremesMatchTheStats<R16G16FloatPixel>("R16G16FloatPixel");
    ExpectStoredExtremesMatchTheStats<L16A16FloatPixel>("L16A16FloatPixel");
}

// The extremes are taken channel by channel, so the result may be a pixel that occurs nowhere in
// the input.
TEST(PlaneStatisticsTest, PackedPixelExtremesNeedNoPixelThatHoldsThem) {
    // 5-6-5 pixels (31, 0, 0) and (0, 63, 0).
    R5G6B5UintPixel minimum{{0x1F, 0x00}};
    R5G6B5UintPixel maximum = minimum;
    // The words are 0x001F and 0x07E0. Per channel the minimum is (0, 0, 0), word 0x0000, and the
    // maximum is (31, 63, 0), word 0x07FF, stored as 0xFF, 0x07.
    UpdatePixelExtremes(minimum, maximum, R5G6B5UintPixel{{0xE0, 0x07}});
    EXPECT_EQ(minimum.bytes[0], 0x00);
    EXPECT_EQ(minimum.bytes[1], 0x00);
    EXPECT_EQ(maximum.bytes[0], 0xFF);
    EXPECT_EQ(maximum.bytes[1], 0x07);
    // Reserved bits keep the seed's.
    R4G4B4X4UintPixel low{{0x11, 0xA1}};
    R4G4B4X4UintPixel high = low;
    // The upper half of the second byte is reserved: the seed has 0xA there, the new pixel 0x5,
    // and 0xA stays in both results. The lower half is a channel, which drops to 0 in low and
    // stays 1 in high.
    UpdatePixelExtremes(low, high, R4G4B4X4UintPixel{{0x00, 0x50}});
    EXPECT_EQ(low.bytes[1], 0xA0);
    EXPECT_EQ(high.bytes[1], 0xA1);
}

TEST(PlaneStatisticsTest, UnreadablePlanesAndEmptyPixelsLeaveTheRecord) {
    const ChannelStats marked = Testing::MarkedStats();
    for (const StructSpec& spec : AllPixelStructs()) {
        // Four ways to have no pixel: one byte too few, no width, no height, and a
        // default-constructed range. For one-byte structs the first plane has no bytes at all.
        const PlaneDesc planes[] = {
            MakePlane(Testing::ExactBytes(std::vector<std::uint8_t>(spec.bytes - 1, 9)), 1, 1, 0),
            MakePlane(Testing::ExactBytes(std::vector<std::uint8_t>(64, 9)), 0, 1, 0),
            MakePlane(Testing::ExactBytes(std::vector<std::uint8_t>(64, 9)), 2, 0, 0),
            MakePlane(SharedByteRange(), 1, 1, 0),
        };
        for (const PlaneDesc& plane : planes) {
            ChannelStats stats = Testing::MarkedStats();
            spec.format->ComputePlaneStats(stats, plane);
            // Compares the whole record at once, so a write to any entry shows, even for a channel
            // the format lacks.
            EXPECT_EQ(std::memcmp(&stats, &marked, sizeof stats), 0) << spec.name;
        }
    }
    ChannelStats stats = Testing::MarkedStats();
    // This plane has bytes and a size, yet the undefined format has no channels to measure, so the
    // record must stay as it was.
    PixelFormat::UNDEFINED->ComputePlaneStats(stats, MakePlane(Testing::ExactBytes({1, 2, 3}), 3, 1, 0));
    EXPECT_EQ(std::memcmp(&stats, &marked, sizeof stats), 0);
}

}  // namespace
}  // namespace Tolk
