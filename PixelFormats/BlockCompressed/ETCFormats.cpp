/*
 * Binds ETC and EAC format numbers to the block structs that decode them, one
 * BuildBlockCompressedFormat instantiation per format. Code, flag and struct are template
 * arguments fixed at compile time; only the name is passed at run time. RegisterETCFormats is the
 * entry that kBuiltInFormatBuilders holds, between the BC1 to BC5 builder and the simple one, and
 * it runs the whole list in order.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/BlockCompressed/ETCBlocks.h"
#include "PixelFormats/Core/FormatBuilders.h"

// The 22 ETC1, ETC2 and EAC formats, 12 OpenGL and 10 Vulkan ones, in their registration order.
namespace Tolk {
namespace {

// The API in the top byte keeps equal numbers of two APIs apart: 0x9274 becomes
// 0x0200000000009274.
constexpr FormatCode GL(std::uint64_t internalFormat) {
    return MakeFormatCode(FormatApi::GLInternalFormat, internalFormat);
}
// Takes the bare VkFormat number, so no Vulkan header is needed: 147 becomes 0x0400000000000093.
constexpr FormatCode Vulkan(std::uint64_t format) { return MakeFormatCode(FormatApi::Vulkan, format); }

constexpr FormatFlags kLinear = FormatFlags::None;
constexpr FormatFlags kSRGB = FormatFlags::SRGB;

void DoETCFormatsInternal() {
    // ETC1 shares the ETC2 RGB struct because an ETC2 decoder turns every valid ETC1 block into
    // the same texels.
    BuildBlockCompressedFormat<GL(GL_ETC1_RGB8_OES), kLinear, Block_ETC_RGB_pixels<0>>("ETC1_RGB8");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_RGB8_ETC2), kLinear, Block_ETC_RGB_pixels<0>>("RGB8_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2), kLinear, Block_ETC_RGB_pixels<1>>(
        "RGB8_PUNCHTHROUGH_ALPHA1_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_RGBA8_ETC2_EAC), kLinear, Block_ETC_RGBA_pixels>("RGBA8_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_R11_EAC), kLinear, Block_ETC2_channel<1, 0, 1>>("R11_EAC");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SIGNED_R11_EAC), kLinear, Block_ETC2_channel<1, 1, 1>>(
        "SIGNED_R11_EAC");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_RG11_EAC), kLinear, Block_ETC_RG_pixels<0>>("RG11_EAC");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SIGNED_RG11_EAC), kLinear, Block_ETC_RG_pixels<1>>("SIGNED_RG11_EAC");
    // The sRGB entries reuse the linear structs: the colour decoders return raw bytes, so the flag
    // alone carries the colour space.
    BuildBlockCompressedFormat<GL(GL_ETC1_SRGB8_NV), kSRGB, Block_ETC_RGB_pixels<0>>("ETC1_SRGB8");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SRGB8_ETC2), kSRGB, Block_ETC_RGB_pixels<0>>("SRGB8_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2), kSRGB, Block_ETC_RGB_pixels<1>>(
        "SRGB8_PUNCHTHROUGH_ALPHA1_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC), kSRGB, Block_ETC_RGBA_pixels>(
        "SRGB8_ALPHA8_ETC2");
    // Each sRGB number is its UNORM partner plus one, 147 and 148 for example, but the linear
    // formats come first, so the numbers do not run in sequence.
    BuildBlockCompressedFormat<Vulkan(147), kLinear, Block_ETC_RGB_pixels<0>>("ETC2_R8G8B8_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(149), kLinear, Block_ETC_RGB_pixels<1>>("ETC2_R8G8B8A1_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(151), kLinear, Block_ETC_RGBA_pixels>("ETC2_R8G8B8A8_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(153), kLinear, Block_ETC2_channel<1, 0, 1>>("EAC_R11_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(154), kLinear, Block_ETC2_channel<1, 1, 1>>("EAC_R11_SNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(155), kLinear, Block_ETC_RG_pixels<0>>("EAC_R11G11_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(156), kLinear, Block_ETC_RG_pixels<1>>("EAC_R11G11_SNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(148), kSRGB, Block_ETC_RGB_pixels<0>>("ETC2_R8G8B8_SRGB_BLOCK");
    BuildBlockCompressedFormat<Vulkan(150), kSRGB, Block_ETC_RGB_pixels<1>>("ETC2_R8G8B8A1_SRGB_BLOCK");
    BuildBlockCompressedFormat<Vulkan(152), kSRGB, Block_ETC_RGBA_pixels>("ETC2_R8G8B8A8_SRGB_BLOCK");
}

}  // namespace

void RegisterETCFormats() { DoETCFormatsInternal(); }

}  // namespace Tolk
