#pragma once

// Contents of the sample frame's textures and render targets: pictures a
// person can tell apart, laid out as PlacedFootprints lays textures out.

#include "D3D12Types.h"

#include <cstdint>
#include <vector>

namespace brevane::standin {

struct Colour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

// The colour at (u, v), both in [0, 1), of an array slice.
using Picture = Colour (*)(float u, float v, std::uint32_t slice);

// Every subresource of the texture showing the picture at its own size, for
// R8G8B8A8_UNORM, R16G16B16A16_FLOAT, D32_FLOAT (red as the depth) and
// BC1_UNORM (each block fitted between its darkest and brightest texel);
// subresources of other formats stay zero.
std::vector<std::uint8_t> PictureContents(const D3D12_RESOURCE_DESC& desc, Picture picture);

// The sample's pictures.
Colour ClearedTarget(float u, float v, std::uint32_t slice);
// The indexed draw's orange triangle in front of a sky.
Colour SceneImage(float u, float v, std::uint32_t slice);
Colour FarDepth(float u, float v, std::uint32_t slice);
// The triangle's depth, nearer towards its tip, in front of the far plane.
Colour SceneDepth(float u, float v, std::uint32_t slice);
// Red and green grow to 4 and 2 across the target.
Colour HdrImage(float u, float v, std::uint32_t slice);
// An 8 x 8 checkerboard of terracotta and cream.
Colour Tiles(float u, float v, std::uint32_t slice);
// Slice 0 red and white stripes, slice 1 green and black rings.
Colour Patterns(float u, float v, std::uint32_t slice);

}  // namespace brevane::standin
