/*
 * Paints procedural pictures into the bytes of a texture. PictureContents walks each subresource
 * of the placed-footprint layout, samples a Picture function at texel centres in normalised
 * coordinates, and hands the colours to WriteTexel or, for BC1, to EncodeBC1 in groups of sixteen.
 * The pictures depend only on their arguments, so each mip shows the same image at its own size,
 * and the scene's colour and depth pictures share one triangle test so that their outlines agree.
 */
#include "SampleContents.h"

#include "brevane/standin/Footprints.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace brevane::standin {
namespace {

float Clamped(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Clamping first keeps the result within 0 to levels, so packed fields cannot spill into their
// neighbours. Halves round up: 0.5 with 255 levels gives 127.5, stored as 128.
std::uint32_t Quantised(float value, std::uint32_t levels) {
    return static_cast<std::uint32_t>(std::lround(Clamped(value) * static_cast<float>(levels)));
}

// The nearest half-precision value; tiny values become zero and huge ones
// infinity, which the sample's pictures never reach.
std::uint16_t Half(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    // Moves the exponent from the float bias of 127 to the half bias of 15; 1.0 gives 15 and ends
    // as 0x3C00.
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127 + 15;
    if (exponent <= 0) return sign;
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Rounds on the highest dropped mantissa bit. The addition lets a carry out of a full mantissa
    // raise the exponent, so a value just below 2 becomes 0x4000.
    const std::uint32_t half = (static_cast<std::uint32_t>(exponent) << 10 | mantissa >> 13) + ((mantissa >> 12) & 1u);
    return static_cast<std::uint16_t>(sign | half);
}

template <class T>
void Store(std::uint8_t* at, const T& value) {
    // Copying bytes avoids any alignment demand on the destination.
    std::memcpy(at, &value, sizeof value);
}

void WriteTexel(DXGI_FORMAT format, const Colour& colour, std::uint8_t* at) {
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
            for (const float channel : {colour.red, colour.green, colour.blue, colour.alpha})
                *at++ = static_cast<std::uint8_t>(Quantised(channel, 255));
            break;
        case DXGI_FORMAT_R16G16B16A16_FLOAT:
            Store(at, std::array<std::uint16_t, 4>{Half(colour.red), Half(colour.green), Half(colour.blue),
                                                  Half(colour.alpha)});
            break;
        case DXGI_FORMAT_D32_FLOAT: Store(at, colour.red); break;
        default: break;
    }
}

std::uint16_t To565(const Colour& colour) {
    return static_cast<std::uint16_t>(Quantised(colour.red, 31) << 11 | Quantised(colour.green, 63) << 5 |
                                      Quantised(colour.blue, 31));
}

Colour From565(std::uint16_t packed) {
    return {static_cast<float>(packed >> 11) / 31.0f, static_cast<float>((packed >> 5) & 63u) / 63.0f,
            static_cast<float>(packed & 31u) / 31.0f, 1.0f};
}

float Luminance(const Colour& c) { return 0.299f * c.red + 0.587f * c.green + 0.114f * c.blue; }

float Distance(const Colour& a, const Colour& b) {
    const float red = a.red - b.red;
    const float green = a.green - b.green;
    const float blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t, 1.0f};
}

// A four-colour BC1 block between the brightest and the darkest texel.
void EncodeBC1(const std::array<Colour, 16>& texels, std::uint8_t* block) {
    // Both results are iterators into texels, with luminance deciding the order.
    const auto [darkest, brightest] = std::minmax_element(
        texels.begin(), texels.end(), [](const Colour& a, const Colour& b) { return Luminance(a) < Luminance(b); });
    std::uint16_t first = To565(*brightest);
    std::uint16_t second = To565(*darkest);
    // BC1 reads a block as four-colour only when the first endpoint is numerically greater, and
    // luminance does not ensure that: pure green is brighter than pure red but packs to 0x07E0
    // against 0xF800, so the two swap.
    if (first < second) std::swap(first, second);
    std::uint32_t indices = 0;
    // Equal endpoints would select the three-colour mode, where index 3 is black; leaving all
    // indices 0 gives every texel the first endpoint.
    if (first != second) {
        // The palette uses the endpoints after packing, so texels are matched to colours a decoder
        // can really produce.
        const Colour from = From565(first);
        const Colour to = From565(second);
        const std::array<Colour, 4> palette{from, to, Mix(from, to, 1.0f / 3.0f), Mix(from, to, 2.0f / 3.0f)};
        for (std::size_t i = 0; i < texels.size(); ++i) {
            std::uint32_t best = 0;
            for (std::uint32_t p = 1; p < palette.size(); ++p)
                if (Distance(texels[i], palette[p]) < Distance(texels[i], palette[best])) best = p;
            // Two bits per texel, row by row from the lowest bits: texel 5, at x 1 and y 1, takes
            // bits 10 and 11.
            indices |= best << (2 * i);
        }
    }
    Store(block, first);
    Store(block + 2, second);
    Store(block + 4, indices);
}

