/*
 * Checks the conversions between stored pixel bytes and doubles one field at a time, mostly by
 * writing or reading a single pixel and comparing bits. Expected results come from literal tables,
 * from plain reference functions written here, from the processor's own half conversion, or from a
 * second conversion path that has to agree. Small helpers build and pick apart bit fields, while
 * wider sweeps run whole planes through input and output streams, whose pixels are taken in order.
 * Tests that use F16C first ask whether the processor has it and skip themselves otherwise. Random
 * inputs come from generators with fixed seeds.
 */
#include <gtest/gtest.h>

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/ProcessorFeatures.h"
#include "PixelFormats/Simple/PixelLanes.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

// Unpack and Pack by field kind: the published rules for integers, halves,
// the packed and shared-exponent floats and the biased codes, against
// references computed from the formats' definitions.
namespace Tolk {
namespace {

using Testing::ReadOne;
using Testing::SpecOf;
using Testing::WriteOne;

// This NaN has a clear sign bit, and negating it flips only that bit, so -kNaN serves below as a
// separate input.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bit i of the result is bit (offset + i) % 8 of byte (offset + i) / 8, so the pixel counts as one
// little-endian number. With offset 11, the lowest bit comes from bit 3 of byte 1. The field must
// lie inside the vector, as nothing checks the index, and width may be at most 64. Signed fields
// come back zero-extended, so -1 in 8 bits reads as 255.
std::uint64_t FieldBits(const std::vector<std::uint8_t>& pixel, unsigned offset, unsigned width) {
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < width; ++i)
        bits |= std::uint64_t{(pixel[(offset + i) / 8] >> ((offset + i) % 8)) & 1u} << i;
    return bits;
}

// The inverse of FieldBits: bits outside the field are 0, and bits of the argument at or above
// width are dropped. The bytes are filled by OR, which works only because the vector starts
// zeroed.
std::vector<std::uint8_t> WithField(std::size_t bytes, unsigned offset, unsigned width, std::uint64_t bits) {
    std::vector<std::uint8_t> pixel(bytes, 0);
    for (unsigned i = 0; i < width; ++i)
        if ((bits >> i) & 1) pixel[(offset + i) / 8] |= static_cast<std::uint8_t>(1u << ((offset + i) % 8));
    return pixel;
}

// Index 1 of values is red; green, blue and alpha follow at 2, 3 and 4. The other channels keep
// what a fresh PixelValue holds, so callers look only at the red field afterwards.
PixelValue RedValue(double red) {
    PixelValue value;
    value.values[1] = red;
    return value;
}

// One value written to red and the raw field it must leave. The stored number is compared with
// FieldBits, so negative results are given as their unsigned bit patterns, such as 0x3FF for -1 in
// 10 bits.
struct PackCase {
    const char* structName;
    unsigned offset;  // of the red field
    unsigned width;
    double value;
    std::uint64_t stored;
};

// Every intermediate kind with the values that leave its range; then the
// published single cases.
TEST(PixelConversionsTest, IntegerPackTruncatesThroughTheIntermediateAndKeepsLowBits) {
    // These two have only the top bit set, which is what x86 conversions to signed integers return
    // for NaN and for values that do not fit.
    const std::uint64_t i32Min = 0x80000000u;
    const std::uint64_t i64Min = std::uint64_t{1} << 63;
    // The intermediate's width decides what an overflowing value leaves. 3e9 fits in 64 bits, and
    // 3000000000 % 1024 is 512, so the unsigned 10-bit field stores 512. Through a 32-bit
    // intermediate it does not fit and becomes 0x80000000, whose low 10 bits are 0. Truncation
    // goes towards zero, so -128.9 becomes -128, stored as 0x80.
    const PackCase cases[] = {
        // 8 bits, 32-bit intermediate
        {"R8UintPixel", 0, 8, kNaN, 0}, {"R8UintPixel", 0, 8, kInf, 0}, {"R8UintPixel", 0, 8, -kInf, 0},
        {"R8UintPixel", 0, 8, 3e9, 0}, {"R8UintPixel", 0, 8, -1.0, 255}, {"R8UintPixel", 0, 8, 0x1p64, 0},
        {"R8UintPixel", 0, 8, 256.0, 0}, {"R8UintPixel", 0, 8, 255.9, 255}, {"R8UintPixel", 0, 8, 255.0, 255},
        {"R8SintPixel", 0, 8, kNaN, 0}, {"R8SintPixel", 0, 8, -1.0, 0xFF}, {"R8SintPixel", 0, 8, 3e9, 0},
        {"R8SintPixel", 0, 8, -128.9, 0x80}, {"R8SintPixel", 0, 8, 0x1p64, 0}, {"R8SintPixel", 0, 8, kInf, 0},
        {"R8SintPixel", 0, 8, -kInf, 0},
        // 10 bits of a 32-bit word, 64-bit intermediate
        {"R10G10B10A2UintPixel", 0, 10, kNaN, 0}, {"R10G10B10A2UintPixel", 0, 10, kInf, 0},
        {"R10G10B10A2UintPixel", 0, 10, 3e9, 512}, {"R10G10B10A2UintPixel", 0, 10, -1.0, 1023},
        {"R10G10B10A2UintPixel", 0, 10, 0x1p64, 0}, {"R10G10B10A2UintPixel", 0, 10, -kInf, 0},
        // 10 signed bits, 32-bit intermediate
        {"R10G10B10A2SintPixel", 0, 10, 3e9, 0}, {"R10G10B10A2SintPixel", 0, 10, -1.0, 0x3FF},
        {"R10G10B10A2SintPixel", 0, 10, -kInf, 0}, {"R10G10B10A2SintPixel", 0, 10, kNaN, 0},
        {"R10G10B10A2SintPixel", 0, 10, kInf, 0}, {"R10G10B10A2SintPixel", 0, 10, 0x1p64, 0},
        // 32-bit fields
        {"R32UintPixel", 0, 32, kNaN, 0}, {"R32UintPixel", 0, 32, -1.0, 4294967295u},
        {"R32UintPixel", 0, 32, 4294967296.0, 0}, {"R32UintPixel", 0, 32, 3e9, 3000000000u},
        {"R32UintPixel", 0, 32, 0x1p64, 0}, {"R32UintPixel", 0, 32, -kInf, 0}, {"R32UintPixel", 0, 32, kInf, 0},
        {"R32SintPixel", 0, 32, kNaN, i32Min}, {"R32SintPixel", 0, 32, 3e9, i32Min}, {"R32SintPixel", 0, 32, kInf, i32Min},
        {"R32SintPixel", 0, 32, -1.0, 0xFFFFFFFFu}, {"R32SintPixel", 0, 32, 0x1p64, i32Min},
        {"R32SintPixel", 0, 32, -kInf, i32Min},
        // 64-bit fields
        {"R64UintPixel", 0, 64, -1.0, ~std::uint64_t{0}}, {"R64UintPixel", 0, 64, 0x1p63, i64Min},
        {"R64UintPixel", 0, 64, 0x1p64, i64Min}, {"R64UintPixel", 0, 64, kNaN, i64Min},
        {"R64UintPixel", 0, 64, -0x1p63, i64Min}, {"R64UintPixel", 0, 64, kInf, i64Min},
        {"R64UintPixel", 0, 64, 3e9, 3000000000u}, {"R64UintPixel", 0, 64, 0x1p64 - 2048, 0xFFFFFFFFFFFFF800u},
        {"R64SintPixel", 0, 64, kNaN, i64Min}, {"R64SintPixel", 0, 64, kInf, i64Min}, {"R64SintPixel", 0, 64, -kInf, i64Min},
        {"R64SintPixel", 0, 64, 0x1p64, i64Min}, {"R64SintPixel", 0, 64, -1.0, ~std::uint64_t{0}},
        {"R64SintPixel", 0, 64, 3e9, 3000000000u},
    };
    for (const PackCase& c : cases) {
        const Testing::StructSpec& spec = SpecOf(c.structName);
        const std::vector<std::uint8_t> pixel = WriteOne(*spec.format, RedValue(c.value), std::vector<std::uint8_t>(spec.bytes, 0));
        // A value list of this kind uses EXPECT rather than ASSERT, so one wrong entry does not
        // hide the ones after it.
        EXPECT_EQ(FieldBits(pixel, c.offset, c.width), c.stored) << c.structName << " " << c.value;
    }
}

// No struct name or offset here, because the same cases are written to every 64-bit field of
// several layouts.
struct StoredBitsCase {
    double value;
    std::uint64_t stored;
};

// Neighbours of the 64-bit unsigned wrap cases, written through every
// layout of such fields: one field alone and two to four, which convert two
// to a vector. Each case visits every lane.
TEST(PixelConversionsTest, EveryLaneOfUint64FieldsPacksByTheWrapRules) {
    const std::uint64_t i64Min = std::uint64_t{1} << 63;
    const double denormal = std::numeric_limits<double>::denorm_min();
    // Just below 2^63 doubles are 1024 apart and just above it 2048 apart, hence
    // 0x7FFFFFFFFFFFFC00 and 0x8000000000000800 on either side. Negatives from -2^63 up wrap in
    // two's complement after truncation: -2.5 becomes -2, stored as 0xFFFFFFFFFFFFFFFE, while -0.5
    // becomes 0. From 2^64 up, below -2^63 and for NaN the field is 0x8000000000000000.
    const StoredBitsCase cases[] = {
        {std::nextafter(0x1p63, 0.0), 0x7FFFFFFFFFFFFC00u}, {0x1p63, i64Min},
        {std::nextafter(0x1p63, kInf), 0x8000000000000800u},
        {std::nextafter(0x1p64, 0.0), 0xFFFFFFFFFFFFF800u}, {0x1p64, i64Min},
        {std::nextafter(0x1p64, kInf), i64Min}, {-0.0, 0}, {denormal, 0},
        {-denormal, 0}, {-0.5, 0}, {-2.5, 0xFFFFFFFFFFFFFFFEu},
        {4294967296.75, 4294967296u}, {-0x1p63, i64Min},
        {std::nextafter(-0x1p63, 0.0), 0x8000000000000400u},
        {std::nextafter(-0x1p63, -kInf), i64Min}, {kNaN, i64Min}, {-kNaN, i64Min},
        {kInf, i64Min}, {-kInf, i64Min},
    };
    constexpr std::size_t kCases = std::size(cases);
    for (const char* name : {"R64UintPixel", "R64G64UintPixel", "R64G64B64UintPixel", "R64G64B64A64UintPixel"}) {
        const Testing::StructSpec& spec = SpecOf(name);
        // These layouts hold nothing but 64-bit fields, so the byte count gives the number of
        // fields, and field f is channel f + 1 at bit 64 * f.
        const std::size_t fields = spec.bytes / 8;
        for (std::size_t first = 0; first < kCases; ++first) {
            PixelValue value;
            // Neighbouring fields take neighbouring cases, wrapping at the end of the list. As
            // first runs over the whole list, each field meets each case, and a quick-range value
            // often shares a vector with one that needs the wrap rules.
            for (std::size_t f = 0; f < fields; ++f) value.values[f + 1] = cases[(first + f) % kCases].value;
            // The fields cover the whole pixel, so the 0xA5 background must vanish completely; a
            // field left unwritten would show it.
            const std::vector<std::uint8_t> pixel = WriteOne(*spec.format, value, std::vector<std::uint8_t>(spec.bytes, 0xA5));
            for (std::size_t f = 0; f < fields; ++f) {
                const StoredBitsCase& c = cases[(first + f) % kCases];
                EXPECT_EQ(FieldBits(pixel, static_cast<unsigned>(64 * f), 64), c.stored) << name << " field " << f << " " << c.value;
            }
        }
    }
}

// Every lane of the same layouts reads the double nearest to its field
// (ties to even), as the conversion of the language gives it.
TEST(PixelConversionsTest, EveryLaneOfUint64FieldsReadsTheNearestDouble) {
    // Several of these are exact ties. 2^53 + 1 lies midway between 2^53 and 2^53 + 2 and goes
    // down to the even 2^53, while 2^53 + 3 goes up to 2^53 + 4. Above 2^63 the doubles are 2048
    // apart: 0x8000000000000400 is a tie that goes down, and one more goes up. 0xFFFFFFFFFFFFFC00
    // ties up to 2^64, while 0xFFFFFFFFFFFFFBFF stays below it.
    std::vector<std::uint64_t> stored = {0, 1, 0xFFFFFFFFu, 0x100000000u, (std::uint64_t{1} << 53) + 1,
                                         (std::uint64_t{1} << 53) + 3, 0x7FFFFFFFFFFFFFFFu, 0x8000000000000000u,
                                         0x8000000000000001u, 0x8000000000000400u, 0x8000000000000401u,
                                         0x8000000000000C00u, 0xFFFFFFFF00000000u, 0xFFFFFFFFFFFFFC00u,
                                         0xFFFFFFFFFFFFFBFFu, 0xFFFFFFFFFFFFFFFFu};
    std::mt19937_64 random(17);
    // The random shift spreads the numbers over all bit lengths. Unshifted, half of them would
    // have the top bit set and small values would hardly occur.
    for (int i = 0; i < 2000; ++i) stored.push_back(random() >> (random() % 64));
    for (const char* name : {"R64UintPixel", "R64G64UintPixel", "R64G64B64UintPixel", "R64G64B64A64UintPixel"}) {
        const Testing::StructSpec& spec = SpecOf(name);
        const std::size_t fields = spec.bytes / 8;
        for (std::size_t first = 0; first < stored.size(); ++first) {
            std::vector<std::uint8_t> pixel(spec.bytes);
            for (std::size_t f = 0; f < fields; ++f) {
                const std::uint64_t field = stored[(first + f) % stored.size()];
                std::memcpy(pixel.data() + 8 * f, &field, 8);
            }
            const PixelValue value = ReadOne(*spec.format, pixel);
            for (std::size_t f = 0; f < fields; ++f) {
                const std::uint64_t field = stored[(first + f) % stored.size()];
                // Comparing bit patterns is stricter than comparing doubles: it would also tell
                // -0.0 from the +0.0 a zero field must give.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(value.values[f + 1]), std::bit_cast<std::uint64_t>(static_cast<double>(field)))
                    << name << " field " << f << " " << field;
            }
        }
    }
}

// The bytes are the whole pixel in memory order, lowest bits first, and channel is the index into
// values, from 1 for red to 4 for alpha.
struct UnpackCase {
    const char* structName;
    std::vector<std::uint8_t> bytes;
    std::size_t channel;
    double value;
};

TEST(PixelConversionsTest, UnpackGivesThePublishedValues) {
    // The bytes form a little-endian word. In B10G10R10A2 red lies at bits 20 to 29, so 0x20000000
    // sets only its sign bit and gives -512. In the biased format a code c reads as (c - 384) /
    // 510: 0 gives -0.7529, 384 gives 0, 894 gives 1 and 1023 gives 1.2529. Its alpha is a plain
    // integer, so two set bits read as 3.0. A 64-bit field of all ones has no exact double and
    // rounds up to 2^64.
    const UnpackCase cases[] = {
        {"R8UintPixel", {255}, 1, 255.0},
        {"B10G10R10A2SintPixel", {0xFF, 0xFF, 0xFF, 0xFF}, 1, -1.0},
        {"B10G10R10A2SintPixel", {0xFF, 0xFF, 0xFF, 0xFF}, 4, -1.0},
        {"B10G10R10A2SintPixel", {0x00, 0x00, 0x00, 0x20}, 1, -512.0},
        {"R24SintX8UintPixel", {0xFF, 0xFF, 0xFF, 0x00}, 1, 16777215.0},
        {"R64UintPixel", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, 18446744073709551616.0},
        {"R64SintPixel", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 1, -9223372036854775808.0},
        {"R16FloatPixel", {0x01, 0x00}, 1, 5.960464477539063e-08},
        {"R16FloatPixel", {0xFF, 0x7B}, 1, 65504.0},
        {"R16FloatPixel", {0x00, 0xFC}, 1, -kInf},
        {"R11G11B10FloatPixel", {0xC0, 0x07, 0x00, 0x00}, 1, kInf},
        {"R11G11B10FloatPixel", {0x01, 0x00, 0x00, 0x00}, 1, 0x1p-20},
        {"R11G11B10FloatPixel", {0x00, 0x00, 0x40, 0x00}, 3, 0x1p-19},
        {"R9G9B9E5FloatPixel", {0x00, 0x01, 0x00, 0x80}, 1, 1.0},    // exponent 16, mantissa 256
        {"R9G9B9E5FloatPixel", {0x01, 0x00, 0x00, 0x00}, 1, 0x1p-24},  // exponent 0, mantissa 1
        {"R9G9B9E5FloatPixel", {0xFF, 0x01, 0x00, 0xF8}, 1, 65408.0},  // exponent 31, mantissa 511
        {"E5B9G9R9UintPixel", {0x10, 0x00, 0x00, 0x80}, 1, 1.0},     // exponent 16, red mantissa 256
        {"r10g10b10_xr_bias_a2_uint_pixel", {0x00, 0x00, 0x00, 0x00}, 1, -0.7529411764705882},
        {"r10g10b10_xr_bias_a2_uint_pixel", {0x80, 0x01, 0x00, 0x00}, 1, 0.0},
        {"r10g10b10_xr_bias_a2_uint_pixel", {0x7E, 0x03, 0x00, 0x00}, 1, 1.0},
        {"r10g10b10_xr_bias_a2_uint_pixel", {0xFF, 0x03, 0x00, 0x00}, 1, 1.2529411764705882},
        {"r10g10b10_xr_bias_a2_uint_pixel", {0x00, 0x00, 0x00, 0xC0}, 4, 3.0},
    };
    for (const UnpackCase& c : cases) {
        EXPECT_EQ(ReadOne(*SpecOf(c.structName).format, c.bytes).values[c.channel], c.value) << c.structName;
    }
    // The sign of zero needs its own check, because -0.0 == 0.0 holds and the equality above could
    // not see it lost.
    EXPECT_TRUE(std::signbit(ReadOne(*SpecOf("R16FloatPixel").format, {0x00, 0x80}).values[1]));
}

TEST(PixelConversionsTest, FloatPackRulesGiveThePublishedFields) {
    // A half is cut, not rounded, so 65535 stays at the largest finite half, 65504. The value
    // first becomes a single, though: 1 + 2^-10 - 2^-40 rounds there to 1 + 2^-10 and so stores
    // 0x3C01. The biased colour is v * 510 + 384 clamped to 0..1023: 1.0 gives 894, -1.0 would
    // give -126 and stores 0, and 2.0 would give 1404 and stores 1023.
    const PackCase cases[] = {
        {"R16FloatPixel", 0, 16, 65535.0, 0x7BFF},
        {"R16FloatPixel", 0, 16, 65536.0, 0x7C00},
        {"R16FloatPixel", 0, 16, 1.0009, 0x3C00},
        {"R16FloatPixel", 0, 16, 1.0 + 0x1p-10 - 0x1p-40, 0x3C01},
        {"R16FloatPixel", 0, 16, 1e-8, 0x0000},
        {"R16FloatPixel", 0, 16, -1e-8, 0x8000},
        {"R16FloatPixel", 0, 16, kNaN, 0x7E00},
        {"R16FloatPixel", 0, 16, -kInf, 0xFC00},
        {"R11G11B10FloatPixel", 0, 11, -0.5, 0},
        {"R11G11B10FloatPixel", 0, 11, 65535.0, 0x7BF},
        {"R11G11B10FloatPixel", 0, 11, 70000.0, 0x7C0},
        {"R11G11B10FloatPixel", 0, 11, -kInf, 0},
        {"R11G11B10FloatPixel", 0, 11, kNaN, 0x7E0},
        {"R11G11B10FloatPixel", 0, 11, 1.0, 0x3C0},
        {"R11G11B10FloatPixel", 0, 11, 0x1p-20, 0x001},
        {"r10g10b10_xr_bias_a2_uint_pixel", 0, 10, 1.0, 894},
        {"r10g10b10_xr_bias_a2_uint_pixel", 0, 10, 0.0, 384},
        {"r10g10b10_xr_bias_a2_uint_pixel", 0, 10, -1.0, 0},
        {"r10g10b10_xr_bias_a2_uint_pixel", 0, 10, 2.0, 1023},
        {"r10g10b10_xr_bias_a2_uint_pixel", 0, 10, kNaN, 0},
        {"r10g10b10_xr_bias_a2_uint_pixel", 0, 10, kInf, 1023},
    };
    for (const PackCase& c : cases) {
        const Testing::StructSpec& spec = SpecOf(c.structName);
        const std::vector<std::uint8_t> pixel = WriteOne(*spec.format, RedValue(c.value), std::vector<std::uint8_t>(spec.bytes, 0));
        EXPECT_EQ(FieldBits(pixel, c.offset, c.width), c.stored) << c.structName << " " << c.value;
    }
    // Blue has one mantissa bit fewer than red and starts at bit 22, so its results are the half
    // shifted right by 5 instead of 4: 0x7BFF gives 0x3DF, and infinity, 0x7C00, gives 0x3E0.
    PixelValue blue;
    blue.values[3] = 65535.0;
    EXPECT_EQ(FieldBits(WriteOne(*SpecOf("R11G11B10FloatPixel").format, blue, {0, 0, 0, 0}), 22, 10), 0x3DFu);
    blue.values[3] = 70000.0;
    EXPECT_EQ(FieldBits(WriteOne(*SpecOf("R11G11B10FloatPixel").format, blue, {0, 0, 0, 0}), 22, 10), 0x3E0u);
    // Unlike the colours of this format, alpha is not clamped but keeps its low two bits: 4 is
    // binary 100 and stores 0, and -1 stores 3.
    PixelValue alpha;
    alpha.values[4] = 4.0;
    EXPECT_EQ(FieldBits(WriteOne(*SpecOf("r10g10b10_xr_bias_a2_uint_pixel").format, alpha, {0, 0, 0, 0}), 30, 2), 0u);
    alpha.values[4] = -1.0;
    EXPECT_EQ(FieldBits(WriteOne(*SpecOf("r10g10b10_xr_bias_a2_uint_pixel").format, alpha, {0, 0, 0, 0}), 30, 2), 3u);
}

// The target attribute lets this one function use the F16C instruction without building the whole
// file for it. On a processor without F16C the call would fault, so callers must check for support
// first.
__attribute__((target("f16c"))) float HardwareHalfToFloat(std::uint16_t half) { return _cvtsh_ss(half); }

// Pattern h sits at byte 2 * h, low byte first, so the result is a ready plane of 65536
// one-channel half pixels whose index is their bit pattern.
std::vector<std::uint8_t> EveryHalfPattern() {
    std::vector<std::uint8_t> bytes(2 * 65536);
    for (std::uint32_t h = 0; h < 65536; ++h) {
        bytes[2 * h] = static_cast<std::uint8_t>(h);
        bytes[2 * h + 1] = static_cast<std::uint8_t>(h >> 8);
    }
    return bytes;
}

TEST(PixelConversionsTest, EveryHalfUnpacksAsTheProcessorConvertsIt) {
    if (!__builtin_cpu_supports("f16c")) GTEST_SKIP() << "no F16C";
    const PlaneDesc plane = Testing::MakePlane(Testing::ExactBytes(EveryHalfPattern()), 65536, 1, 0);
    // One stream reads the whole row, and the n-th Read must return pixel n; the loop counter
    // doubles as the expected bit pattern, so no Read may be added or skipped.
    const InputPixelStreamPtr stream = SpecOf("R16FloatPixel").format->CreatePlaneInputStream(plane);
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const double read = stream->Read()->values[1];
        const double hardware = HardwareHalfToFloat(static_cast<std::uint16_t>(h));
        // For a NaN only its being one and its sign are compared, not its payload. Everything else
        // is compared by bits, which also keeps the two zeros apart.
        if (std::isnan(hardware)) {
            ASSERT_TRUE(std::isnan(read)) << std::hex << h;
            ASSERT_EQ(std::signbit(read), std::signbit(hardware)) << std::hex << h;
        } else {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(hardware)) << std::hex << h;
        }
    }
}

