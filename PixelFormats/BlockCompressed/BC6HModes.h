#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

// The published BC6H mode table and bit layouts. Each layout is written as
// the published block description, fields in rising block-bit order from
// bit 0: v[a:b] sends the next |a - b| + 1 block bits to bits b, then toward a,
// of v (so R0[9:0] fills bits 0 to 9 and R0[10:15] fills bit 15 down to 10);
// v[a] sends one bit to bit a. M is the mode number, PB the shape number, R0
// to B3 the red, green and blue components of endpoints 0 to 3. The
// descriptions are parsed and checked at compile time.
namespace Tolk::bc6h {

struct ModeLayout {
    std::uint8_t value;  // bits 0-1, or 0-4 when those read 2 or 3
    std::uint8_t modeBits;
    bool transformed;  // endpoints after e0 are stored as deltas from it
    std::uint8_t precision;
    std::array<std::uint8_t, 3> deltaBits;  // red, green, blue; the precision when not transformed
    std::string_view description;
};

// Published modes 1 to 14; 1 to 10 have two regions, 11 to 14 one.
inline constexpr std::array<ModeLayout, 14> kModes = {{
    {0, 2, true, 10, {5, 5, 5},
     "M[1:0] G2[4] B2[4] B3[4] R0[9:0] G0[9:0] B0[9:0] R1[4:0] G3[4] G2[3:0] G1[4:0] B3[0] G3[3:0] B1[4:0] B3[1] "
     "B2[3:0] R2[4:0] B3[2] R3[4:0] B3[3] PB[4:0]"},
    {1, 2, true, 7, {6, 6, 6},
     "M[1:0] G2[5] G3[4] G3[5] R0[6:0] B3[0] B3[1] B2[4] G0[6:0] B2[5] B3[2] G2[4] B0[6:0] B3[3] B3[5] B3[4] "
     "R1[5:0] G2[3:0] G1[5:0] G3[3:0] B1[5:0] B2[3:0] R2[5:0] R3[5:0] PB[4:0]"},
    {2, 5, true, 11, {5, 4, 4},
     "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[4:0] R0[10] G2[3:0] G1[3:0] G0[10] B3[0] G3[3:0] B1[3:0] B0[10] B3[1] "
     "B2[3:0] R2[4:0] B3[2] R3[4:0] B3[3] PB[4:0]"},
    {6, 5, true, 11, {4, 5, 4},
     "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[3:0] R0[10] G3[4] G2[3:0] G1[4:0] G0[10] G3[3:0] B1[3:0] B0[10] B3[1] "
     "B2[3:0] R2[3:0] B3[0] B3[2] R3[3:0] G2[4] B3[3] PB[4:0]"},
    {10, 5, true, 11, {4, 4, 5},
     "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[3:0] R0[10] B2[4] G2[3:0] G1[3:0] G0[10] B3[0] G3[3:0] B1[4:0] B0[10] "
     "B2[3:0] R2[3:0] B3[1] B3[2] R3[3:0] B3[4] B3[3] PB[4:0]"},
    {14, 5, true, 9, {5, 5, 5},
     "M[4:0] R0[8:0] B2[4] G0[8:0] G2[4] B0[8:0] B3[4] R1[4:0] G3[4] G2[3:0] G1[4:0] B3[0] G3[3:0] B1[4:0] B3[1] "
     "B2[3:0] R2[4:0] B3[2] R3[4:0] B3[3] PB[4:0]"},
    {18, 5, true, 8, {6, 5, 5},
     "M[4:0] R0[7:0] G3[4] B2[4] G0[7:0] B3[2] G2[4] B0[7:0] B3[3] B3[4] R1[5:0] G2[3:0] G1[4:0] B3[0] G3[3:0] "
     "B1[4:0] B3[1] B2[3:0] R2[5:0] R3[5:0] PB[4:0]"},
    {22, 5, true, 8, {5, 6, 5},
     "M[4:0] R0[7:0] B3[0] B2[4] G0[7:0] G2[5] G2[4] B0[7:0] G3[5] B3[4] R1[4:0] G3[4] G2[3:0] G1[5:0] G3[3:0] "
     "B1[4:0] B3[1] B2[3:0] R2[4:0] B3[2] R3[4:0] B3[3] PB[4:0]"},
    {26, 5, true, 8, {5, 5, 6},
     "M[4:0] R0[7:0] B3[1] B2[4] G0[7:0] B2[5] G2[4] B0[7:0] B3[5] B3[4] R1[4:0] G3[4] G2[3:0] G1[4:0] B3[0] "
     "G3[3:0] B1[5:0] B2[3:0] R2[4:0] B3[2] R3[4:0] B3[3] PB[4:0]"},
    {30, 5, false, 6, {6, 6, 6},
     "M[4:0] R0[5:0] G3[4] B3[0] B3[1] B2[4] G0[5:0] G2[5] B2[5] B3[2] G2[4] B0[5:0] G3[5] B3[3] B3[5] B3[4] "
     "R1[5:0] G2[3:0] G1[5:0] G3[3:0] B1[5:0] B2[3:0] R2[5:0] R3[5:0] PB[4:0]"},
    {3, 5, false, 10, {10, 10, 10}, "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[9:0] G1[9:0] B1[9:0]"},
    {7, 5, true, 11, {9, 9, 9}, "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[8:0] R0[10] G1[8:0] G0[10] B1[8:0] B0[10]"},
    {11, 5, true, 12, {8, 8, 8},
     "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[7:0] R0[10:11] G1[7:0] G0[10:11] B1[7:0] B0[10:11]"},
    {15, 5, true, 16, {4, 4, 4},
     "M[4:0] R0[9:0] G0[9:0] B0[9:0] R1[3:0] R0[10:15] G1[3:0] G0[10:15] B1[3:0] B0[10:15]"},
}};

// Where a run of block bits lands: an endpoint component, channel by channel
// (red of endpoints 0 to 3, then green, then blue), the shape or the mode.
constexpr std::uint8_t ComponentTarget(unsigned endpoint, unsigned channel) noexcept {
    return static_cast<std::uint8_t>(4 * channel + endpoint);
}
inline constexpr std::uint8_t kShapeTarget = 12;
inline constexpr std::uint8_t kModeTarget = 13;
inline constexpr std::size_t kTargets = 14;

// One run of consecutive block bits: `width` bits from `blockBit` on land,
// lowest first, at bits `lowBit` and up of the target. A description that
// stores bits in reverse order yields one field per bit.
struct Field {
    std::uint8_t target;
    std::uint8_t blockBit;
    std::uint8_t lowBit;
    std::uint8_t width;
};

struct FieldList {
    std::array<Field, 32> fields{};
    std::size_t count = 0;
    std::size_t endBit = 0;  // where the index bits start
    bool wellFormed = true;
};

namespace detail {

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr unsigned ReadNumber(std::string_view text, std::size_t& at) noexcept {
    unsigned n = 0;
    while (at < text.size() && IsDigit(text[at])) n = n * 10 + static_cast<unsigned>(text[at++] - '0');
    return n;
}

constexpr int TargetOf(char channel, char endpoint) noexcept {
    const int e = endpoint - '0';
    if (e < 0 || e > 3) return -1;
    switch (channel) {
        case 'R': return ComponentTarget(e, 0);
        case 'G': return ComponentTarget(e, 1);
        case 'B': return ComponentTarget(e, 2);
        default: return -1;
    }
}

// v[a:b] or v[a] (b = a).
struct Token {
    int target = -1;
    unsigned a = 0;
    unsigned b = 0;
};

// One token such as "G2[4]", "R0[9:0]", "B0[10:15]", "M[4:0]" or "PB[4:0]".
constexpr bool ParseToken(std::string_view text, Token& token) noexcept {
    const std::size_t open = text.find('[');
    if (open == std::string_view::npos || text.back() != ']') return false;
    const std::string_view name = text.substr(0, open);
    if (name == "M") token.target = kModeTarget;
    else if (name == "PB") token.target = kShapeTarget;
    else if (name.size() == 2) token.target = TargetOf(name[0], name[1]);
    if (token.target < 0) return false;
    std::size_t at = open + 1;
    if (!IsDigit(text[at])) return false;
    token.a = token.b = ReadNumber(text, at);
    if (text[at] == ':') {
        if (!IsDigit(text[++at])) return false;
        token.b = ReadNumber(text, at);
    }
    return at == text.size() - 1;
}

constexpr bool Append(FieldList& list, int target, unsigned lowBit, unsigned width) noexcept {
    if (list.count == list.fields.size()) return false;
    list.fields[list.count++] = {static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(list.endBit),
                                 static_cast<std::uint8_t>(lowBit), static_cast<std::uint8_t>(width)};
    list.endBit += width;
    return true;
}

// The block bits go to bits b, then toward a.
constexpr bool AppendToken(FieldList& list, const Token& token) noexcept {
    if (token.a >= token.b) return Append(list, token.target, token.b, token.a - token.b + 1);
    for (unsigned bit = token.b + 1; bit-- > token.a;)
        if (!Append(list, token.target, bit, 1)) return false;
    return true;
}

}  // namespace detail

constexpr FieldList ParseDescription(std::string_view description) noexcept {
    FieldList list;
    std::size_t at = 0;
    while (at < description.size()) {
        const std::size_t end = description.find(' ', at);
        const std::string_view text = description.substr(at, end == std::string_view::npos ? end : end - at);
        detail::Token token;
        if (!detail::ParseToken(text, token) || !detail::AppendToken(list, token)) {
            list.wellFormed = false;
            return list;
        }
        at = end == std::string_view::npos ? description.size() : end + 1;
    }
    return list;
}

template <std::size_t Mode>
inline constexpr FieldList kFields = ParseDescription(kModes[Mode].description);

constexpr bool IsTwoRegion(const ModeLayout& mode) noexcept { return mode.value % 4 != 3; }

constexpr unsigned IndexBitCount(const ModeLayout& mode) noexcept { return IsTwoRegion(mode) ? 46 : 63; }

namespace detail {

// Bits of each target that the fields fill; a bit filled twice fails.
constexpr bool CoverTargets(const FieldList& list, std::array<std::uint32_t, kTargets>& covered) noexcept {
    for (std::size_t i = 0; i < list.count; ++i) {
        const Field& f = list.fields[i];
        const std::uint32_t bits = ((std::uint32_t{1} << f.width) - 1) << f.lowBit;
        if (covered[f.target] & bits) return false;
        covered[f.target] |= bits;
    }
    return true;
}

constexpr std::uint32_t LowBits(unsigned n) noexcept { return (std::uint32_t{1} << n) - 1; }

// Values 0 and 1 take two bits; the others five, whose low two read 2 or 3.
constexpr bool ModeBitsFit(const ModeLayout& mode) noexcept {
    return mode.value < 2 ? mode.modeBits == 2 : mode.modeBits == 5 && mode.value < 32 && mode.value % 4 >= 2;
}

// Every field fits its target: e0 has the precision, the other endpoints
// their delta bits, the shape 5 bits in two-region modes, the mode its bits;
// fields and indices fill 128 bits.
constexpr bool LayoutIsWellFormed(const ModeLayout& mode, const FieldList& list) noexcept {
    std::array<std::uint32_t, kTargets> covered{};
    if (!list.wellFormed || !CoverTargets(list, covered)) return false;
    const unsigned endpoints = IsTwoRegion(mode) ? 4 : 2;
    for (unsigned c = 0; c < 3; ++c) {
        if (covered[ComponentTarget(0, c)] != LowBits(mode.precision)) return false;
        if (!mode.transformed && mode.deltaBits[c] != mode.precision) return false;
        for (unsigned e = 1; e < 4; ++e)
            if (covered[ComponentTarget(e, c)] != (e < endpoints ? LowBits(mode.deltaBits[c]) : 0)) return false;
    }
    return covered[kShapeTarget] == (IsTwoRegion(mode) ? LowBits(5) : 0) &&
           covered[kModeTarget] == LowBits(mode.modeBits) && ModeBitsFit(mode) &&
           list.endBit + IndexBitCount(mode) == 128;
}

template <std::size_t... M>
constexpr bool EveryLayoutIsWellFormed(std::index_sequence<M...>) noexcept {
    return (LayoutIsWellFormed(kModes[M], kFields<M>) && ...);
}

}  // namespace detail

static_assert(detail::EveryLayoutIsWellFormed(std::make_index_sequence<kModes.size()>{}),
              "each layout fills its endpoints, shape and mode bits exactly once and 128 bits in all");

}  // namespace Tolk::bc6h
