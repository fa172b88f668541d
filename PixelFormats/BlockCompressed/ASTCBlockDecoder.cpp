/*
 * Decodes ASTC blocks to four floats per texel through astcenc, using a context the caller
 * supplies. DecodeASTCBlock is the one-block case of DecodeASTCBlocks; failure shows only as NaN
 * texels, as neither returns a status.
 */
#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"

#include <astcenc.h>

#include <algorithm>
#include <limits>

namespace Tolk {

void DecodeASTCBlocks(astcenc_context& context, unsigned blockWidth, unsigned blockHeight, const std::uint8_t* bytes,
                      unsigned count, std::span<float> texels) noexcept {
    static constexpr astcenc_swizzle kIdentity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    constexpr std::size_t kBlockBytes = 16;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::size_t floats = std::size_t{blockWidth} * blockHeight * count * 4;
    // Checked before the codec writes through the raw pointer; two 4x4 blocks need 4 * 4 * 2 * 4 =
    // 128 floats.
    if (blockWidth * blockHeight > kASTCMaxBlockTexels || floats > texels.size()) {
        std::fill(texels.begin(), texels.end(), kNaN);
        return;
    }
    // The blocks as an image one block wide: the codec's one entry for
    // decoding, and it lays each block's texels out one after another.
    void* slices[] = {texels.data()};
    astcenc_image image{blockWidth, blockHeight * count, 1, ASTCENC_TYPE_F32, slices};
    // Only the requested blocks become NaN here; texels beyond them keep their contents.
    if (astcenc_decompress_image(&context, bytes, kBlockBytes * count, &image, &kIdentity, 0) != ASTCENC_SUCCESS)
        std::fill_n(texels.begin(), floats, kNaN);
}

void DecodeASTCBlock(astcenc_context& context, unsigned blockWidth, unsigned blockHeight, const std::uint8_t* bytes,
                     ASTCImageBlock& block) noexcept {
    DecodeASTCBlocks(context, blockWidth, blockHeight, bytes, 1, block.texels);
}

}  // namespace Tolk
