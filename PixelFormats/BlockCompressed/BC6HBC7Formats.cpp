/*
 * Registers the BC6H and BC7 formats under their DXGI, OpenGL and Vulkan codes. A block struct
 * describes each coding to the format builder: Decode expands 16 bytes into a decoded block
 * holding all the texels, and ReadTexel then picks one texel out of it, so Decode has to run
 * first. The two BC6H structs share a base and differ in signedness, decoder and fill block.
 */
#include <GL/gl.h>
#include <GL/glext.h>

#include "PixelFormats/BlockCompressed/BC6HDecoder.h"
#include "PixelFormats/BlockCompressed/BC7Decoder.h"
#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/Core/FormatBuilders.h"
#include "PixelFormats/Core/HalfFloatTables.h"

namespace Tolk {
namespace {

// The largest finite half, 65504.
constexpr double kLargestHalf = HalfToFloat(0x7BFF);

// Red, green and blue of BC6H, unsigned (Signed 0) or signed; alpha reads 0.
template <int Signed, void (*DecodeBC6H)(Block_bc6x4x4_uint_pixels<Signed>&, BC6HBlockBytes) noexcept>
struct BC6HBlock : RowMajorFootprint<4, 4> {
    using DecodedBlock = Block_bc6x4x4_uint_pixels<Signed>;
    using PixelBlock = typename DecodedBlock::PixelBlock;

    // The decoder is a template argument, so this is a direct call. A block whose low five bits
    // are 19, 23, 27 or 31 has a reserved mode, and the decoder resets the whole decoded block
    // instead of failing.
    static void Decode(DecodedBlock& decoded, BlockBytes<16> bytes) noexcept { DecodeBC6H(decoded, bytes); }
    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        decoded.ReadTexel(t, values);
    }

    // 0xFBFF is 0x7BFF with the sign bit set, so -65504. It is the lowest finite value: a signed
    // endpoint of -32768 finishes as 32768 * 31 / 32 = 0x7C00, which is -infinity. The unsigned
    // maximum is reached exactly, as (65535 * 31) >> 6 = 0x7BFF.
    static constexpr double kMin = Signed != 0 ? HalfToFloat(0xFBFF) : 0.0;
    static constexpr BlockChannels kChannels{{ChannelId::Red, kMin, kLargestHalf, true},
                                             {ChannelId::Green, kMin, kLargestHalf, true},
                                             {ChannelId::Blue, kMin, kLargestHalf, true},
                                             {ChannelId::Alpha, 0.0, 0.0, true}};
};

// Four 2 x 2 tiles: white, red, green and blue; a lit channel reads 1.2578125.
struct bc6_ufloat_pixels : BC6HBlock<0, DecodeBC6HUnsignedBlock> {
    static constexpr PixelBlock kFillBlock{0xfe, 0xcb, 0x0f, 0x3e, 0xf8, 0x00, 0x78, 0xe0,
                                           0x01, 0xa0, 0x81, 0x1f, 0xf8, 0x7f, 0xe0, 0x07};
};

// The same tiles; a lit channel reads 1.015625.
struct bc6_float_pixels : BC6HBlock<1, DecodeBC6HSignedBlock> {
    // The unsigned block can't be reused here, since the signed decoder sign-extends the endpoints
    // and scales them by 31 / 32 instead of 31 / 64.
    static constexpr PixelBlock kFillBlock{0xfe, 0x81, 0x07, 0x1e, 0x78, 0x00, 0x78, 0xe0,
                                           0x01, 0xa0, 0x81, 0x1f, 0xf8, 0x7f, 0xe0, 0x07};
};

// Red, green, blue and alpha from 0 to 1. The stated maximum is the largest
// half, not the largest value decoded.
struct bc7_pixels : RowMajorFootprint<4, 4> {
    using DecodedBlock = Block_bc7x4x4_uint_pixels;
    using PixelBlock = DecodedBlock::PixelBlock;

    static void Decode(DecodedBlock& decoded, BlockBytes<16> bytes) noexcept { DecodeBC7Block(decoded, bytes); }
    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        decoded.ReadTexel(t, values);
    }

    static constexpr BlockChannels kChannels{{ChannelId::Red, 0.0, kLargestHalf, true},
                                             {ChannelId::Green, 0.0, kLargestHalf, true},
                                             {ChannelId::Blue, 0.0, kLargestHalf, true},
                                             {ChannelId::Alpha, 0.0, kLargestHalf, true}};
    // Four 2 x 2 tiles: white, red, green and blue, the lit colour channel at 247 / 255, alpha 1.
    static constexpr PixelBlock kFillBlock{0xe1, 0xe1, 0x01, 0xe0, 0x1f, 0x00, 0xfe, 0x01,
                                           0xfe, 0x21, 0x00, 0x00, 0x00, 0x7e, 0xfc, 0x07};
};

// A struct that doesn't meet the concept is reported here by name, before the builder is
// instantiated with it.
static_assert(BlockStruct<bc6_ufloat_pixels> && BlockStruct<bc6_float_pixels> && BlockStruct<bc7_pixels>);

// Takes the API and the number as separate arguments, which keeps the table below short, and joins
// them into the format code at compile time.
template <FormatApi Api, std::uint64_t Value, FormatFlags Flags, class B>
void Build(const char* name) {
    BuildBlockCompressedFormat<MakeFormatCode(Api, Value), Flags, B>(name);
}

// The using enum declarations are confined to this body, where None must remain an enumerator: a
// header defining it as a macro, as X11's does, would break these lines.
void DoBC6HBC7FormatsInternal() {
    using enum FormatApi;
    using enum FormatFlags;
    // Registration order, not numeric order: both typeless formats come first. They decode as
    // unsigned BC6H and as plain BC7.
    Build<DXGI, 94, Typeless, bc6_ufloat_pixels>("BC6H_TYPELESS");
    Build<DXGI, 97, Typeless, bc7_pixels>("BC7_TYPELESS");
    Build<DXGI, 95, None, bc6_ufloat_pixels>("BC6H_UF16");
    Build<DXGI, 96, None, bc6_float_pixels>("BC6H_SF16");
    Build<DXGI, 98, None, bc7_pixels>("BC7_UNORM");
    Build<DXGI, 99, SRGB, bc7_pixels>("BC7_UNORM_SRGB");
    // Only BC7 has sRGB variants, as BC6H holds linear floating-point values. Each sRGB entry uses
    // the same struct as its linear twin.
    Build<GLInternalFormat, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, None, bc6_ufloat_pixels>("RGB_BPTC_UNSIGNED_FLOAT");
    Build<GLInternalFormat, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, None, bc6_float_pixels>("RGB_BPTC_SIGNED_FLOAT");
    Build<GLInternalFormat, GL_COMPRESSED_RGBA_BPTC_UNORM, None, bc7_pixels>("RGBA_BPTC_UNORM");
    Build<GLInternalFormat, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, SRGB, bc7_pixels>("SRGB_ALPHA_BPTC_UNORM");
    // These numbers follow on from the Vulkan BC5 formats, which end at 142.
    Build<Vulkan, 143, None, bc6_ufloat_pixels>("BC6H_UFLOAT_BLOCK");
    Build<Vulkan, 144, None, bc6_float_pixels>("BC6H_SFLOAT_BLOCK");
    Build<Vulkan, 145, None, bc7_pixels>("BC7_UNORM_BLOCK");
    Build<Vulkan, 146, SRGB, bc7_pixels>("BC7_SRGB_BLOCK");
}

}  // namespace

void RegisterBC6HBC7Formats() { DoBC6HBC7FormatsInternal(); }

}  // namespace Tolk