// Layouts of several halves convert their channels together: every pattern
// in every lane gives what the tables give.
TEST(PixelConversionsTest, EveryHalfOfAFourHalfPixelUnpacksAsTheTablesGiveIt) {
    const std::vector<std::uint8_t> bytes = EveryHalfPattern();
    for (const char* name : {"R16G16B16A16FloatPixel", "B16G16R16A16FloatPixel"}) {
        const Testing::StructSpec& spec = SpecOf(name);
        // Rotating the patterns by one pixel puts each in every lane.
        for (std::size_t shift = 0; shift < 4; ++shift) {
            std::vector<std::uint8_t> rotated(bytes.size());
            // The shift counts halves of two bytes, and the index wraps at the end. Lane l of
            // pixel p therefore holds pattern (4 * p + l + shift) % 65536, and over the four
            // shifts each lane sees all 65536 patterns.
            for (std::size_t i = 0; i < bytes.size(); ++i) rotated[i] = bytes[(i + 2 * shift) % bytes.size()];
            const PlaneDesc plane = Testing::MakePlane(Testing::ExactBytes(rotated), 16384, 1, 0);
            const InputPixelStreamPtr stream = spec.format->CreatePlaneInputStream(plane);
            for (std::size_t pixel = 0; pixel < 16384; ++pixel) {
                const PixelValue* value = stream->Read();
                for (const Testing::FieldSpec& field : spec.fields) {
                    // Field offsets are in bits. Taking both offset and channel from the catalogue
                    // lets the same loop serve the RGBA and the BGRA order.
                    const std::size_t at = 8 * pixel + field.offset / 8;
                    const auto half = static_cast<std::uint16_t>(rotated[at] | rotated[at + 1] << 8);
                    const double expected = HalfToFloat(half);
                    const double read = value->values[static_cast<std::size_t>(field.channel)];
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << name << std::hex << " " << half;
                }
            }
        }
    }
}

