#pragma once

#include <array>
#include <cstdint>

struct astcenc_context;

namespace Tolk {

// The largest two-dimensional footprint, 12 x 12.
inline constexpr unsigned kASTCMaxBlockTexels = 144;

// One decoded ASTC block: its texels in row-major order, four floats each
// (red, green, blue, alpha), texel t at 4t..4t + 3.
struct ASTCImageBlock {
    std::array<float, kASTCMaxBlockTexels * 4> texels;
};

// Decodes the 16 bytes of one block of a blockWidth x blockHeight footprint
// in the HDR profile into block's first blockWidth x blockHeight texels,
// through `context` (created for that footprint, used by no other caller
// meanwhile). When the codec reports a failure, those texels are all NaN.
void DecodeASTCBlock(astcenc_context& context, unsigned blockWidth, unsigned blockHeight, const std::uint8_t* bytes,
                     ASTCImageBlock& block) noexcept;

}  // namespace Tolk
