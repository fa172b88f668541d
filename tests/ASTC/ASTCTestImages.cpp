/*
 * Builds the reference data for the ASTC tests: texels come from a formula, astcenc compresses
 * them, and the same library decodes the resulting blocks again. MakeASTCTestImage drives that
 * path and returns blocks and decoded floats together, so a test compares with the codec's own
 * decode and not with the source texels, which the lossy compression has changed. Each codec call
 * gets a context of its own, set up for one thread, so images share no codec state.
 */
#include "ASTCTestImages.h"

#include <astcenc.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

namespace Tolk::Testing {
namespace {

constexpr astcenc_swizzle kIdentity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

// unique_ptr skips its deleter for a null pointer, so a context that was never allocated needs no
// case here.
struct ContextDeleter {
    void operator()(astcenc_context* context) const { astcenc_context_free(context); }
};
using Context = std::unique_ptr<astcenc_context, ContextDeleter>;

Context MakeContext(astcenc_profile profile, ASTCFootprint footprint, unsigned flags) {
    astcenc_config config{};
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_config_init(profile, footprint.width, footprint.height, 1, ASTCENC_PRE_FASTEST, flags, &config),
              ASTCENC_SUCCESS);
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    return Context(context);
}

// Smooth ramps with a ripple, so that blocks use several partitions and weights.
float Pattern(unsigned x, unsigned y, unsigned channel) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Colours stay within 0 to 1 and alpha within 0.5 to 1, so the LDR path can scale by 255 and
    // round without leaving the range of a byte.
    switch (channel) {
        case 0: return 0.5f + 0.5f * std::sin(fx * 0.37f + fy * 0.11f);
        case 1: return 0.5f + 0.5f * std::cos(fx * 0.05f - fy * 0.29f);
        case 2: return std::fmod(fx * 0.031f + fy * 0.017f, 1.0f);
        default: return 1.0f - 0.5f * std::fmod(fy * 0.043f, 1.0f);
    }
}

std::vector<std::uint8_t> Compress(astcenc_context& context, astcenc_image& image, std::size_t blockCount) {
    std::vector<std::uint8_t> blocks(blockCount * 16);
    EXPECT_EQ(astcenc_compress_image(&context, &image, &kIdentity, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    return blocks;
}

}  // namespace

ASTCTestImage MakeASTCTestImage(ASTCFootprint footprint, unsigned width, unsigned height, ASTCContent content) {
    ASTCTestImage image{footprint, width, height, {}, {}};
    // Both counts round up so that partial edge blocks get storage: 10 texels under a 4-wide
    // footprint make (10 + 3) / 4 = 3 blocks.
    const std::size_t blockCount = std::size_t{image.BlocksPerRow()} * image.BlockRows();
    const std::size_t values = std::size_t{width} * height * 4;
    if (content == ASTCContent::LDR) {
        std::vector<std::uint8_t> texels(values);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                for (unsigned c = 0; c < 4; ++c)
                    texels[(std::size_t{y} * width + x) * 4 + c] =
                        static_cast<std::uint8_t>(std::lround(Pattern(x, y, c) * 255.0f));
        // astcenc takes one pointer per z slice, and a 2D image has one. The pointer only borrows
        // the texels, which must outlive the compression.
        void* slices[] = {texels.data()};
        astcenc_image source{width, height, 1, ASTCENC_TYPE_U8, slices};
        // The temporary context lives to the end of the full expression, and so through the
        // compression.
        image.blocks = Compress(*MakeContext(ASTCENC_PRF_LDR, footprint, 0), source, blockCount);
    } else {
        std::vector<float> texels(values);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                for (unsigned c = 0; c < 4; ++c)
                    texels[(std::size_t{y} * width + x) * 4 + c] = Pattern(x, y, c) * (c == 3 ? 2.0f : 8.0f);
        void* slices[] = {texels.data()};
        astcenc_image source{width, height, 1, ASTCENC_TYPE_F32, slices};
        image.blocks = Compress(*MakeContext(ASTCENC_PRF_HDR, footprint, 0), source, blockCount);
    }
    image.decoded = DecodeWholeASTCImage(footprint, width, height, image.blocks);
    return image;
}

std::vector<float> DecodeWholeASTCImage(ASTCFootprint footprint, unsigned width, unsigned height,
                                        const std::vector<std::uint8_t>& blocks) {
    std::vector<float> decoded(std::size_t{width} * height * 4);
    void* slices[] = {decoded.data()};
    astcenc_image image{width, height, 1, ASTCENC_TYPE_F32, slices};
    const Context context = MakeContext(ASTCENC_PRF_HDR, footprint, ASTCENC_FLG_DECOMPRESS_ONLY);
    EXPECT_EQ(astcenc_decompress_image(context.get(), blocks.data(), blocks.size(), &image, &kIdentity, 0),
              ASTCENC_SUCCESS);
    return decoded;
}

// Plain == would call 0.0f and -0.0f equal and a NaN unequal to itself.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace Tolk::Testing
