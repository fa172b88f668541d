/*
 * Checks the catalogued pixel structs against expectations worked out here from their field lists,
 * which give each field a channel, a kind, a bit offset and a width. A struct is reached through
 * its format's plane streams: Written and WrittenRotated encode values, while BitsAt and PutBits
 * inspect or build the stored bits without using the struct, so the two sides stay independent.
 * The reference functions restate the conversion rules for integers and singles. The round-trip
 * test goes the other way, from chosen stored codes through a reader and a writer back to bytes.
 * Random input uses fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

// Every pixel struct against the published layout tables: its name and size,
// its channel description, where Pack puts each channel, and that every
// representable stored value reads and writes back unchanged.
namespace Tolk {
namespace {

using Testing::AllPixelStructs;
using Testing::FieldKind;
using Testing::FieldSpec;
using Testing::StructSpec;

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. On failure it
    // returns null, which unique_ptr does not pass to the deleter, and the raw type name is
    // returned instead.
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                            &std::free);
    return status == 0 ? std::string(name.get()) : std::string(type.name());
}

bool IsFloatKind(FieldKind kind) {
    switch (kind) {
        case FieldKind::Half:
        case FieldKind::Single:
        case FieldKind::Double:
        case FieldKind::SmallFloat:
        case FieldKind::SharedMantissa:
        case FieldKind::XRBias: return true;
        default: return false;
    }
}

struct Range {
    double minimum;
    double maximum;
};

// The published range rules, by kind and width.
Range RangeOf(const FieldSpec& field) {
    const double fltMax = 3.4028234663852886e+38;
    const double dblMax = 1.7976931348623157e+308;
    switch (field.kind) {
        case FieldKind::Uint:
        // The top of an unsigned field is 2^width - 1: width 8 gives 255, and width 32 gives
        // 4294967295, still exact in a double.
        case FieldKind::WordUint: return {0.0, std::ldexp(1.0, static_cast<int>(field.width)) - 1.0};
        case FieldKind::Sint: {
            const double half = std::ldexp(1.0, static_cast<int>(field.width) - 1);
            return {-half, half - 1.0};
        }
        // 2^64 - 1 needs 64 significant bits and a double has 53, so the maximum is its nearest
        // double, 2^64. Sint64 has 2^63 as its maximum for the same reason.
        case FieldKind::Uint64: return {0.0, 18446744073709551616.0};
        case FieldKind::Sint64: return {-9223372036854775808.0, 9223372036854775808.0};
        case FieldKind::Half:
        case FieldKind::SmallFloat:
        case FieldKind::SharedMantissa: return {-65504.0, 65504.0};
        case FieldKind::Single: return {-fltMax, fltMax};
        case FieldKind::Double:
        case FieldKind::XRBias: return {-dblMax, dblMax};
        case FieldKind::PairByte: return {0.0, 255.0};
        case FieldKind::SharedExponent: break;
    }
    return {0.0, 0.0};
}

TEST(PixelStructsTest, NamesAndSizesAreThePublishedOnes) {
    // The tests below loop over the catalogue, so a lost entry would pass unnoticed without a
    // fixed count here.
    ASSERT_EQ(AllPixelStructs().size(), 129u);
    for (const StructSpec& spec : AllPixelStructs()) {
        SCOPED_TRACE(spec.name);
        EXPECT_EQ(Demangled(spec.format->GetPixelType()), spec.name);
        EXPECT_EQ(spec.format->GetPlaneSize(0, Dimensions{1, 1}), spec.bytes);
        EXPECT_EQ(spec.format->GetPlaneSize(0, Dimensions{3, 2}), 6 * spec.bytes);
        EXPECT_EQ(spec.format->GetPlaneSize(1, Dimensions{3, 2}), 0u);
        EXPECT_TRUE(spec.format->IsWritable());
    }
}

TEST(PixelStructsTest, ChannelTablesFollowTheRangeRules) {
    for (const StructSpec& spec : AllPixelStructs()) {
        SCOPED_TRACE(spec.name);
        std::uint64_t mask = 0;
        std::uint64_t floatMask = 0;
        double minimum[kChannelCount] = {};
        double maximum[kChannelCount] = {};
        for (const FieldSpec& field : spec.fields) {
            if (field.channel == ChannelId::None) continue;
            const auto id = static_cast<std::size_t>(field.channel);
            mask |= std::uint64_t{1} << id;
            if (IsFloatKind(field.kind)) floatMask |= std::uint64_t{1} << id;
            minimum[id] = RangeOf(field).minimum;
            maximum[id] = RangeOf(field).maximum;
        }
        const PixelFormat& format = *spec.format;
        EXPECT_EQ(format.GetChannelMask(), mask);
        EXPECT_EQ(format.GetFloatChannelMask(), floatMask);
        const std::uint64_t* channels = format.GetChannels();
        std::size_t listed = 0;
        // Walks the mask upwards: the list must hold the set ids in ascending order and then
        // zeros. Mask 0xE expects 1, 2, 3 and 0 in the remaining places.
        for (std::uint64_t id = 1; id < kChannelCount; ++id)
            if ((mask >> id) & 1) {
                EXPECT_EQ(channels[listed++], id);
            }
        for (std::size_t i = listed; i < kChannelCount; ++i) EXPECT_EQ(channels[i], 0u) << i;
        for (std::size_t id = 0; id < kChannelCount; ++id) {
            EXPECT_EQ(format.GetMinValues()[id], minimum[id]) << id;
            EXPECT_EQ(format.GetMaxValues()[id], maximum[id]) << id;
        }
        // A second call must return the same address: the table is not rebuilt for each call.
        EXPECT_EQ(format.GetChannels(), channels);
    }
}

TEST(PixelStructsTest, FormatsOnOneStructShareTheirTables) {
    using UintFormat = PixelFormatCommon<0x0300000000000001Eu, FormatFlags::Integer, SimplePixelFormatBase<R8G8B8A8UintPixel>>;
    static constexpr UintFormat uintFormat{"R8G8B8A8_UINT", kConstantFormat};
    const PixelFormat& unorm = *PixelFormat::R8G8B8A8_UNORM;
    // These compare addresses, not contents: formats with a different code, name or flags must use
    // the one set of tables that belongs to their struct.
    EXPECT_EQ(uintFormat.GetChannels(), unorm.GetChannels());
    EXPECT_EQ(uintFormat.GetMinValues(), unorm.GetMinValues());
    EXPECT_EQ(uintFormat.GetMaxValues(), unorm.GetMaxValues());
    EXPECT_EQ(uintFormat.GetPixelType(), unorm.GetPixelType());
    EXPECT_TRUE(uintFormat.IsInteger());
}

// The bits [offset, offset + width) of a little-endian pixel.
std::uint64_t BitsAt(const std::uint8_t* pixel, unsigned offset, unsigned width) {
    // Bit n of a pixel is bit n % 8 of byte n / 8. Offset 10 and width 5 take bits 2 to 6 of byte
    // 1 and return them as bits 0 to 4. Going bit by bit needs no alignment and does not depend on
    // the machine's byte order.
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < width; ++i) bits |= std::uint64_t{(pixel[(offset + i) / 8] >> ((offset + i) % 8)) & 1u} << i;
    return bits;
}

// Replaces one field and keeps the pixel's other bits. Bits above width are masked off, so a
// caller can pass all ones for any field. For offset 6, width 5 and bits 10110, the first round
// puts the low two bits, 10, at the top of byte 0, and the second puts 101 in the low three bits
// of byte 1.
void PutBits(std::uint8_t* pixel, unsigned offset, unsigned width, std::uint64_t bits) {
    // Byte by byte: the part of the field in byte `at`, shifted into place.
    for (unsigned done = 0; done < width;) {
        const unsigned at = offset + done;
        const unsigned shift = at % 8;
        const unsigned count = std::min(8 - shift, width - done);
        const auto mask = static_cast<std::uint8_t>(((1u << count) - 1) << shift);
        const auto part = static_cast<std::uint8_t>(((bits >> done) << shift) & mask);
        pixel[at / 8] = static_cast<std::uint8_t>((pixel[at / 8] & ~mask) | part);
        done += count;
    }
}

bool InField(const FieldSpec& field, unsigned bit) { return bit >= field.offset && bit < field.offset + field.width; }

// A value whose stored form sets bits at both ends of its field, with that form.
struct SpreadValue {
    double value;
    std::uint64_t stored;
};

SpreadValue SpreadOf(const FieldSpec& field) {
    // A shift by the full 64 bits is undefined, so that width gets its own case.
    const std::uint64_t ones = field.width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << field.width) - 1;
    switch (field.kind) {
        case FieldKind::Uint:
        case FieldKind::WordUint: return {static_cast<double>(ones), ones};
        // -1 sets every bit in two's complement; for Uint64 the same pattern is expected, the
        // value wrapping round.
        case FieldKind::Sint:
        case FieldKind::Uint64:
        case FieldKind::Sint64: return {-1.0, ones};
        // Largest finite magnitude with the sign set: in 0xFBFF the exponent field is 30 and the
        // mantissa all ones. Single and Double follow the same idea.
        case FieldKind::Half: return {-65504.0, 0xFBFF};
        case FieldKind::Single: return {-3.4028234663852886e+38, 0xFF7FFFFF};
        case FieldKind::Double: return {-1.7976931348623157e+308, 0xFFEFFFFFFFFFFFFF};
        // 65535 is above the largest finite value of the field, 65024 at 11 bits and 64512 at 10,
        // and must store as that value rather than as infinity, 0x7C0 or 0x3E0.
        case FieldKind::SmallFloat: return {65535.0, field.width == 11 ? 0x7BFu : 0x3DFu};
        case FieldKind::XRBias: return {2.0, 1023};
        case FieldKind::SharedMantissa: return {1.0, 256};
        default: return {0.0, 0};
    }
}

// Encodes one value into a single pixel prefilled with background and returns a copy of the bytes,
// since the guarded buffer ends with the call. The guards show a write that strays past
// spec.bytes.
std::vector<std::uint8_t> Written(const StructSpec& spec, std::uint8_t background, const PixelValue& value) {
    Testing::GuardedBytes bytes(spec.bytes, background);
    const OutputPixelStreamPtr out = spec.format->CreatePlaneOutputStream(Testing::MakePlane(bytes.Range(), 1, 1, 0));
    EXPECT_TRUE(out->Write(value));
    EXPECT_TRUE(bytes.GuardsIntact());
    return std::vector<std::uint8_t>(bytes.Bytes(), bytes.Bytes() + spec.bytes);
}

TEST(PixelStructsTest, PackPutsEachChannelOnItsDocumentedBits) {
    for (const StructSpec& spec : AllPixelStructs()) {
        // A pair needs a partner pixel, and the plane of width 1 that Written makes has none.
        if (spec.isPair) continue;
        SCOPED_TRACE(spec.name);
        // Over zeros a bit cleared by mistake cannot be seen, and over ones a bit set by mistake
        // cannot, so both backgrounds are needed.
        for (const std::uint8_t background : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            const std::vector<std::uint8_t> base = Written(spec, background, PixelValue{});
            for (unsigned bit = 0; bit < 8 * spec.bytes; ++bit) {
                bool inAnyField = false;
                for (const FieldSpec& field : spec.fields) inAnyField = inAnyField || InField(field, bit);
                if (!inAnyField) {
                    // The background is 0x00 or 0xFF, so its lowest bit stands for every bit.
                    EXPECT_EQ(BitsAt(base.data(), bit, 1), background & 1u) << "bit " << bit << " kept";
                }
            }
            for (const FieldSpec& field : spec.fields) {
                if (field.channel == ChannelId::None) continue;
                PixelValue value;
                const SpreadValue spread = SpreadOf(field);
                value.values[static_cast<std::size_t>(field.channel)] = spread.value;
                const std::vector<std::uint8_t> packed = Written(spec, background, value);
                EXPECT_EQ(BitsAt(packed.data(), field.offset, field.width), spread.stored)
                    << "channel " << static_cast<int>(field.channel);
                // Only the channel's own field changes (the shared exponent with its mantissa).
                for (unsigned bit = 0; bit < 8 * spec.bytes; ++bit) {
                    const FieldSpec* exponent = nullptr;
                    for (const FieldSpec& f : spec.fields)
                        if (f.kind == FieldKind::SharedExponent) exponent = &f;
                    if (InField(field, bit) || (exponent != nullptr && InField(*exponent, bit))) continue;
                    EXPECT_EQ(BitsAt(packed.data(), bit, 1), BitsAt(base.data(), bit, 1)) << "bit " << bit;
                }
            }
        }
    }
}

// 2^32 + 5 fits the 64-bit intermediate (low bits 5) but not the 32-bit one,
// which turns it into -2^31 (low bits 0, or 0x80000000 in a 32-bit field).
TEST(PixelStructsTest, IntegerFieldsTruncateThroughTheirIntermediate) {
    for (const StructSpec& spec : AllPixelStructs()) {
        if (spec.isPair) continue;
        SCOPED_TRACE(spec.name);
        for (const FieldSpec& field : spec.fields) {
            if (field.kind != FieldKind::Uint && field.kind != FieldKind::WordUint && field.kind != FieldKind::Sint) continue;
            PixelValue value;
            value.values[static_cast<std::size_t>(field.channel)] = 4294967301.0;
            const std::vector<std::uint8_t> packed = Written(spec, 0x00, value);
            const std::uint64_t mask = (std::uint64_t{1} << field.width) - 1;
            // A field narrower than three bits keeps less than the 5: at width 2 a WordUint
            // expects 5 & 3 = 1. The other kinds go to 0 unless the field reaches bit 31.
            const std::uint64_t expected = field.kind == FieldKind::WordUint ? 5 & mask : 0x80000000u & mask;
            EXPECT_EQ(BitsAt(packed.data(), field.offset, field.width), expected)
                << "channel " << static_cast<int>(field.channel);
        }
    }
}

// The published integer rule written out: truncate toward zero; NaN and a
// truncation outside the intermediate's range give its minimum; keep the
// field's low bits.
std::uint64_t ReferenceIntegerBits(double value, FieldKind kind, unsigned width) {
    const double limit = kind == FieldKind::WordUint ? 0x1p63 : 0x1p31;
    // Truncating before the range test matters at the edges: 2147483647.9 becomes 2147483647 and
    // is in range, and -2147483648.9 becomes the minimum itself.
    double truncated = std::trunc(value);
    // The test is negated so that NaN, which fails both comparisons, takes the minimum as well.
    if (!(truncated >= -limit && truncated < limit)) truncated = -limit;
    // The cast goes through a signed integer because converting a negative double straight to
    // unsigned is undefined. -1.9 becomes -1 and leaves 0xFF in 8 bits. The mask needs a width
    // below 64.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(truncated)) & ((std::uint64_t{1} << width) - 1);
}

// The nearest single written out: past the largest single a value rounds to
// it up to halfway to 2^128, and to infinity from there on.
float ReferenceSingle(double value) {
    const double largest = std::numeric_limits<float>::max();
    // Casting a finite double beyond the float range is undefined, so only NaN and values within
    // the range go through the cast; the rest, infinities included, is decided by comparison.
    if (std::isnan(value) || std::fabs(value) <= largest) return static_cast<float>(value);
    // The largest single is 2^128 - 2^104, so half a step above it is 2^103. The exact halfway
    // point already goes to infinity.
    const float magnitude = std::fabs(value) >= largest + 0x1p103 ? std::numeric_limits<float>::infinity()
                                                                    : std::numeric_limits<float>::max();
    return std::signbit(value) ? -magnitude : magnitude;
}

// Field f of pixel i holds values[(i + 5 f) % count]: every channel of a
// pixel is set at once, so layouts that convert their channels together meet
// every value in every field.
double RotatedValue(const std::vector<double>& values, std::size_t pixel, std::size_t field) {
    // With 26 values, field 1 of pixel 24 gets entry (24 + 5) % 26 = 3. As the pixel runs over the
    // whole list, each field meets each entry once.
    return values[(pixel + 5 * field) % values.size()];
}

SharedByteRange WrittenRotated(const StructSpec& spec, const std::vector<double>& values) {
    const SharedByteRange bytes = SharedByteRange::Allocate(spec.bytes * values.size());
    const OutputPixelStreamPtr out = spec.format->CreatePlaneOutputStream(Testing::MakePlane(bytes, values.size(), 1, 0));
    for (std::size_t i = 0; i < values.size(); ++i) {
        PixelValue value;
        for (std::size_t f = 0; f < spec.fields.size(); ++f)
            value.values[static_cast<std::size_t>(spec.fields[f].channel)] = RotatedValue(values, i, f);
        value.x = static_cast<std::int64_t>(i);
        EXPECT_TRUE(out->Write(value));
    }
    return bytes;
}

// The 64-bit kinds stay out because ReferenceIntegerBits builds its mask with a shift that must be
// below 64.
bool IsIntegerKind(FieldKind kind) { return kind == FieldKind::Uint || kind == FieldKind::WordUint || kind == FieldKind::Sint; }

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PixelStructsTest, IntegerChannelsWrittenTogetherTruncateEachByTheRule) {
    const std::vector<double> values = {0.0,          -0.0,          1.9,           -1.9,          255.9,   256.0,  -129.0,
                                        65535.5,      65536.0,       -32769.0,      2147483647.9,  2147483648.0, -2147483648.9,
                                        -2147483649.0, 3e9,          -3e9,          4294967301.0,  1e19,    -1e19,  0x1p63,
                                        0x1p64,       -0x1p63,       1e-300,        kInfinity,     -kInfinity, kQuietNaN};
    for (const StructSpec& spec : AllPixelStructs()) {
        if (spec.isPair || !(spec.Has(FieldKind::Uint) || spec.Has(FieldKind::WordUint) || spec.Has(FieldKind::Sint))) continue;
        SCOPED_TRACE(spec.name);
        const SharedByteRange bytes = WrittenRotated(spec, values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t f = 0; f < spec.fields.size(); ++f) {
                const FieldSpec& field = spec.fields[f];
                if (!IsIntegerKind(field.kind)) continue;
                const double value = RotatedValue(values, i, f);
                EXPECT_EQ(BitsAt(bytes.begin() + i * spec.bytes, field.offset, field.width),
                          ReferenceIntegerBits(value, field.kind, field.width))
                    << "channel " << static_cast<int>(field.channel) << " value " << value;
            }
        }
    }
}

TEST(PixelStructsTest, SingleChannelsWrittenTogetherRoundEachToTheNearestSingle) {
    const double largest = std::numeric_limits<float>::max();
    // Ties go to the even neighbour: 1 + 2^-24 lies halfway and gives 1, and 1 + 2^-23 + 2^-24
    // gives 1 + 2^-22. At the small end 1e-46 is under half the smallest single and gives 0, while
    // 1.5 times 2^-149 gives 2^-148.
    const std::vector<double> values = {0.1,       -0.0,         1.0 + 0x1p-24,   1.0 + 0x1p-23 + 0x1p-24, largest + 0x1p102,
                                        largest + 0x1p103, -(largest + 0x1p103), -(largest + 0x1p102), 1e39, -1e39,
                                        1e-46,     0x1p-149 * 1.5, 3e9,       1e300,     kInfinity,  -kInfinity, kQuietNaN};
    for (const StructSpec& spec : AllPixelStructs()) {
        if (!spec.Has(FieldKind::Single)) continue;
        SCOPED_TRACE(spec.name);
        const SharedByteRange bytes = WrittenRotated(spec, values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t f = 0; f < spec.fields.size(); ++f) {
                const FieldSpec& field = spec.fields[f];
                if (field.kind != FieldKind::Single) continue;
                const double value = RotatedValue(values, i, f);
                const auto stored = static_cast<std::uint32_t>(BitsAt(bytes.begin() + i * spec.bytes, field.offset, 32));
                if (std::isnan(value)) {
                    EXPECT_TRUE(std::isnan(std::bit_cast<float>(stored))) << "channel " << static_cast<int>(field.channel);
                } else {
                    // Comparing bits instead of floats keeps -0.0 and 0.0 apart.
                    EXPECT_EQ(stored, std::bit_cast<std::uint32_t>(ReferenceSingle(value)))
                        << "channel " << static_cast<int>(field.channel) << " value " << value;
                }
            }
        }
    }
}

bool IsNaNCode(FieldKind kind, unsigned width, std::uint64_t code) {
    switch (kind) {
        // With the sign masked off, a code above the infinity pattern has a full exponent and a
        // nonzero mantissa, which is NaN.
        case FieldKind::Half: return (code & 0x7FFF) > 0x7C00;
        case FieldKind::Single: return (code & 0x7FFFFFFF) > 0x7F800000;
        case FieldKind::Double: return (code & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000;
        // The small floats have no sign bit. Shifting by 15 - width lines their exponent up with
        // that of a half: at 11 bits infinity 0x7C0 becomes 0x7C00, and 0x7C1 becomes 0x7C10, a
        // NaN.
        case FieldKind::SmallFloat: return (code << (15 - width)) > 0x7C00;
        default: return false;
    }
}

// The stored values a field round-trips: all of them up to 12 bits, else the
// edges and a fixed pseudo-random sample (every half pattern has a test of
// its own).
std::vector<std::uint64_t> CodesOf(const FieldSpec& field) {
    std::vector<std::uint64_t> codes;
    const std::uint64_t ones = field.width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << field.width) - 1;
    if (field.width <= 12) {
        for (std::uint64_t c = 0; c <= ones; ++c) codes.push_back(c);
        return codes;
    }
    const std::uint64_t top = std::uint64_t{1} << (field.width - 1);
    // Seeded from the field's place and width, so a field gets the same sample in every run.
    std::mt19937_64 random(field.width * 131 + field.offset);
    if (field.kind == FieldKind::Uint64 || field.kind == FieldKind::Sint64) {
        // Values a double holds exactly.
        codes = {0, 1, (std::uint64_t{1} << 53) - 1, std::uint64_t{1} << 53, top, 0xFFFFFFFFFFFFF800u};
        if (field.kind == FieldKind::Sint64) codes.insert(codes.end(), {ones, ~std::uint64_t{0} << 53});
        for (int i = 0; i < 256; ++i) {
            // Dropping 11 bits leaves 53, the precision of a double, so the value passes through
            // it exactly.
            const std::uint64_t magnitude = random() >> 11;
            codes.push_back(field.kind == FieldKind::Sint64 && (i & 1) ? ~magnitude + 1 : magnitude);
        }
        return codes;
    }
    codes = {0, 1, 2, ones, ones - 1, top, top - 1, top + 1};
    // Both infinities, a quiet NaN, the smallest subnormal and -0.0.
    if (field.kind == FieldKind::Single) codes.insert(codes.end(), {0x7F800000, 0xFF800000, 0x7FC00000, 0x00000001, 0x80000000});
    if (field.kind == FieldKind::Double)
        codes.insert(codes.end(), {0x7FF0000000000000, 0xFFF0000000000001, 0x0000000000000001, 0x8000000000000000});
    for (int i = 0; i < 1024; ++i) codes.push_back(random() & ones);
    return codes;
}

TEST(PixelStructsTest, EveryChannelRoundTripsItsStoredValues) {
    std::minstd_rand random(7);
    for (const StructSpec& spec : AllPixelStructs()) {
        // A value with a shared exponent can have several encodings (mantissa 2 at one exponent
        // equals mantissa 1 at the next), so writing back need not give the same bytes.
        if (spec.isPair || spec.Has(FieldKind::SharedMantissa)) continue;
        SCOPED_TRACE(spec.name);
        for (const FieldSpec& field : spec.fields) {
            const std::vector<std::uint64_t> codes = CodesOf(field);
            // One pixel per code over random bytes; the other fields hold 0.
            std::vector<std::uint8_t> source(codes.size() * spec.bytes);
            for (std::uint8_t& b : source) b = static_cast<std::uint8_t>(random());
            for (std::size_t i = 0; i < codes.size(); ++i) {
                std::uint8_t* pixel = source.data() + i * spec.bytes;
                // Clearing all fields, the tested one too, has to come before the code is put in.
                // The random bytes then survive only in bits that no field covers.
                for (const FieldSpec& other : spec.fields) PutBits(pixel, other.offset, other.width, 0);
                PutBits(pixel, field.offset, field.width, codes[i]);
            }
            std::vector<std::uint8_t> copy = source;
            for (const FieldSpec& f : spec.fields) {
                // The destination keeps the same bits outside the fields but starts with ones
                // inside them, so a field left unwritten, or a spare bit that changes, shows in
                // the comparison.
                for (std::size_t i = 0; i < codes.size(); ++i) PutBits(copy.data() + i * spec.bytes, f.offset, f.width, ~std::uint64_t{0});
            }
            const PlaneDesc in = Testing::MakePlane(Testing::ExactBytes(source), codes.size(), 1, 0);
            const PlaneDesc out = Testing::MakePlane(Testing::ExactBytes(copy), codes.size(), 1, 0);
            const InputPixelStreamPtr reader = spec.format->CreatePlaneInputStream(in);
            const OutputPixelStreamPtr writer = spec.format->CreatePlaneOutputStream(out);
            std::vector<std::size_t> nans;
            for (std::size_t i = 0; i < codes.size(); ++i) {
                const PixelValue* value = reader->Read();
                writer->Write(*value);
                if (std::isnan(value->values[static_cast<std::size_t>(field.channel)])) nans.push_back(i);
            }
            for (const std::size_t i : nans) {
                EXPECT_TRUE(IsNaNCode(field.kind, field.width, codes[i])) << "code 0x" << std::hex << codes[i];
                // Points into the output plane itself, so restoring the code below changes what
                // memcmp sees; the loop over the NaNs must therefore run before the comparison.
                std::uint8_t* written = out.data.begin() + i * spec.bytes;
                EXPECT_TRUE(IsNaNCode(field.kind, field.width, BitsAt(written, field.offset, field.width)));
                // A NaN may come back quieted; the rest of its pixel must not change.
                PutBits(written, field.offset, field.width, codes[i]);
            }
            for (std::size_t i = 0; i < codes.size(); ++i) {
                ASSERT_EQ(std::memcmp(out.data.begin() + i * spec.bytes, in.data.begin() + i * spec.bytes, spec.bytes), 0)
                    << "channel " << static_cast<int>(field.channel) << " code 0x" << std::hex << codes[i];
            }
        }
    }
}

}  // namespace
}  // namespace Tolk
