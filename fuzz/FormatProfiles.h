#pragma once

#include "PixelFormats/Core/PixelFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Fuzz {

// What a registered format is, as learned through its interface alone, so
// that formats registered later are driven without a change here.
struct FormatProfile {
    enum class Kind {
        Pixels,  // one plane of uncompressed pixels, writable
        Blocks,  // one plane of read-only blocks
        Other,   // several planes, or a geometry the models do not cover
    };
    struct Offset {
        std::uint32_t dx;
        std::uint32_t dy;
    };
    // The bits a fill writes into one element and their values.
    struct Tile {
        std::vector<std::uint8_t> written;
        std::vector<std::uint8_t> bytes;
    };

    const Tolk::PixelFormat* format = nullptr;
    Kind kind = Kind::Other;
    std::uint64_t elementBytes = 0;  // bytes of a pixel, or of a stored block
    std::uint32_t blockWidth = 1;
    std::uint32_t blockHeight = 1;
    // Where texel t of a block lies; blocks only.
    std::vector<Offset> texelOrder;
    // Whether the value of a pixel comes from its element's bytes alone and
    // writes and fills touch nothing else; pixels only.
    bool elementLocal = false;
    // The test-pattern fill of an element: by (x & 1) + 2 (y & 1) for pixels,
    // entry 0 for blocks.
    std::array<Tile, 4> fill;

    std::uint64_t ChannelMask() const { return format->GetChannelMask(); }
    std::uint64_t FloatMask() const { return format->GetFloatChannelMask(); }
};

// The profiles of every registered format, in ascending code order.
const std::vector<FormatProfile>& RegisteredFormatProfiles();

// The value one element's bytes read as, through a plane of that element
// alone (a pixel or a whole block), at (dx, dy) inside it.
Tolk::PixelValue ReadElementAlone(const FormatProfile& profile, const std::uint8_t* element, std::uint32_t dx,
                                  std::uint32_t dy);

// Equal channel values by their bits, so that NaNs compare.
bool SameValues(const Tolk::PixelValue& a, const Tolk::PixelValue& b);

}  // namespace Fuzz
