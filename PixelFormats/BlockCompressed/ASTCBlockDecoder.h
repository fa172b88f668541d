#pragma once

#include <array>
#include <cstdint>
#include <span>

struct astcenc_context;

namespace Tolk {

// The largest two-dimensional footprint, 12 x 12.
inline constexpr unsigned kASTCMaxBlockTexels = 144;

// One decoded ASTC block: its texels in row-major order, four floats each
// (red, green, blue, alpha), texel t at 4t..4t + 3.
struct ASTCImageBlock {
    std::array<float, kASTCMaxBlockTexels * 4> texels;
};

// Decodes `count` consecutive blocks of 16 bytes of a blockWidth x blockHeight
// footprint in the HDR profile through `context` (created for that
// footprint, used by no other caller meanwhile) into `texels`: the texels of
// each block in row-major order, four floats each (red, green, blue, alpha),
// texel t of block k at floats (k x W x H + t) x 4. One call costs the codec's
// set-up once, however many blocks it decodes. When the codec reports a
// failure, the blocks' texels are all NaN; when `texels` has no room for
// them, all of `texels` is.
void DecodeASTCBlocks(astcenc_context& context, unsigned blockWidth, unsigned blockHeight, const std::uint8_t* bytes,
                      unsigned count, std::span<float> texels) noexcept;

// DecodeASTCBlocks of the one block at `bytes` into `block`.
void DecodeASTCBlock(astcenc_context& context, unsigned blockWidth, unsigned blockHeight, const std::uint8_t* bytes,
                     ASTCImageBlock& block) noexcept;

}  // namespace Tolk
