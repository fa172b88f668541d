#pragma once

#include <cstdint>

#include "PixelFormats/Simple/FieldLayout.h"

// One byte-packed struct per uncompressed layout, named by its fields from the
// start of the pixel. A struct's size is its bytes per pixel; its Layout says
// where each channel lies and how it is stored. The host sees the names
// through GetPixelType, so they are spelled as published.
namespace Tolk {

struct R8G8B8A8UintPixel {
    std::uint8_t r, g, b, a;
    using Layout = FieldLayout<UintField<ChannelId::Red, 0, 8>, UintField<ChannelId::Green, 8, 8>,
                               UintField<ChannelId::Blue, 16, 8>, UintField<ChannelId::Alpha, 24, 8>>;
};

struct B8G8R8A8UintPixel {
    std::uint8_t b, g, r, a;
    using Layout = FieldLayout<UintField<ChannelId::Blue, 0, 8>, UintField<ChannelId::Green, 8, 8>,
                               UintField<ChannelId::Red, 16, 8>, UintField<ChannelId::Alpha, 24, 8>>;
};

struct R32G32B32A32FloatPixel {
    float r, g, b, a;
    using Layout = FieldLayout<Float32Field<ChannelId::Red, 0>, Float32Field<ChannelId::Green, 32>,
                               Float32Field<ChannelId::Blue, 64>, Float32Field<ChannelId::Alpha, 96>>;
};

// A field in a 32-bit unsigned word packs through the 64-bit intermediate.
struct R32UintPixel {
    std::uint32_t r;
    using Layout = FieldLayout<UintField<ChannelId::Red, 0, 32, PackIntermediate::Int64>>;
};

struct R16UintPixel {
    std::uint16_t r;
    using Layout = FieldLayout<UintField<ChannelId::Red, 0, 16>>;
};

struct R8UintPixel {
    std::uint8_t r;
    using Layout = FieldLayout<UintField<ChannelId::Red, 0, 8>>;
};

static_assert(sizeof(R8G8B8A8UintPixel) == 4 && sizeof(B8G8R8A8UintPixel) == 4);
static_assert(sizeof(R32G32B32A32FloatPixel) == 16 && sizeof(R32UintPixel) == 4);
static_assert(sizeof(R16UintPixel) == 2 && sizeof(R8UintPixel) == 1);

}  // namespace Tolk