// The processor's half conversion, which the streams take where it exists,
// gives every bit of the portable Unpack: every pattern in every lane of four
// halves, every code of each packed small float.
template <class P>
void ExpectUnpackWithF16CAsPortable(std::uint64_t word) {
    // Only the low sizeof(P) bytes of the word are used, so a 4-byte pixel ignores the upper half.
    // P may be at most 8 bytes, or the copy would read past the word.
    std::uint8_t bytes[sizeof(P)] = {};
    std::memcpy(bytes, &word, sizeof(P));
    PixelValue portable;
    PixelValue processor;
    P::Layout::Unpack(portable, bytes);
    P::Layout::UnpackWithF16C(processor, bytes);
    // The loop runs over every channel, not just those of the layout, so a conversion that wrote a
    // channel the other one leaves alone would be noticed.
    for (std::size_t id = 0; id < kChannelCount; ++id)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(processor.values[id]), std::bit_cast<std::uint64_t>(portable.values[id]))
            << std::hex << word << " channel " << id;
}

TEST(PixelConversionsTest, UnpackWithF16CGivesThePortableBits) {
    if (!ProcessorHasF16C()) GTEST_SKIP() << "no F16C";
    for (std::uint64_t h = 0; h < 65536; ++h) {
        // Four consecutive patterns fill the four lanes, with wrap-around: h = 65535 gives 0xFFFF,
        // 0, 1 and 2. The two-half pixel takes the lower two lanes of the same word.
        const std::uint64_t rotated = h | (h + 1) % 65536 << 16 | (h + 2) % 65536 << 32 | (h + 3) % 65536 << 48;
        ExpectUnpackWithF16CAsPortable<R16G16B16A16FloatPixel>(rotated);
        ExpectUnpackWithF16CAsPortable<R16G16FloatPixel>(rotated);
    }
    for (std::uint64_t code = 0; code < 2048; ++code) {
        // Red counts up while green counts down, so both run through all 2048 codes, and blue runs
        // through its 1024 codes twice. The second call moves the rising codes to green over a
        // zero red and lets blue count down.
        ExpectUnpackWithF16CAsPortable<R11G11B10FloatPixel>(code | (2047 - code) << 11 | (code % 1024) << 22);
        ExpectUnpackWithF16CAsPortable<R11G11B10FloatPixel>(code << 11 | (1023 - code % 1024) << 22);
    }
}

