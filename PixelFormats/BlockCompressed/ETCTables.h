#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The published ETC1, ETC2 and EAC tables, as the standard prints them, and the
// pixel-index ordered rows the decoders look up.
namespace Tolk {

namespace etc_published {

// Intensity modifier sets by table codeword, columns in the printed order -b -a +a +b.
inline constexpr std::array<std::array<std::int16_t, 4>, 8> kIntensityModifiers = {{
    {-8, -2, 2, 8},
    {-17, -5, 5, 17},
    {-29, -9, 9, 29},
    {-42, -13, 13, 42},
    {-60, -18, 18, 60},
    {-80, -24, 24, 80},
    {-106, -33, 33, 106},
    {-183, -47, 47, 183},
}};

// Column of kIntensityModifiers that pixel index (msb * 2 + lsb) selects.
inline constexpr std::array<std::size_t, 4> kPixelIndexColumn = {2, 3, 1, 0};

// Punch-through modifier sets when the opaque bit is 0, columns -b 0 0 +b.
inline constexpr std::array<std::array<std::int16_t, 4>, 8> kTransparentModifiers = {{
    {-8, 0, 0, 8},
    {-17, 0, 0, 17},
    {-29, 0, 0, 29},
    {-42, 0, 0, 42},
    {-60, 0, 0, 60},
    {-80, 0, 0, 80},
    {-106, 0, 0, 106},
    {-183, 0, 0, 183},
}};

// Column of kTransparentModifiers by pixel index; indices 0 and 2 (the
// transparent one) modify nothing, which column 1 holds.
inline constexpr std::array<std::size_t, 4> kTransparentPixelIndexColumn = {1, 3, 1, 0};

}  // namespace etc_published

namespace detail {

constexpr std::array<std::array<std::int16_t, 4>, 16> MakeETCModifierRows() noexcept {
    std::array<std::array<std::int16_t, 4>, 16> rows{};
    for (std::size_t codeword = 0; codeword < 8; ++codeword) {
        for (std::size_t index = 0; index < 4; ++index) {
            rows[codeword][index] =
                etc_published::kIntensityModifiers[codeword][etc_published::kPixelIndexColumn[index]];
            rows[codeword + 8][index] =
                etc_published::kTransparentModifiers[codeword][etc_published::kTransparentPixelIndexColumn[index]];
        }
    }
    return rows;
}

}  // namespace detail

// Row c (codeword c) holds the modifier of pixel index i at entry i: (a, b, -a, -b).
// Row c + 8 is the punch-through row of codeword c with the opaque bit 0: (0, b, 0, -b).
inline constexpr std::array<std::array<std::int16_t, 4>, 16> kETCModifierRows = detail::MakeETCModifierRows();

// The T- and H-mode distances by distance index.
inline constexpr std::array<std::uint16_t, 8> kETC2Distances = {3, 6, 11, 16, 23, 32, 41, 64};

// The EAC modifier sets by table index (block bits 51..48), entry k for the 3-bit pixel index k.
inline constexpr std::array<std::array<std::int16_t, 8>, 16> kEACModifiers = {{
    {-3, -6, -9, -15, 2, 5, 8, 14},
    {-3, -7, -10, -13, 2, 6, 9, 12},
    {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11},
    {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10},
    {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},
    {-2, -4, -8, -10, 1, 3, 7, 9},
    {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},
    {-1, -2, -3, -10, 0, 1, 2, 9},
    {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
}};

namespace detail {

// Every opaque row is (a, b, -a, -b) with 0 < a < b, and its punch-through row keeps b alone.
constexpr bool ETCModifierRowsAreSymmetric() noexcept {
    for (std::size_t c = 0; c < 8; ++c) {
        const auto& opaque = kETCModifierRows[c];
        const auto& transparent = kETCModifierRows[c + 8];
        if (!(0 < opaque[0] && opaque[0] < opaque[1] && opaque[2] == -opaque[0] && opaque[3] == -opaque[1]))
            return false;
        if (transparent[0] != 0 || transparent[1] != opaque[1] || transparent[2] != 0 || transparent[3] != -opaque[1])
            return false;
    }
    return true;
}

// Indices 0-3 of an EAC row are negative and grow in magnitude, 4-7 are not negative and grow.
constexpr bool EACModifierRowsAreOrdered() noexcept {
    for (const auto& row : kEACModifiers) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (row[k] >= 0 || row[k + 4] < 0) return false;
            if (k > 0 && (row[k] >= row[k - 1] || row[k + 4] <= row[k + 3])) return false;
        }
    }
    return true;
}

}  // namespace detail

static_assert(detail::ETCModifierRowsAreSymmetric());
static_assert(detail::EACModifierRowsAreOrdered());

}  // namespace Tolk
