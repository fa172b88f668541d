#include <GL/gl.h>
#include <GL/glext.h>
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"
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

constexpr double kLargestFloat = std::numeric_limits<float>::max();

// The blocks of a footprint that one codec call decoded: the call's set-up
// costs about a twentieth of decoding a 4 x 4 block, so the walk decodes up
// to kBlocks blocks of a row (at most 512 texels, or one block) when it
// enters the first of them, and a Seek just the block it enters. Each keeps
// the bytes it was decoded from, and a block whose bytes changed before the
// walk entered it is decoded anew.
template <std::uint32_t W, std::uint32_t H>
struct ASTCBlockRun {
    static constexpr std::uint32_t kFloatsPerBlock = W * H * 4;
    static constexpr std::uint32_t kBlocks = std::max(1u, 512 / (W * H));

    std::array<float, kBlocks * kFloatsPerBlock> texels;  // block k's texel t at (k x W x H + t) x 4
    std::array<std::uint8_t, kBlocks * 16> bytes;  // block k's bytes from 16k on
    std::uintptr_t first = 0;  // where the first block's bytes lie in the plane
    std::size_t current = 0;  // the current block's first byte in `texels`
    std::uint32_t count = 0;

    // True, with the block current, when the bytes at `at` are a block of the run, unchanged.
    bool Enter(const std::uint8_t* at) {
        const auto from = reinterpret_cast<std::uintptr_t>(at);
        if (from < first || (from - first) % 16 != 0 || (from - first) / 16 >= count) return false;
        const std::uintptr_t k = (from - first) / 16;
        if (std::memcmp(bytes.data() + 16 * k, at, 16) != 0) return false;
        current = k * kFloatsPerBlock * sizeof(float);
        return true;
    }

    // Decodes the block at `at` and as many of the `following` blocks after it
    // as the run holds; the block at `at` becomes current. The codec decodes
    // the kept copy, so the texels are those of the bytes Enter compares,
    // whatever the plane's bytes do meanwhile.
    void Decode(astcenc_context& context, const std::uint8_t* at, std::size_t following) {
        count = static_cast<std::uint32_t>(std::min<std::size_t>(kBlocks, 1 + following));
        std::memcpy(bytes.data(), at, std::size_t{count} * 16);
        DecodeASTCBlocks(context, W, H, bytes.data(), count, texels);
        first = reinterpret_cast<std::uintptr_t>(at);
        current = 0;
    }
};

// One footprint. Each stream leases a codec context of the footprint for its
// life, so the first stream of a footprint creates the footprint's first
// context, and a failure to create one fails the stream's creation.
template <std::uint32_t W, std::uint32_t H>
struct ASTC_block : RowMajorFootprint<W, H> {
    static_assert(W * H <= kASTCMaxBlockTexels);

    using PixelBlock = StoredBlock<16>;
    using DecodedBlock = ASTCBlockRun<W, H>;

    struct DecoderContext {
        ASTCContextPool::Lease lease = Pool().Acquire();
    };

    // Never destroyed, so that a stream outliving the static objects still returns its lease.
    static ASTCContextPool& Pool() {
        static ASTCContextPool* const pool = new ASTCContextPool(W, H);
        return *pool;
    }

    static void Decode(DecoderContext& context, DecodedBlock& run, BlockBytes<16> bytes, BlocksAhead ahead) noexcept {
        if (!run.Enter(bytes.data())) run.Decode(context.lease.Context(), bytes.data(), ahead.size() / 16);
    }

    // Two floats at a time widen straight from memory. The texel's offset is
    // counted in bytes, t x 16, as the stream's 16-byte position entries are,
    // so that one shift serves both.
    static void ReadTexel(const DecodedBlock& run, std::uint32_t t, ChannelValues& values) noexcept {
        const std::uint8_t* texel = reinterpret_cast<const std::uint8_t*>(run.texels.data()) + run.current + t * 16ul;
        const auto widen = [](const std::uint8_t* pair) {
            return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pair))));
        };
        _mm_storeu_pd(&values[ChannelIndex(ChannelId::Red)], widen(texel));
        _mm_storeu_pd(&values[ChannelIndex(ChannelId::Blue)], widen(texel + 8));
    }

    static constexpr BlockChannels kChannels{{ChannelId::Red, -kLargestFloat, kLargestFloat, true},
                                             {ChannelId::Green, -kLargestFloat, kLargestFloat, true},
                                             {ChannelId::Blue, -kLargestFloat, kLargestFloat, true},
                                             {ChannelId::Alpha, -kLargestFloat, kLargestFloat, true}};
    // A reserved encoding: it decodes to NaN.
    static constexpr PixelBlock kFillBlock{};
};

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