// Doubles at every edge of the half conversion: each half's value and its
// neighbours, values between two halves that truncate and round apart
// (midway; a single's precision below the next; less than half a single's
// ulp below it, which rounds up to the next as a single), singles beside the
// halves, the edges of 65504, 65536, the single range and the subnormals,
// NaNs with payloads and random doubles.
std::vector<double> HalfPackEdges() {
    std::vector<double> values;
    const auto both = [&values](double v) { values.insert(values.end(), {v, -v}); };
    // The loop takes all bit patterns, so negative halves, infinities and NaNs are included with
    // their neighbours.
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const double here = HalfToFloat(static_cast<std::uint16_t>(h));
        values.insert(values.end(), {here, std::nextafter(here, kInf), std::nextafter(here, -kInf)});
        // Infinities and NaNs have no next half to measure against, so only their own value and
        // neighbours are added.
        if ((h & 0x7FFF) >= 0x7C00) continue;
        const double next = HalfToFloat(static_cast<std::uint16_t>(h + 1));
        const auto single = static_cast<float>(here);
        // For 1.0 the next half is 1 + 2^-10. Their midpoint truncates to 1.0, where rounding to
        // nearest would have to break a tie. The second value is 2^-40 below the next half, far
        // less than a single can resolve, and so reaches it. The largest finite half has infinity
        // as its next, which makes these formulas yield infinity and NaN, both usable inputs.
        values.insert(values.end(), {(here + next) / 2, next - (next - here) * 0x1p-30,
                                     std::nextafter(static_cast<double>(std::nextafter(static_cast<float>(next), 0.0f)), 0.0),
                                     std::nextafter(single, 2 * single), std::nextafter(single, 0.0f)});
    }
    // Rounding a half to nearest would reach infinity at 65520, but truncation stays at 65504
    // until the single reaches 65536. Singles just below 65536 are 2^-8 apart, so 65536 - 2^-9 is
    // a tie that rounds up to 65536, and 65536 - 2^-10 rounds up as well. 2^-24 is the smallest
    // half above zero.
    for (const double v : {65504.0, 65519.99, 65520.0, 65535.99, 65536.0, 65536.0 - 0x1p-9, 65536.0 - 0x1p-10, 1e5, 1e38,
                           static_cast<double>(std::numeric_limits<float>::max()), 3.4028235677973366e+38, 3.4028235677973362e+38,
                           1e300, std::numeric_limits<double>::max(), kInf, 0x1p-24, 0x1p-25, 0x1.8p-25, 0x1p-126, 0x1p-149, 0x1p-150,
                           0x1.000001p-150, 1e-300, std::numeric_limits<double>::denorm_min(), 0.0})
        both(v);
    // ORing a nonzero payload into an all-ones exponent makes a NaN. Conversion to a single drops
    // the low 29 of the 52 mantissa bits, and to a half the low 42, so bits 29, 41 and 42 lie at
    // those limits. Bit 51 is the quiet bit; the payloads without it are signalling NaNs.
    for (const std::uint64_t payload : {std::uint64_t{1}, std::uint64_t{1} << 29, std::uint64_t{1} << 41, std::uint64_t{1} << 42,
                                        std::uint64_t{1} << 51, (std::uint64_t{1} << 52) - 1, std::uint64_t{0x5555555555555}})
        both(std::bit_cast<double>(0x7FF0000000000000u | payload));
    std::mt19937_64 random(16);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::bit_cast<double>(random()));
        values.push_back(std::uniform_real_distribution<double>(-70000.0, 70000.0)(random));
        // The exponents run from -30 to 17, which reaches below the smallest half and above 65536,
        // so underflow, subnormals and overflow turn up often. Raw random bit patterns rarely land
        // there.
        values.push_back(std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random), static_cast<int>(random() % 48) - 30));
    }
    return values;
}

