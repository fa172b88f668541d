#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/FormatCode.h"

// Value records shared with the host: their field order, widths and
// signedness are part of the interface.
namespace Tolk {

class IPixelFormatInternal;

struct Dimensions {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Signed, so that positions outside an image can be expressed and compared.
struct PixelPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// One pixel as streams deliver and accept it: raw stored numbers by channel id,
// not normalised.
struct PixelValue {
    double values[kChannelCount] = {};
    const IPixelFormatInternal* format = nullptr;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

struct ChannelStats {
    double min[kChannelCount] = {};
    double max[kChannelCount] = {};
};

static_assert(sizeof(Dimensions) == 16 && offsetof(Dimensions, width) == 0 && offsetof(Dimensions, height) == 8);
static_assert(sizeof(PixelPosition) == 16 && offsetof(PixelPosition, x) == 0 && offsetof(PixelPosition, y) == 8);
static_assert(sizeof(PixelValue) == 96 && offsetof(PixelValue, values) == 0 && offsetof(PixelValue, format) == 72 &&
              offsetof(PixelValue, x) == 80 && offsetof(PixelValue, y) == 88);
static_assert(sizeof(ChannelStats) == 144 && offsetof(ChannelStats, min) == 0 && offsetof(ChannelStats, max) == 72);

}  // namespace Tolk