// Sampling at the centre keeps coordinates strictly between 0 and 1; texel 0 of 4 gives 0.125.
float Centre(std::uint32_t texel, std::uint32_t extent) {
    return (static_cast<float>(texel) + 0.5f) / static_cast<float>(extent);
}

// The tip is at v = 0.1 and the sides widen to u from 0.1 to 0.9 near v = 0.9.
bool InTriangle(float u, float v) { return v > 0.1f && v < 0.9f && std::fabs(u - 0.5f) < (v - 0.1f) * 0.5f; }

}  // namespace

std::vector<std::uint8_t> PictureContents(const D3D12_RESOURCE_DESC& desc, Picture picture) {
    std::uint64_t total = 0;
    const std::vector<SubresourceLayout> layouts = PlacedFootprints(desc, &total);
    std::vector<std::uint8_t> bytes(total);
    const TexelBlock block = TexelBlockOf(desc.Format);
    // At least 1, because the slice is found by dividing by it.
    const std::uint32_t mips = std::max<std::uint32_t>(desc.MipLevels, 1);
    for (std::size_t s = 0; s < layouts.size(); ++s) {
        // Mips vary fastest in subresource order: with 3 mips, subresource 4 is mip 1 of slice 1.
        const auto slice = static_cast<std::uint32_t>(s / mips);
        const D3D12_SUBRESOURCE_FOOTPRINT& footprint = layouts[s].placed.Footprint;
        const std::uint64_t columns = layouts[s].rowBytes / block.bytes;
        for (std::uint32_t row = 0; row < layouts[s].rows; ++row) {
            for (std::uint32_t column = 0; column < columns; ++column) {
                // Rows advance by RowPitch rather than rowBytes, so any padding after a row keeps
                // its zeros.
                std::uint8_t* const at = bytes.data() + layouts[s].placed.Offset +
                                         std::uint64_t{row} * footprint.RowPitch + column * block.bytes;
                if (block.extent == 1) {
                    WriteTexel(desc.Format,
                               picture(Centre(column, footprint.Width), Centre(row, footprint.Height), slice), at);
                    continue;
                }
                std::array<Colour, 16> texels;
                for (std::uint32_t i = 0; i < texels.size(); ++i) {
                    // A block reaching past the edge repeats the last texel: at width 2, x runs 0,
                    // 1, 1, 1.
                    const std::uint32_t x = std::min(column * 4 + i % 4, footprint.Width - 1);
                    const std::uint32_t y = std::min(row * 4 + i / 4, footprint.Height - 1);
                    texels[i] = picture(Centre(x, footprint.Width), Centre(y, footprint.Height), slice);
                }
                if (desc.Format == DXGI_FORMAT_BC1_UNORM) EncodeBC1(texels, at);
            }
        }
    }
    return bytes;
}

Colour ClearedTarget(float, float, std::uint32_t) { return {0.1f, 0.1f, 0.15f, 1.0f}; }

Colour SceneImage(float u, float v, std::uint32_t) {
    if (InTriangle(u, v)) return {1.0f, 0.35f + 0.4f * u, 0.1f, 1.0f};
    return Mix({0.25f, 0.45f, 0.85f, 1.0f}, {0.85f, 0.9f, 1.0f, 1.0f}, v);
}

Colour FarDepth(float, float, std::uint32_t) { return {1.0f, 0.0f, 0.0f, 1.0f}; }

Colour SceneDepth(float u, float v, std::uint32_t) {
    return {InTriangle(u, v) ? 0.25f + 0.5f * v : 1.0f, 0.0f, 0.0f, 1.0f};
}

// Values above 1 survive only in the float format, since the 8-bit path clamps them.
Colour HdrImage(float u, float v, std::uint32_t) { return {4.0f * u, 2.0f * v, 0.5f, 1.0f}; }

Colour Tiles(float u, float v, std::uint32_t) {
    const bool dark = (static_cast<int>(u * 8.0f) + static_cast<int>(v * 8.0f)) % 2 == 0;
    return dark ? Colour{0.8f, 0.35f, 0.2f, 1.0f} : Colour{0.95f, 0.9f, 0.75f, 1.0f};
}

// Every slice other than 0 gets the rings. Stripes run diagonally, as u + v is constant along
// each; a radius of 0.25 gives ring 3, which is odd and so black.
Colour Patterns(float u, float v, std::uint32_t slice) {
    if (slice == 0)
        return static_cast<int>((u + v) * 8.0f) % 2 == 0 ? Colour{0.9f, 0.1f, 0.1f, 1.0f} : Colour{1.0f, 1.0f, 1.0f, 1.0f};
    const float radius = std::hypot(u - 0.5f, v - 0.5f);
    return static_cast<int>(radius * 12.0f) % 2 == 0 ? Colour{0.1f, 0.8f, 0.2f, 1.0f} : Colour{0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace brevane::standin