// The processor's half conversion, which the streams take where it exists,
// gives every bit of the portable Pack, with each edge in every lane; the
// bits of the word outside the fields are kept.
template <class P>
void ExpectPackWithF16CAsPortable(const char* name, const std::vector<double>& values) {
    constexpr std::size_t kLanes = 4;
    std::vector<std::size_t> channels;
    // The layout's channel list ends with a 0, so the loop needs no count; channel 0 can therefore
    // not be a listed channel.
    for (const std::uint64_t* c = P::Layout::kChannels.data(); *c != 0; ++c) channels.push_back(*c);
    for (std::size_t i = 0; i < values.size(); ++i) {
        PixelValue value;
        // The lanes read the list a quarter of its length apart, so one pixel mixes values of
        // different kinds, and over the whole run each lane meets each value.
        for (std::size_t lane = 0; lane < channels.size(); ++lane) value.values[channels[lane]] = values[(i + lane * values.size() / kLanes) % values.size()];
        std::uint8_t portable[sizeof(P)];
        std::uint8_t processor[sizeof(P)];
        // Both buffers start from the same bytes, which change with i as memset keeps the low 8
        // bits of i * 37. Pack may leave some bits untouched, and those must agree too.
        std::memset(portable, static_cast<int>(i * 37), sizeof portable);
        std::memcpy(processor, portable, sizeof portable);
        P::Layout::Pack(portable, value);
        P::Layout::PackWithF16C(processor, value);
        ASSERT_EQ(0, std::memcmp(portable, processor, sizeof(P))) << name << std::hexfloat << " " << values[i];
    }
}

TEST(PixelConversionsTest, PackWithF16CGivesThePortableBits) {
    if (!ProcessorHasF16C()) GTEST_SKIP() << "no F16C";
    const std::vector<double> values = HalfPackEdges();
    ExpectPackWithF16CAsPortable<R16G16B16A16FloatPixel>("R16G16B16A16FloatPixel", values);
    ExpectPackWithF16CAsPortable<B16G16R16A16FloatPixel>("B16G16R16A16FloatPixel", values);
    ExpectPackWithF16CAsPortable<R16G16B16FloatPixel>("R16G16B16FloatPixel", values);
    ExpectPackWithF16CAsPortable<R16G16FloatPixel>("R16G16FloatPixel", values);
    ExpectPackWithF16CAsPortable<R11G11B10FloatPixel>("R11G11B10FloatPixel", values);
}

// The published rule written out: round to the nearest single, then drop the
// mantissa bits below the half's precision.
std::uint16_t ReferenceHalf(double value) {
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    // The NaN keeps the top ten mantissa bits of its single. Conversion to a single sets the quiet
    // bit, which lands on bit 9 of the half, so the mantissa cannot become 0 and turn the NaN into
    // infinity. kNaN gives 0x7E00.
    if (std::isnan(value)) return sign | 0x7C00 | ((std::bit_cast<std::uint32_t>(static_cast<float>(value)) >> 13) & 0x3FF);
    const double magnitude = std::fabs(value);
    if (magnitude >= 65536.0) return sign | 0x7C00;
    // Rounding may reach 65536 although the check above passed, as with 65536 - 2^-10. The
    // exponent is then 16 and the mantissa 0, and (16 + 15) << 10 is 0x7C00, infinity as required.
    const double single = static_cast<float>(magnitude);
    if (single < 0x1p-24) return sign;
    int exponent = 0;
    std::frexp(single, &exponent);
    // frexp returns a fraction in [0.5, 1); lowering the exponent by one fits the form 1.x used
    // below.
    --exponent;
    // Subnormal halves are whole multiples of 2^-24, so scaling by 2^24 and truncating gives the
    // mantissa directly: 1.5 * 2^-24 stores 1.
    if (exponent < -14) return sign | static_cast<std::uint16_t>(std::ldexp(single, 24));
    // For 65519.99 the exponent is 15 and the fraction times 1024 is about 1023.5, just under it.
    // The floor is 1023, which with exponent field 30 makes 0x7BFF.
    const auto mantissa = static_cast<std::uint16_t>(std::floor((std::ldexp(single, -exponent) - 1.0) * 1024.0));
    return sign | static_cast<std::uint16_t>((exponent + 15) << 10) | mantissa;
}

