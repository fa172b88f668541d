#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/BlockCompressed/CombinedBlock.h"
#include "PixelFormats/BlockCompressed/EACDecoders.h"
#include "PixelFormats/BlockCompressed/ETCDecoders.h"
#include "PixelFormats/Core/FormatBuilders.h"

// The ETC1, ETC2 and EAC formats. Every block covers 4 x 4 texels numbered
// down each column, and reads as raw integers: colour bytes 0..255, 11-bit
// channels 0..2047 or -1023..1023, EAC alpha 0..255.
namespace Tolk {
namespace {

// The stored block of the 8-byte structs.
using ETCPixelBlock = StoredBlock<8>;

constexpr double ToDouble(std::uint8_t v) { return static_cast<double>(v); }

// An ETC1/ETC2 colour block, opaque (0) or with punch-through alpha (1). An
// opaque format carries no alpha channel and writes none.
template <int PunchThrough>
struct Block_ETC_RGB_pixels : ETCColourBlock, ColumnMajorFootprint<4, 4> {
    using PixelBlock = ETCPixelBlock;
    using DecodedBlock = Block_ETC_RGB_pixels;

    static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        if constexpr (PunchThrough != 0)
            DecodeETC2PunchThroughBlock(decoded, bytes.data());
        else
            DecodeETC2RGBBlock(decoded, bytes.data());
    }

    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        const Texel& texel = decoded.texels[t];
        values[ChannelIndex(ChannelId::Red)] = ToDouble(texel[0]);
        values[ChannelIndex(ChannelId::Green)] = ToDouble(texel[1]);
        values[ChannelIndex(ChannelId::Blue)] = ToDouble(texel[2]);
        if constexpr (PunchThrough != 0) values[ChannelIndex(ChannelId::Alpha)] = ToDouble(texel[3]);
    }

    static constexpr BlockChannels kChannels = [] {
        BlockChannels colour{
            {ChannelId::Red, 0, 255, false}, {ChannelId::Green, 0, 255, false}, {ChannelId::Blue, 0, 255, false}};
        if constexpr (PunchThrough != 0) return colour + BlockChannels{{ChannelId::Alpha, 0, 255, false}};
        return colour;
    }();
    static constexpr PixelBlock kFillBlock{};
};

// One EAC channel into channel id Channel: the signed (Signed 1) or unsigned
// 11-bit decoding (N 1), or the 8-bit alpha decoding (N 0). The signed tables
// report -1024 as the minimum although no value goes below -1023.
template <int Channel, int Signed, int N>
struct Block_ETC2_channel : EACChannelBlock, ColumnMajorFootprint<4, 4> {
    static_assert(Channel >= 1 && Channel < static_cast<int>(kChannelCount));
    static_assert(N == 1 || Signed == 0, "alpha is unsigned");

    using PixelBlock = ETCPixelBlock;
    using DecodedBlock = Block_ETC2_channel;
    static constexpr ChannelId kChannel = static_cast<ChannelId>(Channel);

    static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        if constexpr (N == 0)
            DecodeEACAlphaBlock(decoded, bytes.data());
        else if constexpr (Signed != 0)
            DecodeEACR11SignedBlock(decoded, bytes.data());
        else
            DecodeEACR11UnsignedBlock(decoded, bytes.data());
    }

    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        values[ChannelIndex(kChannel)] = static_cast<double>(decoded.values[t]);
    }

    static constexpr double kMin = Signed != 0 ? -1024.0 : 0.0;
    static constexpr double kMax = N == 0 ? 255.0 : (Signed != 0 ? 1023.0 : 2047.0);
    static constexpr BlockChannels kChannels{{kChannel, kMin, kMax, false}};
    static constexpr PixelBlock kFillBlock{};
};

// Red in bytes 0 to 7, green in bytes 8 to 15.
template <int Signed>
struct Block_ETC_RG_pixels
    : CombinedBlock_4x4_pixels<Block_ETC2_channel<1, Signed, 1>, Block_ETC2_channel<2, Signed, 1>> {};

// EAC alpha in bytes 0 to 7, the opaque colour block in bytes 8 to 15.
struct Block_ETC_RGBA_pixels : CombinedBlock_4x4_pixels<Block_ETC2_channel<4, 0, 0>, Block_ETC_RGB_pixels<0>> {};

static_assert(BlockStruct<Block_ETC_RGB_pixels<0>> && BlockStruct<Block_ETC_RGB_pixels<1>>);
static_assert(BlockStruct<Block_ETC2_channel<1, 0, 1>> && BlockStruct<Block_ETC2_channel<1, 1, 1>>);
static_assert(BlockStruct<Block_ETC_RG_pixels<0>> && BlockStruct<Block_ETC_RG_pixels<1>>);
static_assert(BlockStruct<Block_ETC_RGBA_pixels>);
// The decoded blocks keep the decoders' layouts: texels or values, then the block word.
static_assert(sizeof(Block_ETC_RGB_pixels<0>) == sizeof(ETCColourBlock));
static_assert(sizeof(Block_ETC2_channel<1, 0, 1>) == sizeof(EACChannelBlock));

constexpr FormatCode GL(std::uint64_t internalFormat) {
    return MakeFormatCode(FormatApi::GLInternalFormat, internalFormat);
}
constexpr FormatCode Vulkan(std::uint64_t format) { return MakeFormatCode(FormatApi::Vulkan, format); }

constexpr FormatFlags kLinear = FormatFlags::None;
constexpr FormatFlags kSRGB = FormatFlags::SRGB;

void DoETCFormatsInternal() {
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
    BuildBlockCompressedFormat<GL(GL_ETC1_SRGB8_NV), kSRGB, Block_ETC_RGB_pixels<0>>("ETC1_SRGB8");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SRGB8_ETC2), kSRGB, Block_ETC_RGB_pixels<0>>("SRGB8_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2), kSRGB, Block_ETC_RGB_pixels<1>>(
        "SRGB8_PUNCHTHROUGH_ALPHA1_ETC2");
    BuildBlockCompressedFormat<GL(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC), kSRGB, Block_ETC_RGBA_pixels>(
        "SRGB8_ALPHA8_ETC2");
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
