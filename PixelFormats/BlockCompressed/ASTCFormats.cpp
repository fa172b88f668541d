#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "PixelFormats/BlockCompressed/ASTCBlocks.h"
#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/Core/FormatBuilders.h"

// The ASTC formats of the fourteen two-dimensional footprints, each in a UNORM
// and an sRGB variant under its OpenGL and its Vulkan number. Every format
// decodes in the HDR profile to float red, green, blue and alpha; the sRGB
// formats decode exactly like their UNORM twins.
namespace Tolk {
namespace {

// Footprint i is numbered 0x93B0 + i (OpenGL UNORM), 0x93D0 + i (OpenGL sRGB),
// 157 + 2i (Vulkan UNORM) and 158 + 2i (Vulkan sRGB), in the order of this table.
struct ASTCFootprintRow {
    std::uint32_t width;
    std::uint32_t height;
    const char* glName;
    const char* glSRGBName;
    const char* vulkanName;
    const char* vulkanSRGBName;
};

constexpr std::array<ASTCFootprintRow, 14> kFootprints = {{
    {4, 4, "RGBA_ASTC_4x4", "SRGB8_ALPHA8_ASTC_4x4", "ASTC_4x4_UNORM_BLOCK", "ASTC_4x4_SRGB_BLOCK"},
    {5, 4, "RGBA_ASTC_5x4", "SRGB8_ALPHA8_ASTC_5x4", "ASTC_5x4_UNORM_BLOCK", "ASTC_5x4_SRGB_BLOCK"},
    {5, 5, "RGBA_ASTC_5x5", "SRGB8_ALPHA8_ASTC_5x5", "ASTC_5x5_UNORM_BLOCK", "ASTC_5x5_SRGB_BLOCK"},
    {6, 5, "RGBA_ASTC_6x5", "SRGB8_ALPHA8_ASTC_6x5", "ASTC_6x5_UNORM_BLOCK", "ASTC_6x5_SRGB_BLOCK"},
    {6, 6, "RGBA_ASTC_6x6", "SRGB8_ALPHA8_ASTC_6x6", "ASTC_6x6_UNORM_BLOCK", "ASTC_6x6_SRGB_BLOCK"},
    {8, 5, "RGBA_ASTC_8x5", "SRGB8_ALPHA8_ASTC_8x5", "ASTC_8x5_UNORM_BLOCK", "ASTC_8x5_SRGB_BLOCK"},
    {8, 6, "RGBA_ASTC_8x6", "SRGB8_ALPHA8_ASTC_8x6", "ASTC_8x6_UNORM_BLOCK", "ASTC_8x6_SRGB_BLOCK"},
    {8, 8, "RGBA_ASTC_8x8", "SRGB8_ALPHA8_ASTC_8x8", "ASTC_8x8_UNORM_BLOCK", "ASTC_8x8_SRGB_BLOCK"},
    {10, 5, "RGBA_ASTC_10x5", "SRGB8_ALPHA8_ASTC_10x5", "ASTC_10x5_UNORM_BLOCK", "ASTC_10x5_SRGB_BLOCK"},
    {10, 6, "RGBA_ASTC_10x6", "SRGB8_ALPHA8_ASTC_10x6", "ASTC_10x6_UNORM_BLOCK", "ASTC_10x6_SRGB_BLOCK"},
    {10, 8, "RGBA_ASTC_10x8", "SRGB8_ALPHA8_ASTC_10x8", "ASTC_10x8_UNORM_BLOCK", "ASTC_10x8_SRGB_BLOCK"},
    {10, 10, "RGBA_ASTC_10x10", "SRGB8_ALPHA8_ASTC_10x10", "ASTC_10x10_UNORM_BLOCK", "ASTC_10x10_SRGB_BLOCK"},
    {12, 10, "RGBA_ASTC_12x10", "SRGB8_ALPHA8_ASTC_12x10", "ASTC_12x10_UNORM_BLOCK", "ASTC_12x10_SRGB_BLOCK"},
    {12, 12, "RGBA_ASTC_12x12", "SRGB8_ALPHA8_ASTC_12x12", "ASTC_12x12_UNORM_BLOCK", "ASTC_12x12_SRGB_BLOCK"},
}};

constexpr std::uint64_t kFirstGL = GL_COMPRESSED_RGBA_ASTC_4x4_KHR;
constexpr std::uint64_t kFirstGLSRGB = GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR;
constexpr std::uint64_t kFirstVulkan = 157;
constexpr std::uint64_t kFirstVulkanSRGB = 158;
static_assert(GL_COMPRESSED_RGBA_ASTC_12x12_KHR == kFirstGL + 13 &&
              GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR == kFirstGLSRGB + 13);

template <std::size_t I>
using ASTCBlockOf = ASTC_block<kFootprints[I].width, kFootprints[I].height>;

static_assert(BlockStruct<ASTCBlockOf<0>> && BlockStruct<ASTCBlockOf<13>> && kDecodesAhead<ASTCBlockOf<0>>);

constexpr FormatCode GL(std::uint64_t internalFormat) {
    return MakeFormatCode(FormatApi::GLInternalFormat, internalFormat);
}
constexpr FormatCode Vulkan(std::uint64_t format) { return MakeFormatCode(FormatApi::Vulkan, format); }

// The four groups one after another, each footprint by footprint.
template <std::size_t... I>
void BuildASTCFormats(std::index_sequence<I...>) {
    (BuildBlockCompressedFormat<GL(kFirstGL + I), FormatFlags::None, ASTCBlockOf<I>>(kFootprints[I].glName), ...);
    (BuildBlockCompressedFormat<GL(kFirstGLSRGB + I), FormatFlags::SRGB, ASTCBlockOf<I>>(kFootprints[I].glSRGBName),
     ...);
    (BuildBlockCompressedFormat<Vulkan(kFirstVulkan + 2 * I), FormatFlags::None, ASTCBlockOf<I>>(
         kFootprints[I].vulkanName),
     ...);
    (BuildBlockCompressedFormat<Vulkan(kFirstVulkanSRGB + 2 * I), FormatFlags::SRGB, ASTCBlockOf<I>>(
         kFootprints[I].vulkanSRGBName),
     ...);
}

// The codec keeps no process-wide state: its tables belong to each context,
// which the first stream of a footprint creates.
void DoASTCFormatsInternal() { BuildASTCFormats(std::make_index_sequence<kFootprints.size()>()); }

}  // namespace

void RegisterASTCFormats() { DoASTCFormatsInternal(); }

}  // namespace Tolk