TEST(PixelConversionsTest, HalfPackTruncatesTheNearestSingle) {
    // Around every finite half: itself, midway to the next, just below the
    // next, and just below the next by less than a single's precision.
    std::vector<double> values;
    for (std::uint32_t h = 0; h < 0x7C00; ++h) {
        const double here = HalfToFloat(static_cast<std::uint16_t>(h));
        // The half after the last finite one is infinity, so 65536, the value where the finite
        // range ends, stands in its place and keeps the derived doubles finite.
        const double next = h + 1 < 0x7C00 ? HalfToFloat(static_cast<std::uint16_t>(h + 1)) : 65536.0;
        for (const double v : {here, (here + next) / 2, std::nextafter(next, 0.0), next - next * 0x1p-40}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    values.insert(values.end(), {kInf, -kInf, kNaN, -kNaN, 1e300, -1e300, 1e-300, 3.4028235677973366e+38, -3.4028235677973366e+38});
    // One half alone, and several converted together: pixel i holds value i + c in field c.
    for (const char* name : {"R16FloatPixel", "R16G16FloatPixel", "R16G16B16FloatPixel", "B16G16R16A16FloatPixel"}) {
        const Testing::StructSpec& spec = SpecOf(name);
        const SharedByteRange bytes = SharedByteRange::Allocate(spec.bytes * values.size());
        // One row holds all values, one pixel each, so every layout is written through a single
        // stream instead of a new one per value.
        const OutputPixelStreamPtr out = spec.format->CreatePlaneOutputStream(Testing::MakePlane(bytes, values.size(), 1, 0));
        for (std::size_t i = 0; i < values.size(); ++i) {
            PixelValue value;
            for (std::size_t f = 0; f < spec.fields.size(); ++f)
                value.values[static_cast<std::size_t>(spec.fields[f].channel)] = values[(i + f) % values.size()];
            value.x = static_cast<std::int64_t>(i);
            out->Write(value);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t f = 0; f < spec.fields.size(); ++f) {
                const std::size_t at = spec.bytes * i + spec.fields[f].offset / 8;
                const auto stored = static_cast<std::uint16_t>(bytes.begin()[at] | bytes.begin()[at + 1] << 8);
                const double value = values[(i + f) % values.size()];
                ASSERT_EQ(stored, ReferenceHalf(value)) << name << " " << std::hexfloat << value;
            }
        }
    }
    // The small floats keep the half's exponent and top mantissa bits; one below zero stores 0.
    const PixelFormat& smallFloats = *SpecOf("R11G11B10FloatPixel").format;
    for (const double value : values) {
        PixelValue pixel;
        pixel.values[1] = pixel.values[2] = pixel.values[3] = value;
        const std::vector<std::uint8_t> stored = WriteOne(smallFloats, pixel, {0, 0, 0, 0});
        const std::uint16_t half = ReferenceHalf(value);
        // True for negative nonzero halves including -infinity, whose low bits are exactly 0x7C00.
        // A NaN with its sign set is above that and keeps its bits, and -0.0 gives 0 by the shift
        // alone. So -1.0, half 0xBC00, stores 0, while 1.0, half 0x3C00, stores 0x3C0 in red.
        const bool belowZero = (half & 0x8000) != 0 && (half & 0x7FFF) != 0 && (half & 0x7FFF) <= 0x7C00;
        ASSERT_EQ(FieldBits(stored, 0, 11), belowZero ? 0u : (half & 0x7FFFu) >> 4) << std::hexfloat << value;
        ASSERT_EQ(FieldBits(stored, 22, 10), belowZero ? 0u : (half & 0x7FFFu) >> 5) << std::hexfloat << value;
    }
}

// The code is a 5-bit exponent biased by 15 above the mantissa bits, with no sign. Exponent 0
// drops the implicit 1 and scales by 2^-14, so code 1 with 6 mantissa bits is 2^-20. Exponent 31
// is infinity or NaN.
double ReferenceSmallFloat(unsigned code, unsigned mantissaBits) {
    const unsigned exponent = code >> mantissaBits;
    const unsigned mantissa = code & ((1u << mantissaBits) - 1);
    const double fraction = std::ldexp(mantissa, -static_cast<int>(mantissaBits));
    if (exponent == 0) return std::ldexp(fraction, -14);
    if (exponent == 31) return mantissa == 0 ? kInf : kNaN;
    return std::ldexp(1.0 + fraction, static_cast<int>(exponent) - 15);
}

TEST(PixelConversionsTest, EverySmallFloatCodeUnpacksToItsValue) {
    struct Field {
        std::size_t channel;
        unsigned offset;
        unsigned width;
    };
    const PixelFormat& format = *SpecOf("R11G11B10FloatPixel").format;
    for (const Field field : {Field{1, 0, 11}, Field{2, 11, 11}, Field{3, 22, 10}}) {
        for (unsigned code = 0; code < (1u << field.width); ++code) {
            const double read = ReadOne(format, WithField(4, field.offset, field.width, code)).values[field.channel];
            // The exponent takes 5 bits of each field, which leaves 6 mantissa bits for red and
            // green and 5 for blue.
            const double expected = ReferenceSmallFloat(code, field.width - 5);
            if (std::isnan(expected)) {
                ASSERT_TRUE(std::isnan(read)) << code;
            } else {
                ASSERT_EQ(read, expected) << field.channel << " code " << code;
            }
        }
    }
    // These two lines check the reference itself against hand-computed maxima: (1 + 63/64) * 2^15
    // is 65024 and (1 + 31/32) * 2^15 is 64512.
    EXPECT_EQ(ReferenceSmallFloat(0x7BF, 6), 65024.0);
    EXPECT_EQ(ReferenceSmallFloat(0x3DF, 5), 64512.0);
}

TEST(PixelConversionsTest, SmallFloatSettersStoreEveryHalfByTheRule) {
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const auto half = static_cast<std::uint16_t>(h);
        const bool belowZero = (h & 0x8000) != 0 && (h & 0x7FFF) != 0 && (h & 0x7FFF) <= 0x7C00;
        R11G11B10FloatPixel pixel;
        // The filled word is 0xA5A5A5A5, so its red bits are 0x5A5 and its blue bits 0x296. Those
        // are the values expected further down, which show that setting green left its neighbours
        // alone.
        std::memset(pixel.bytes, 0xA5, sizeof pixel.bytes);
        pixel.SetGreen(half);
        std::vector<std::uint8_t> bytes(pixel.bytes, pixel.bytes + 4);
        ASSERT_EQ(FieldBits(bytes, 11, 11), belowZero ? 0u : (h & 0x7FFF) >> 4) << std::hex << h;
        ASSERT_EQ(FieldBits(bytes, 0, 11), 0x5A5u);
        ASSERT_EQ(FieldBits(bytes, 22, 10), 0x296u);
        // The setters take the bits of a half, not a double, so the test can hand them every
        // pattern, signed NaNs included.
        pixel.SetRed(half);
        pixel.SetBlue(half);
        bytes.assign(pixel.bytes, pixel.bytes + 4);
        ASSERT_EQ(FieldBits(bytes, 0, 11), belowZero ? 0u : (h & 0x7FFF) >> 4) << std::hex << h;
        ASSERT_EQ(FieldBits(bytes, 22, 10), belowZero ? 0u : (h & 0x7FFF) >> 5) << std::hex << h;
    }
}

// Bit positions of the four fields within a little-endian 32-bit word. Each mantissa is 9 bits
// wide and the exponent 5, which fills the word exactly.
struct SharedExponentStruct {
    const char* name;
    unsigned mantissaOffsets[3];  // red, green, blue
    unsigned exponentOffset;
};

const SharedExponentStruct kSharedExponentStructs[] = {
    {"R9G9B9E5FloatPixel", {0, 9, 18}, 27},
    {"E5B9G9R9UintPixel", {23, 14, 5}, 0},
};

// The fields are ORed together without masking, so the exponent must be below 32 and each mantissa
// below 512, or it would spill into its neighbour. The array reference makes the compiler insist
// on exactly three mantissas.
std::vector<std::uint8_t> SharedExponentPixel(const SharedExponentStruct& s, unsigned exponent, const unsigned (&mantissas)[3]) {
    std::uint32_t word = exponent << s.exponentOffset;
    for (int c = 0; c < 3; ++c) word |= mantissas[c] << s.mantissaOffsets[c];
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word >> 16),
            static_cast<std::uint8_t>(word >> 24)};
}

// Every pixel of `bytes` read, written back over zeros and read again.
struct RoundTrip {
    std::vector<PixelValue> read;
    std::vector<std::uint8_t> written;
    std::vector<PixelValue> readAgain;
};

