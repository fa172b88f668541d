#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"

#include <astcenc.h>

#include <algorithm>
#include <limits>

namespace Tolk {

void DecodeASTCBlock(astcenc_context& context, unsigned blockWidth, unsigned blockHeight, const std::uint8_t* bytes,
                     ASTCImageBlock& block) noexcept {
    static constexpr astcenc_swizzle kIdentity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    constexpr std::size_t kBlockBytes = 16;
    const std::size_t texels = std::size_t{blockWidth} * blockHeight;
    if (texels > kASTCMaxBlockTexels) {
        block.texels.fill(std::numeric_limits<float>::quiet_NaN());
        return;
    }
    // The block is decoded as an image of one block, the codec's one entry for decoding.
    void* slices[] = {block.texels.data()};
    astcenc_image image{blockWidth, blockHeight, 1, ASTCENC_TYPE_F32, slices};
    if (astcenc_decompress_image(&context, bytes, kBlockBytes, &image, &kIdentity, 0) != ASTCENC_SUCCESS)
        std::fill_n(block.texels.begin(), texels * 4, std::numeric_limits<float>::quiet_NaN());
}

}  // namespace Tolk
