/*
 * Registers the BC1 to BC5 block formats once for each numbering in which they appear: DXGI,
 * OpenGL internal formats and Vulkan. Each registration is a separate instantiation of
 * BuildBlockCompressedFormat: the format code, the flags and the block struct are template
 * arguments, so the choice of decoder is fixed at compile time and only the display name is passed
 * at run time. Formats of different APIs with the same coding share one block struct. Nothing is
 * registered until RegisterBC1To5Formats is called.
 */
#include <GL/gl.h>
#include <GL/glext.h>

#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"
#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {
namespace {

// These three must stay constexpr, because their results are used as template arguments. The API
// goes in with the number since a bare number is ambiguous: 131 means one thing to Vulkan and
// another to DXGI.
constexpr FormatCode Dxgi(std::uint64_t value) { return MakeFormatCode(FormatApi::DXGI, value); }
constexpr FormatCode Gl(std::uint64_t value) { return MakeFormatCode(FormatApi::GLInternalFormat, value); }
constexpr FormatCode Vulkan(std::uint64_t value) { return MakeFormatCode(FormatApi::Vulkan, value); }

constexpr FormatFlags kNone = FormatFlags::None;
constexpr FormatFlags kSRGB = FormatFlags::SRGB;
constexpr FormatFlags kTypeless = FormatFlags::Typeless;

// The 43 formats in registration order. DXGI has no BC1 without alpha; the
// typeless formats decode as their unsigned twins.
void DoBC1To5FormatsInternal() {
    // DXGI numbers run in threes, typeless first, so the group of BCn starts at 70 + 3 * (n - 1):
    // BC3 at 76, BC5 at 82. The numbers are literals because no DXGI header is included.
    BuildBlockCompressedFormat<Dxgi(70), kTypeless, bc1_pixels>("BC1_TYPELESS");
    BuildBlockCompressedFormat<Dxgi(71), kNone, bc1_pixels>("BC1_UNORM");
    BuildBlockCompressedFormat<Dxgi(72), kSRGB, bc1_pixels>("BC1_UNORM_SRGB");
    BuildBlockCompressedFormat<Dxgi(73), kTypeless, bc2_pixels>("BC2_TYPELESS");
    BuildBlockCompressedFormat<Dxgi(74), kNone, bc2_pixels>("BC2_UNORM");
    BuildBlockCompressedFormat<Dxgi(75), kSRGB, bc2_pixels>("BC2_UNORM_SRGB");
    BuildBlockCompressedFormat<Dxgi(76), kTypeless, bc3_pixels>("BC3_TYPELESS");
    BuildBlockCompressedFormat<Dxgi(77), kNone, bc3_pixels>("BC3_UNORM");
    BuildBlockCompressedFormat<Dxgi(78), kSRGB, bc3_pixels>("BC3_UNORM_SRGB");
    // For BC4 and BC5 the third slot is the signed variant, not sRGB. Signed data needs a block
    // struct of its own, whereas an sRGB format reuses its linear twin's struct and differs only
    // in the flag.
    BuildBlockCompressedFormat<Dxgi(79), kTypeless, bc4_uint_pixels>("BC4_TYPELESS");
    BuildBlockCompressedFormat<Dxgi(80), kNone, bc4_uint_pixels>("BC4_UNORM");
    BuildBlockCompressedFormat<Dxgi(81), kNone, bc4_sint_pixels>("BC4_SNORM");
    BuildBlockCompressedFormat<Dxgi(82), kTypeless, bc5_uint_pixels>("BC5_TYPELESS");
    BuildBlockCompressedFormat<Dxgi(83), kNone, bc5_uint_pixels>("BC5_UNORM");
    BuildBlockCompressedFormat<Dxgi(84), kNone, bc5_sint_pixels>("BC5_SNORM");
    // RGB and RGBA DXT1 blocks have the same layout but not the same meaning: in a three-colour
    // block, index 3 is opaque black for RGB and transparent black for RGBA. Hence the two BC1
    // structs.
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), kNone, bc1_noalpha_pixels>("RGB_S3TC_DXT1");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT), kSRGB, bc1_noalpha_pixels>("SRGB_S3TC_DXT1");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT), kNone, bc1_pixels>("RGBA_S3TC_DXT1");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT), kSRGB, bc1_pixels>("SRGB_ALPHA_S3TC_DXT1");
    // DXT3 is the OpenGL name for BC2 and DXT5 the one for BC3.
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), kNone, bc2_pixels>("RGBA_S3TC_DXT3");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT), kSRGB, bc2_pixels>("SRGB_ALPHA_S3TC_DXT3");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), kNone, bc3_pixels>("RGBA_S3TC_DXT5");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT), kSRGB, bc3_pixels>("SRGB_ALPHA_S3TC_DXT5");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_RED_RGTC1), kNone, bc4_uint_pixels>("RED_RGTC1");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SIGNED_RED_RGTC1), kNone, bc4_sint_pixels>("SIGNED_RED_RGTC1");
    // LATC blocks are coded like RGTC ones, but their components mean luminance and alpha instead
    // of red and green, so they can't reuse the BC4 and BC5 structs.
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_LUMINANCE_LATC1_EXT), kNone, latc1_uint_pixels>("LUMINANCE_LATC1");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SIGNED_LUMINANCE_LATC1_EXT), kNone, latc1_sint_pixels>(
        "SIGNED_LUMINANCE_LATC1");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_RG_RGTC2), kNone, bc5_uint_pixels>("RG_RGTC2");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SIGNED_RG_RGTC2), kNone, bc5_sint_pixels>("SIGNED_RG_RGTC2");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT), kNone, latc2_uint_pixels>(
        "LUMINANCE_ALPHA_LATC2");
    BuildBlockCompressedFormat<Gl(GL_COMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2_EXT), kNone, latc2_sint_pixels>(
        "SIGNED_LUMINANCE_ALPHA_LATC2");
    // Vulkan has no typeless entries. Its numbers run in pairs, linear then sRGB up to 138, and
    // unsigned then signed from 139 on.
    BuildBlockCompressedFormat<Vulkan(131), kNone, bc1_noalpha_pixels>("BC1_RGB_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(132), kSRGB, bc1_noalpha_pixels>("BC1_RGB_SRGB_BLOCK");
    BuildBlockCompressedFormat<Vulkan(133), kNone, bc1_pixels>("BC1_RGBA_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(134), kSRGB, bc1_pixels>("BC1_RGBA_SRGB_BLOCK");
    BuildBlockCompressedFormat<Vulkan(135), kNone, bc2_pixels>("BC2_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(136), kSRGB, bc2_pixels>("BC2_SRGB_BLOCK");
    BuildBlockCompressedFormat<Vulkan(137), kNone, bc3_pixels>("BC3_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(138), kSRGB, bc3_pixels>("BC3_SRGB_BLOCK");
    BuildBlockCompressedFormat<Vulkan(139), kNone, bc4_uint_pixels>("BC4_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(140), kNone, bc4_sint_pixels>("BC4_SNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(141), kNone, bc5_uint_pixels>("BC5_UNORM_BLOCK");
    BuildBlockCompressedFormat<Vulkan(142), kNone, bc5_sint_pixels>("BC5_SNORM_BLOCK");
}

}  // namespace

void RegisterBC1To5Formats() { DoBC1To5FormatsInternal(); }

}  // namespace Tolk