RoundTrip ReadWriteRead(const PixelFormat& format, const std::vector<std::uint8_t>& bytes, std::size_t pixels) {
    RoundTrip trip;
    const InputPixelStreamPtr in = format.CreatePlaneInputStream(Testing::MakePlane(Testing::ExactBytes(bytes), pixels, 1, 0));
    // The value behind the returned pointer is copied into the list at once, so later reads cannot
    // affect what is compared.
    for (std::size_t i = 0; i < pixels; ++i) trip.read.push_back(*in->Read());
    const SharedByteRange target = SharedByteRange::Allocate(bytes.size());
    const OutputPixelStreamPtr out = format.CreatePlaneOutputStream(Testing::MakePlane(target, pixels, 1, 0));
    for (const PixelValue& value : trip.read) out->Write(value);
    trip.written.assign(target.begin(), target.end());
    const InputPixelStreamPtr again = format.CreatePlaneInputStream(Testing::MakePlane(target, pixels, 1, 0));
    for (std::size_t i = 0; i < pixels; ++i) trip.readAgain.push_back(*again->Read());
    return trip;
}

TEST(PixelConversionsTest, EverySharedExponentMantissaDecodesAndComesBack) {
    for (const SharedExponentStruct& s : kSharedExponentStructs) {
        SCOPED_TRACE(s.name);
        const PixelFormat& format = *SpecOf(s.name).format;
        for (int channel = 0; channel < 3; ++channel) {
            // Every exponent with every mantissa in this channel, the others 0.
            std::vector<std::uint8_t> bytes;
            for (unsigned exponent = 0; exponent < 32; ++exponent) {
                for (unsigned mantissa = 0; mantissa < 512; ++mantissa) {
                    unsigned mantissas[3] = {0, 0, 0};
                    mantissas[channel] = mantissa;
                    const std::vector<std::uint8_t> pixel = SharedExponentPixel(s, exponent, mantissas);
                    bytes.insert(bytes.end(), pixel.begin(), pixel.end());
                }
            }
            const RoundTrip trip = ReadWriteRead(format, bytes, 32 * 512);
            for (std::size_t i = 0; i < 32 * 512; ++i) {
                const unsigned exponent = static_cast<unsigned>(i / 512);
                const unsigned mantissa = static_cast<unsigned>(i % 512);
                for (int c = 0; c < 3; ++c) {
                    // A channel decodes to mantissa * 2^(exponent - 24): exponent 16 with mantissa
                    // 256 is 2^8 * 2^-8, or 1.0. Nine mantissa bits fit a double exactly, so
                    // equality is the right test.
                    ASSERT_EQ(trip.read[i].values[c + 1], c == channel ? std::ldexp(mantissa, static_cast<int>(exponent) - 24) : 0.0);
                    ASSERT_EQ(trip.readAgain[i].values[c + 1], trip.read[i].values[c + 1]) << exponent << " " << mantissa;
                }
                // The encoding's own form comes back bit for bit; any other keeps its values.
                if (mantissa >= 256 || exponent == 0) {
                    // A value can have several encodings: exponent 17 with mantissa 128 is also
                    // 1.0 but is written back as exponent 16 with mantissa 256. Only a mantissa of
                    // at least 256, or exponent 0, which cannot go lower, is already in the form
                    // Pack produces.
                    ASSERT_EQ(std::memcmp(&trip.written[4 * i], &bytes[4 * i], 4), 0) << exponent << " " << mantissa;
                }
            }
        }
        // The sweep above leaves two channels at zero, so random pixels follow with three
        // mantissas under one exponent. Their form may differ after writing, hence only values are
        // compared.
        std::mt19937 random(5);
        std::vector<std::uint8_t> bytes(4 * 20000);
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        const RoundTrip trip = ReadWriteRead(format, bytes, 20000);
        for (std::size_t i = 0; i < 20000; ++i)
            for (int c = 1; c < 4; ++c) ASSERT_EQ(trip.readAgain[i].values[c], trip.read[i].values[c]) << i;
    }
}

struct EncodeCase {
    double red;
    double green;
    double blue;
    unsigned exponent;
    unsigned mantissas[3];
};

TEST(PixelConversionsTest, SharedExponentPackFollowsThePublishedEncoding) {
    // 0.9999 starts at exponent 15, where its mantissa 511.95 rounds to 512, so it moves to
    // exponent 16 with mantissa 256. 100000 is clamped to 65408, which is 511 * 128. NaN and
    // negatives count as 0. The largest channel sets the exponent for the others: beside infinity,
    // 300 / 128 is 2.34 and stores 2, and 1.0 stores 0.
    const EncodeCase cases[] = {
        {1.0, 0.0, 0.0, 16, {256, 0, 0}},
        {0.9999, 0.0, 0.0, 16, {256, 0, 0}},
        {100000.0, 0.0, 0.0, 31, {511, 0, 0}},
        {1.0, 0.001, -3.0, 16, {256, 0, 0}},
        {0.0, 0.0, 0.0, 0, {0, 0, 0}},
        {kNaN, 1.0, kInf, 31, {0, 0, 511}},
        {kNaN, 300.0, kInf, 31, {0, 2, 511}},
        {0x1p-24, 0x1p-30, 0.0, 0, {1, 0, 0}},
        {65408.0, 65407.0, 0.5, 31, {511, 511, 0}},
    };
    for (const SharedExponentStruct& s : kSharedExponentStructs) {
        const PixelFormat& format = *SpecOf(s.name).format;
        for (const EncodeCase& c : cases) {
            PixelValue value;
            value.values[1] = c.red;
            value.values[2] = c.green;
            value.values[3] = c.blue;
            // The pixel starts as all ones and is compared whole, so bits that Pack failed to
            // overwrite would show up.
            EXPECT_EQ(WriteOne(format, value, {0xFF, 0xFF, 0xFF, 0xFF}), SharedExponentPixel(s, c.exponent, c.mantissas))
                << s.name << " " << c.red << " " << c.green << " " << c.blue;
        }
    }
}

// The published encoding computed plainly, through the exact ilogb and
// ldexp, as the reference of EncodeSharedExponent.
SharedExponentCode ReferenceSharedExponent(double red, double green, double blue) {
    // The comparison is false for NaN, which therefore becomes 0 together with zero and the
    // negatives; infinity is cut to the largest value.
    const auto clamp = [](double v) { return v > 0.0 ? std::min(v, kLargestSharedExponentValue) : 0.0; };
    const double channels[3] = {clamp(red), clamp(green), clamp(blue)};
    const double largest = std::max({channels[0], channels[1], channels[2]});
    // The exponent is 0 for everything below 2^-15. The check at 2^-16 prevents a negative
    // exponent and also keeps ilogb away from 0.
    int exponent = largest >= 0x1p-16 ? std::ilogb(largest) + 16 : 0;
    // The exponent is captured by reference, so the increment below also changes the mantissas
    // computed after it. Adding 0.5 before the floor rounds ties up.
    const auto mantissa = [&exponent](double v) {
        return static_cast<unsigned>(std::floor(std::ldexp(v, 24 - exponent) + 0.5));
    };
    // A mantissa of 512 needs ten bits, so the exponent goes up and the same value then gives 256.
    // The clamp keeps this from passing 31: 65408 itself has exponent 31 and mantissa 511.
    if (mantissa(largest) == 512) ++exponent;
    return {static_cast<unsigned>(exponent), mantissa(channels[0]), mantissa(channels[1]), mantissa(channels[2])};
}

void ExpectEncodingAsReference(double red, double green, double blue) {
    // One assertion covers the four fields so that a failure prints both complete codes; the
    // inputs appear in hexadecimal, which gives them exactly.
    const SharedExponentCode code = EncodeSharedExponent(red, green, blue);
    const SharedExponentCode expected = ReferenceSharedExponent(red, green, blue);
    ASSERT_TRUE(code.exponent == expected.exponent && code.red == expected.red && code.green == expected.green &&
                code.blue == expected.blue)
        << std::hexfloat << red << " " << green << " " << blue << ": " << code.exponent << " " << code.red << " "
        << code.green << " " << code.blue << ", expected " << expected.exponent << " " << expected.red << " "
        << expected.green << " " << expected.blue;
}

// Every exponent's edges (the largest mantissa rounding up to 512, the
// powers of two, mantissa ties) and their neighbours, in each channel beside
// the others; then random triples over the whole range and beyond.
TEST(PixelConversionsTest, SharedExponentEncodingMatchesThePlainRuleAtEveryEdge) {
    std::vector<double> edges = {0.0, -0.0, kNaN, -kNaN, kInf, -kInf, std::numeric_limits<double>::denorm_min(),
                                 -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                 kLargestSharedExponentValue, 65504.0, 1e300, -1.0};
    for (int exponent = 0; exponent < 32; ++exponent) {
        // 511.5 rounds up to 512 and moves to the next exponent, while the double just below it
        // stays at 511. The values 0.5 and 1.5 are ties only when another channel holds the
        // exponent up, which is why edges are also combined with each other.
        for (const double mantissa : {511.5, 256.0, 255.5, 0.5, 1.5, 1.0}) {
            const double edge = std::ldexp(mantissa, exponent - 24);
            edges.insert(edges.end(), {edge, std::nextafter(edge, 0.0), std::nextafter(edge, kInf)});
        }
    }
    std::mt19937_64 random(23);
    // Draws a companion from the same list, so an edge meets larger, smaller, negative and
    // non-finite channels, 40 times in each of the three positions.
    const auto pick = [&] { return edges[random() % edges.size()]; };
    for (const double edge : edges) {
        for (int i = 0; i < 40; ++i) {
            ExpectEncodingAsReference(edge, pick(), pick());
            ExpectEncodingAsReference(pick(), edge, pick());
            ExpectEncodingAsReference(pick(), pick(), edge);
        }
    }
    std::uniform_real_distribution<double> mantissas(-2.0, 2.0);
    // With factors between -2 and 2, these exponents reach from far below the smallest step,
    // 2^-24, to nearly 2^19, well past the clamp.
    std::uniform_int_distribution<int> exponents(-40, 18);
    const auto any = [&] { return std::ldexp(mantissas(random), exponents(random)); };
    for (int i = 0; i < 100000; ++i) ExpectEncodingAsReference(any(), any(), any());
}

TEST(PixelConversionsTest, EveryBiasedCodeDecodesAndComesBack) {
    const PixelFormat& format = *SpecOf("r10g10b10_xr_bias_a2_uint_pixel").format;
    for (unsigned channel = 0; channel < 3; ++channel) {
        for (unsigned code = 0; code < 1024; ++code) {
            const std::vector<std::uint8_t> stored = WithField(4, 10 * channel, 10, code);
            const PixelValue value = ReadOne(format, stored);
            ASSERT_EQ(value.values[channel + 1], (static_cast<double>(code) - 384.0) / 510.0) << code;
            // The two untouched colours hold code 0, decode to about -0.753 and must return to 0
            // as well, since the whole pixel is compared.
            ASSERT_EQ(WriteOne(format, value, stored), stored) << code;
            r10g10b10_xr_bias_a2_uint_pixel pixel;
            // With all bits set beforehand, a setter that only ORed its code in would fail, and
            // the alpha bits must still read 3 afterwards.
            std::memset(pixel.bytes, 0xFF, sizeof pixel.bytes);
            const double decoded = value.values[channel + 1];
            if (channel == 0) pixel.SetRed(decoded);
            if (channel == 1) pixel.SetGreen(decoded);
            if (channel == 2) pixel.SetBlue(decoded);
            const std::vector<std::uint8_t> set(pixel.bytes, pixel.bytes + 4);
            ASSERT_EQ(FieldBits(set, 10 * channel, 10), code);
            ASSERT_EQ(FieldBits(set, 30, 2), 3u);
        }
    }
}

// The free conversions are the streams' own.
template <class P>
void ExpectFreeConversionsMatchTheStreams(const char* name) {
    SCOPED_TRACE(name);
    // The type parameter selects the free functions and the name selects the streams, so a caller
    // must pass the name belonging to P.
    const PixelFormat& format = *SpecOf(name).format;
    std::mt19937 random(11);
    for (int i = 0; i < 200; ++i) {
        P pixel;
        for (std::uint8_t& b : pixel.bytes) b = static_cast<std::uint8_t>(random());
        const std::vector<std::uint8_t> bytes(pixel.bytes, pixel.bytes + sizeof pixel.bytes);
        PixelValue value;
        // The value -7.0 marks channels nobody wrote: UnpackPixel must leave it in each channel
        // missing from the format's mask.
        for (double& v : value.values) v = -7.0;
        UnpackPixel(value, pixel);
        const PixelValue read = ReadOne(format, bytes);
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            // Bit c of the mask tells whether the format has channel c. For listed channels a NaN
            // is passed over below, since it never compares equal, and random bytes do produce
            // NaNs in the float formats.
            const bool listed = (format.GetChannelMask() >> c) & 1;
            if (!listed) {
                EXPECT_EQ(value.values[c], -7.0) << c;
            } else if (!std::isnan(read.values[c])) {
                EXPECT_EQ(value.values[c], read.values[c]) << c;
            }
        }
        // A 32-bit random number divided by 2^20 gives finite values from 0 up to 4096 with
        // fractions, so truncation and rounding take part in the comparison.
        for (std::size_t c = 1; c < kChannelCount; ++c) value.values[c] = std::ldexp(static_cast<double>(random()), -20);
        // The packed pixel starts from the same bytes that WriteOne receives as its background, so
        // bits a format leaves untouched match on both sides.
        P packed = pixel;
        PackPixel(packed, value);
        EXPECT_EQ(std::vector<std::uint8_t>(packed.bytes, packed.bytes + sizeof packed.bytes), WriteOne(format, value, bytes));
    }
}

TEST(PixelConversionsTest, FreeUnpackAndPackMatchTheStreams) {
    ExpectFreeConversionsMatchTheStreams<B16G16R16A16FloatPixel>("B16G16R16A16FloatPixel");
    ExpectFreeConversionsMatchTheStreams<R16G16B16A16FloatPixel>("R16G16B16A16FloatPixel");
    ExpectFreeConversionsMatchTheStreams<R16G16B16FloatPixel>("R16G16B16FloatPixel");
    ExpectFreeConversionsMatchTheStreams<R11G11B10FloatPixel>("R11G11B10FloatPixel");
    ExpectFreeConversionsMatchTheStreams<R9G9B9E5FloatPixel>("R9G9B9E5FloatPixel");
    ExpectFreeConversionsMatchTheStreams<E5B9G9R9UintPixel>("E5B9G9R9UintPixel");
    ExpectFreeConversionsMatchTheStreams<R64G64B64A64UintPixel>("R64G64B64A64UintPixel");
    ExpectFreeConversionsMatchTheStreams<R16G16FloatPixel>("R16G16FloatPixel");
}

}  // namespace
}  // namespace Tolk
