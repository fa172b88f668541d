/*
 * Turns the engine's texture entries into texture resources with mips and images.
 * GetTexturesForRange asks a callback for the entries of one erg, and DXTextureToTextureResource
 * converts each: it picks format and type from the view or the resource, takes the visible mips
 * and slices from GetDXTextureLayoutAttributes, and has BuildTextureMips cut the data into images.
 * Sizes come from ComputePitch, driven by a rule per DXGI format. Size arithmetic is checked or
 * saturating, so oversized dimensions end in errors or empty data ranges rather than wrapped
 * offsets.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/TextureDescriptions.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/Log/Alert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace ostrum::qel {
namespace {

using Tolk::CheckedAdd;
using Tolk::CheckedMultiply;
using Tolk::SaturatingAdd;
using Tolk::SaturatingMultiply;

// A view value that is not given.
constexpr std::uint32_t kNotGiven = 0xFFFFFFFFu;
// The alignments Direct3D 12 asks for texture rows and subresources in buffers. Both are powers of
// two, as AlignUp requires.
constexpr std::uint64_t kRowPitchAlignment = 256;
constexpr std::uint64_t kMipAlignment = 512;
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint64_t>::max();

// In DXGI numbering these are BC1 to BC5 and then BC6H and BC7.
bool IsBlockCompressed(std::uint32_t format) {
    return (format >= 70 && format <= 84) || (format >= 94 && format <= 99);
}

// The least multiple of the power of two at or above the value; the greatest
// multiple when that does not fit.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    std::uint64_t sum = 0;
    // With 300 and an alignment of 256 the sum is 555, and masking the low bits gives 512. On
    // overflow the mask is applied to the largest value instead.
    return (CheckedAdd(value, alignment - 1, sum) ? sum : kMaxSize) & ~(alignment - 1);
}

// Adds the remainder test instead of divisor - 1, so it cannot overflow: 10 by 4 gives 2 + 1.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t divisor) { return value / divisor + (value % divisor != 0); }

// ---- Pitch rules ----------------------------------------------------------------

// How the rows of one slice, of every plane, follow from the height.
enum class SliceRows {
    Height,
    // Rows of 4 x 4 blocks, at least 1.
    BlockRows,
    // Luma, then chroma of half the height rounded up (4:2:0).
    HeightAndHalf,
    // Luma, then chroma of the same height (4:1:1, planar 4:2:2).
    TwiceHeight,
    // Luma, then chroma of the height rounded up to even (V208).
    HeightAndEvenHeight,
    // Luma, then chroma of four times half the height rounded down (V408).
    HeightAndFourHalfHeights,
};

// The row pitch is ceil(width x texelBits / granuleBits) units of unitBytes,
// and at least minUnits of them; the slice pitch is the row pitch times the
// slice's rows.
struct PitchRule {
    // For most special rules this is 1, so the "bits" are simply texels and granuleBits is the
    // number of texels in a unit.
    std::uint32_t texelBits;
    std::uint32_t granuleBits;
    std::uint32_t unitBytes;
    std::uint32_t minUnits;
    SliceRows rows;
};

// A width of 5 makes 3 pairs of 4 bytes, a row of 12 bytes.
constexpr PitchRule kPixelPairs{1, 2, 4, 0, SliceRows::Height};
constexpr PitchRule kWidePixelPairs{1, 2, 8, 0, SliceRows::Height};
// A width of 10 makes 3 blocks, 24 bytes here and 48 with 16-byte blocks. The minimum of 1 keeps a
// whole block even for a width of 0.
constexpr PitchRule kBlocks8{1, 4, 8, 1, SliceRows::BlockRows};
constexpr PitchRule kBlocks16{1, 4, 16, 1, SliceRows::BlockRows};
// At 5 x 5 the row is 3 units of 2 bytes and the slice has 5 + 3 rows, so the slice takes 6 x 8 =
// 48 bytes.
constexpr PitchRule kPlanar420{1, 2, 2, 0, SliceRows::HeightAndHalf};
constexpr PitchRule kWidePlanar420{1, 2, 4, 0, SliceRows::HeightAndHalf};
// A width of 6 makes 2 units of 4 bytes, and the row count is doubled.
constexpr PitchRule kPlanar411{1, 4, 4, 0, SliceRows::TwiceHeight};
constexpr PitchRule kPlanar422{1, 2, 2, 0, SliceRows::TwiceHeight};
// A height of 5 gives 5 + 6 = 11 rows here, but 5 + 2 x 4 = 13 under the next rule.
constexpr PitchRule kPlanar440{1, 1, 1, 0, SliceRows::HeightAndEvenHeight};
constexpr PitchRule kPlanar444{1, 1, 1, 0, SliceRows::HeightAndFourHalfHeights};

// Bits per texel of the formats measured by their bit count, by DXGI number range.
struct BitsRow {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t bits;
};
// Numbers missing here are either handled by the switch in PitchRuleOf or have no rule at all.
constexpr BitsRow kBitsPerTexel[] = {
    {1, 4, 128},   {5, 8, 96},     {9, 22, 64},    {23, 47, 32},   {48, 59, 16},   {60, 65, 8},
    {66, 66, 1},   {67, 67, 32},   {85, 86, 16},   {87, 93, 32},   {100, 101, 32}, {102, 102, 64},
    {111, 113, 8}, {114, 115, 16}, {116, 117, 32}, {189, 189, 32}, {190, 190, 8},
};
static_assert(std::is_sorted(std::begin(kBitsPerTexel), std::end(kBitsPerTexel),
                             [](const BitsRow& a, const BitsRow& b) { return a.last < b.first; }));

// Formats measured in pairs, blocks or planes are matched first, and the rest go by bit count. An
// empty result means the format has no known layout.
std::optional<PitchRule> PitchRuleOf(std::uint32_t format) {
    switch (format) {
        case 68: case 69: case 107: return kPixelPairs;
        case 108: case 109: return kWidePixelPairs;
        case 70: case 71: case 72: case 79: case 80: case 81: return kBlocks8;
        case 73: case 74: case 75: case 76: case 77: case 78: case 82: case 83: case 84:
        case 94: case 95: case 96: case 97: case 98: case 99: return kBlocks16;
        case 103: case 106: return kPlanar420;
        case 104: case 105: case 118: case 119: case 120: return kWidePlanar420;
        case 110: return kPlanar411;
        case 130: return kPlanar422;
        case 131: return kPlanar440;
        case 132: return kPlanar444;
        default: break;
    }
    for (const BitsRow& row : kBitsPerTexel) {
        // Granules of 8 bits and units of 1 byte round the row up to whole bytes: format 28 at
        // width 10 takes 40 bytes, and the 1-bit format 66 takes 2.
        if (format >= row.first && format <= row.last) return PitchRule{row.bits, 8, 1, 0, SliceRows::Height};
    }
    return std::nullopt;
}

// Returns false when the row count does not fit in 64 bits; the value in rows must not be used
// then.
bool RowsOfSlice(SliceRows rule, std::uint64_t height, std::uint64_t& rows) {
    std::uint64_t chroma = 0;
    switch (rule) {
        case SliceRows::Height:
            rows = height;
            return true;
        case SliceRows::BlockRows:
            rows = std::max<std::uint64_t>(1, CeilDiv(height, 4));
            return true;
        case SliceRows::HeightAndHalf:
            return CheckedAdd(height, CeilDiv(height, 2), rows);
        case SliceRows::TwiceHeight:
            return CheckedMultiply(height, 2, rows);
        case SliceRows::HeightAndEvenHeight:
            return CheckedMultiply(CeilDiv(height, 2), 2, chroma) && CheckedAdd(height, chroma, rows);
        case SliceRows::HeightAndFourHalfHeights:
            // Halving comes before the multiplication, so an odd last row adds no chroma rows.
            return CheckedMultiply(height / 2, 4, chroma) && CheckedAdd(height, chroma, rows);
    }
    return false;
}

// ---- Views ----------------------------------------------------------------------

// Texture types by view dimension, from 0; dimensions past the end have none.
constexpr TextureType kShaderResourceViewTypes[] = {
    TextureType::None,          TextureType::Buffer,      TextureType::Texture1D,       TextureType::Texture1DArray,
    TextureType::Texture2D,     TextureType::Texture2DArray, TextureType::Texture2DMS,
    // No type for multisampled 2D arrays: such views are not described.
    TextureType::None,          TextureType::Texture3D,   TextureType::TextureCube,     TextureType::TextureCubeArray,
};
// Ties the table's length to the last dimension; a table too short would silently turn the final
// types into None.
static_assert(std::size(kShaderResourceViewTypes) == D3D12_SRV_DIMENSION_TEXTURECUBEARRAY + 1);
constexpr TextureType kUnorderedAccessViewTypes[] = {
    TextureType::None,      TextureType::Buffer,         TextureType::Texture1D, TextureType::Texture1DArray,
    TextureType::Texture2D, TextureType::Texture2DArray, TextureType::None,      TextureType::None,
    TextureType::Texture3D,
};
static_assert(std::size(kUnorderedAccessViewTypes) == D3D12_UAV_DIMENSION_TEXTURE3D + 1);

template <std::size_t N, class Dimension>
TextureType TypeOfDimension(const TextureType (&types)[N], Dimension dimension) {
    // Going through an unsigned 32-bit value turns a negative dimension into a huge index, which
    // the bounds test then maps to None.
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(dimension));
    return index < N ? types[index] : TextureType::None;
}

// Format and dimension lead both view layouts, so either member reads them.
std::uint32_t ViewFormat(const DXTexture& texture) { return texture.view.shaderResource.Format; }

// A dimension of 0 counts as no view, and for other texture kinds the view is not consulted. Type,
// format and layout then come from the resource alone.
bool HasViewDescription(const DXTexture& texture) {
    return (texture.kind == DXTexture::ShaderResource || texture.kind == DXTexture::UnorderedAccess) &&
           texture.view.shaderResource.ViewDimension != 0;
}

// The first two words of a shader-resource view's union, read as the most
// detailed mip and the mip count whatever the dimension.
std::pair<std::uint32_t, std::uint32_t> MipWindowWords(const D3D12_SHADER_RESOURCE_VIEW_DESC& view) {
    std::uint32_t words[2];
    // Copied as bytes so that no particular union member has to be chosen. In the 1D, 2D, 3D and
    // cube layouts, arrays included, these words are MostDetailedMip and MipLevels; the
    // multisampled layout differs, so the caller leaves it out.
    std::memcpy(words, &view.Buffer, sizeof words);
    return {words[0], words[1]};
}

// First slice and slice count of a 1D or 2D array view, in the layout of its kind.
std::pair<std::uint32_t, std::uint32_t> ArrayWindow(const DXTexture& texture, TextureType type) {
    const bool oneDimensional = type == TextureType::Texture1DArray;
    // Callers have checked HasViewDescription, so a kind other than shader resource is an
    // unordered-access view here.
    if (texture.kind == DXTexture::ShaderResource) {
        const D3D12_SHADER_RESOURCE_VIEW_DESC& view = texture.view.shaderResource;
        return oneDimensional ? std::pair{view.Texture1DArray.FirstArraySlice, view.Texture1DArray.ArraySize}
                              : std::pair{view.Texture2DArray.FirstArraySlice, view.Texture2DArray.ArraySize};
    }
    const D3D12_UNORDERED_ACCESS_VIEW_DESC& view = texture.view.unorderedAccess;
    return oneDimensional ? std::pair{view.Texture1DArray.FirstArraySlice, view.Texture1DArray.ArraySize}
                          : std::pair{view.Texture2DArray.FirstArraySlice, view.Texture2DArray.ArraySize};
}

// The view decides when there is one: a 2D resource of 6 slices is a Texture2DArray by itself but
// a TextureCube through a cube view.
TextureType TypeOf(const DXTexture& texture, const D3D12_RESOURCE_DESC& desc) {
    if (!HasViewDescription(texture)) return ResourceDimensionToTextureType(desc.Dimension, desc.DepthOrArraySize);
    if (texture.kind == DXTexture::ShaderResource) {
        return ViewDimensionToTextureType(texture.view.shaderResource.ViewDimension);
    }
    return ViewDimensionToTextureType(texture.view.unorderedAccess.ViewDimension);
}

// ---- Layout walk ----------------------------------------------------------------

struct MipFootprint {
    std::uint64_t rowPitch = 0;
    std::uint64_t slicePitch = 0;
    // Up to the end of the last row's texels.
    std::uint64_t tightSize = 0;
};

// For a 32-bit format at 100 x 50 the row of 400 bytes is aligned to 512 and the slice becomes
// 25600. If one row of texels takes 400 bytes, the tight size is 400 + 49 x 512 = 25488, without
// the padding after the last row.
MipFootprint FootprintOf(const Tolk::PixelFormat& format, std::uint32_t dxgiFormat, std::uint64_t width,
                         std::uint64_t height) {
    MipFootprint footprint;
    // A format without a pitch rule keeps both pitches at 0.
    ComputePitch(dxgiFormat, width, height, footprint.rowPitch, footprint.slicePitch);
    // Block-compressed data has one row per 4 texel rows, with a partial block row counted in
    // full.
    const std::uint64_t rows = IsBlockCompressed(dxgiFormat) ? height / 4 + (height % 4 != 0) : height;
    if (footprint.rowPitch % kRowPitchAlignment != 0) {
        footprint.rowPitch = AlignUp(footprint.rowPitch, kRowPitchAlignment);
        // The slice pitch was computed from the unaligned row, so it has to be redone once the row
        // grows.
        footprint.slicePitch = SaturatingMultiply(footprint.rowPitch, rows);
    }
    // With no rows, rows - 1 would wrap to a huge count, so the tight size stays 0.
    if (rows != 0) {
        footprint.tightSize = SaturatingAdd(format.GetPlaneSize(0, Tolk::Dimensions{width, 1}),
                                            SaturatingMultiply(rows - 1, footprint.rowPitch));
    }
    return footprint;
}

SharedByteRange DataAt(const SharedByteRange& data, std::uint64_t offset, std::uint64_t size) {
    // An offset at or past the end gives an empty range. The same happens for each image when no
    // data was loaded, so images keep their dimensions without bytes.
    return offset < data.size() ? data.SubRange(offset, size) : SharedByteRange();
}

std::uint32_t CategoryOf(std::uint32_t engineCategory) {
    // Maps 1 to 3 onto 0 to 2; other values become 0 as well and cannot be told from 1 afterwards.
    return engineCategory >= 1 && engineCategory <= 3 ? engineCategory - 1 : 0;
}

}  // namespace

// These are the formats with a pixel-pair pitch rule. ComputePitch can measure them, but
// DXTextureToTextureResource turns them down.
bool IsPackedFormat(std::uint32_t dxgiFormat) {
    return dxgiFormat == 68 || dxgiFormat == 69 || dxgiFormat == 107 || dxgiFormat == 108 || dxgiFormat == 109;
}

// Both outputs are written together and on success alone. FootprintOf relies on this: it ignores
// the result and keeps its zeros when the call fails.
HRESULT ComputePitch(std::uint32_t dxgiFormat, std::uint64_t width, std::uint64_t height, std::uint64_t& rowPitch,
                     std::uint64_t& slicePitch) {
    const std::optional<PitchRule> rule = PitchRuleOf(dxgiFormat);
    if (!rule) return E_INVALIDARG;
    std::uint64_t bits = 0;
    std::uint64_t row = 0;
    std::uint64_t rows = 0;
    std::uint64_t slice = 0;
    // The steps run left to right and stop at the first overflow, so each one works on a valid
    // intermediate value.
    if (!CheckedMultiply(width, rule->texelBits, bits) ||
        !CheckedMultiply(std::max<std::uint64_t>(rule->minUnits, CeilDiv(bits, rule->granuleBits)), rule->unitBytes,
                         row) ||
        !RowsOfSlice(rule->rows, height, rows) || !CheckedMultiply(row, rows, slice)) {
        return HRESULT_E_ARITHMETIC_OVERFLOW;
    }
    rowPitch = row;
    slicePitch = slice;
    return S_OK;
}

std::uint32_t MapResourceFlags(std::uint32_t flags) {
    // Moves three bits to new places and drops the rest: flags of 5 become 4 + 32 = 36.
    return ((flags & 1u) ? 4u : 0u) | ((flags & 2u) ? 8u : 0u) | ((flags & 4u) ? 32u : 0u);
}

TextureType ResourceDimensionToTextureType(std::uint32_t dimension, std::uint16_t arraySize) {
    // Applies to 1D and 2D resources; for a 3D resource the same number is the depth and does not
    // make an array. Cubes are never reported here, since a resource's dimension does not tell
    // them from 2D arrays.
    const bool array = arraySize > 1;
    switch (dimension) {
        case D3D12_RESOURCE_DIMENSION_BUFFER: return TextureType::Buffer;
        case D3D12_RESOURCE_DIMENSION_TEXTURE1D: return array ? TextureType::Texture1DArray : TextureType::Texture1D;
        case D3D12_RESOURCE_DIMENSION_TEXTURE2D: return array ? TextureType::Texture2DArray : TextureType::Texture2D;
        case D3D12_RESOURCE_DIMENSION_TEXTURE3D: return TextureType::Texture3D;
        default: return TextureType::None;
    }
}

TextureType ViewDimensionToTextureType(D3D12_SRV_DIMENSION dimension) {
    return TypeOfDimension(kShaderResourceViewTypes, dimension);
}

TextureType ViewDimensionToTextureType(D3D12_UAV_DIMENSION dimension) {
    return TypeOfDimension(kUnorderedAccessViewTypes, dimension);
}

// Writes just the values the dimension has, so the caller must initialize all three. A plain 2D
// view, for example, sets the mip and leaves the slice range alone.
void GetViewSubresourceRange(const D3D12_UNORDERED_ACCESS_VIEW_DESC& view, std::uint32_t& mipSlice,
                             std::uint32_t& firstArraySlice, std::uint32_t& arraySize) {
    switch (view.ViewDimension) {
        case D3D12_UAV_DIMENSION_TEXTURE1D:
            mipSlice = view.Texture1D.MipSlice;
            break;
        case D3D12_UAV_DIMENSION_TEXTURE2D:
            mipSlice = view.Texture2D.MipSlice;
            break;
        case D3D12_UAV_DIMENSION_TEXTURE1DARRAY:
            mipSlice = view.Texture1DArray.MipSlice;
            firstArraySlice = view.Texture1DArray.FirstArraySlice;
            arraySize = view.Texture1DArray.ArraySize;
            break;
        case D3D12_UAV_DIMENSION_TEXTURE2DARRAY:
            mipSlice = view.Texture2DArray.MipSlice;
            firstArraySlice = view.Texture2DArray.FirstArraySlice;
            arraySize = view.Texture2DArray.ArraySize;
            break;
        // A volume has no array slices, so its range of depth slices is reported in the same two
        // outputs.
        case D3D12_UAV_DIMENSION_TEXTURE3D:
            mipSlice = view.Texture3D.MipSlice;
            firstArraySlice = view.Texture3D.FirstWSlice;
            arraySize = view.Texture3D.WSize;
            break;
        default:
            break;
    }
}

// A resource without a description yields static all-zero values, so the returned reference is
// usable for the life of the program and callers need no null test.
const D3D12_RESOURCE_DESC& ResourceDescriptionOf(const D3D12Resource& resource) {
    static const D3D12_RESOURCE_DESC none{};
    const D3D12_RESOURCE_DESC* desc = resource.GetDesc();
    return desc ? *desc : none;
}

// Produces half-open windows: mips from firstMip up to mipEnd and slices from firstSlice up to
// sliceEnd. Without a resource it returns false and leaves out as it was.
bool GetDXTextureLayoutAttributes(const DXTexture& texture, TextureType type, TextureLayoutAttributes& out) {
    if (!texture.resource) return false;
    const D3D12_RESOURCE_DESC& desc = ResourceDescriptionOf(*texture.resource);
    std::uint64_t arraySize = desc.DepthOrArraySize;
    out = TextureLayoutAttributes{};
    // A mip count of 0 stands for the full chain down to 1 x 1.
    const std::uint64_t largest = std::max<std::uint64_t>(desc.Width, desc.Height);
    // The bit width equals the number of halvings down to 1 plus one: a largest side of 1024 gives
    // 11 mips, and 300 gives 9.
    out.mipCount = desc.MipLevels != 0 ? desc.MipLevels : static_cast<std::uint32_t>(std::bit_width(largest));
    out.mipEnd = out.mipCount;
    if (HasViewDescription(texture)) {
        // Narrows the slices to what the view's type exposes. Types not listed, 3D among them,
        // keep the resource's own count.
        switch (type) {
            case TextureType::Texture1D:
            case TextureType::Texture2D:
                arraySize = 1;
                break;
            case TextureType::TextureCube:
                arraySize = 6;
                break;
            case TextureType::Texture1DArray:
            case TextureType::Texture2DArray: {
                const auto [first, size] = ArrayWindow(texture, type);
                out.firstSlice = first;
                arraySize = size;
                break;
            }
            case TextureType::TextureCubeArray: {
                const std::uint32_t cubes = texture.view.shaderResource.TextureCubeArray.NumCubes;
                // Views count cubes while the layout counts faces, so 2 cubes become 12 slices.
                // The product is formed in 64 bits, so a large count cannot wrap.
                arraySize = cubes == kNotGiven ? desc.DepthOrArraySize : std::uint64_t{cubes} * 6;
                break;
            }
            default:
                break;
        }
        // Unordered-access views hold their mip in a different layout; DXTextureToTextureResource
        // sets their window afterwards.
        if (texture.kind == DXTexture::ShaderResource && type != TextureType::Texture2DMS) {
            const auto [mostDetailedMip, mipLevels] = MipWindowWords(texture.view.shaderResource);
            if (mostDetailedMip != kNotGiven) out.firstMip = mostDetailedMip;
            // With 10 mips, a first mip of 3 and 4 levels, the window ends at 7. A level count
            // that is not given leaves the end at 10.
            if (mipLevels != kNotGiven) out.mipEnd = std::min(out.mipEnd, std::uint64_t{out.firstMip} + mipLevels);
        }
    }
    // A window reaching past the resource's slices ends with them: the walk
    // never goes beyond what the resource describes.
    const std::uint64_t slices = std::max<std::uint64_t>(desc.DepthOrArraySize, 1);
    if (type == TextureType::Texture3D) {
        // The count of a volume is its depth, and the walk treats the whole volume as a single
        // slice.
        out.depth = static_cast<std::uint32_t>(std::min(arraySize, slices));
        out.sliceEnd = 1;
    } else {
        out.depth = 1;
        // The sum is taken in 64 bits: an array size of all ones, meaning the rest of the array,
        // would wrap in 32 bits instead of being cut to the resource's slices.
        out.sliceEnd = std::min(std::uint64_t{out.firstSlice} + arraySize, slices);
    }
    return true;
}

// Walks the data slice by slice with the mips of a slice inside, but files the images by mip
// first. Within a mip the index is the depth slice for a volume and the array slice, counted from
// 0, otherwise.
std::vector<TextureMip> BuildTextureMips(const Tolk::PixelFormat& format, std::uint32_t dxgiFormat, TextureType type,
                                         const D3D12_RESOURCE_DESC& desc, const TextureLayoutAttributes& layout,
                                         const SharedByteRange& data) {
    const bool volume = type == TextureType::Texture3D;
    // An empty or inverted window gives no mips instead of a wrapped size.
    std::vector<TextureMip> mips(layout.mipEnd > layout.firstMip ? layout.mipEnd - layout.firstMip : 0);
    std::uint64_t offset = 0;
    for (std::uint64_t slice = 0; slice < layout.sliceEnd; ++slice) {
        std::uint64_t width = desc.Width;
        std::uint64_t height = desc.Height;
        std::uint64_t depth = layout.depth;
        for (std::uint32_t mip = 0; mip < layout.mipCount; ++mip) {
            const MipFootprint footprint = FootprintOf(format, dxgiFormat, width, height);
            if (mip >= layout.firstMip && mip < layout.mipEnd) {
                TextureMip& entry = mips[mip - layout.firstMip];
                entry.format = dxgiFormat;
                // For arrays the size is the same on each pass, so images stored for earlier
                // slices stay in place. For volumes it shrinks with the mip's depth.
                entry.images.resize(volume ? depth : layout.sliceEnd);
                for (std::uint64_t z = 0; z < depth; ++z) {
                    entry.images[volume ? z : slice] =
                        Tolk::Image(format, DataAt(data, offset, footprint.tightSize), Tolk::Dimensions{width, height},
                                    footprint.rowPitch, false);
                    // Between depth slices the full pitch is skipped, but after the last one just
                    // the used bytes: with a tight size of 25488, the alignment below then brings
                    // the offset to 25600.
                    offset = SaturatingAdd(offset, z + 1 < depth ? footprint.slicePitch : footprint.tightSize);
                }
            }
            // An offset that has saturated stays near the maximum here, so later images get empty
            // ranges instead of data from the front.
            offset = AlignUp(offset, kMipAlignment);
            // Ends the chain at a single texel even when mipCount is larger; entries past that
            // point stay default-constructed.
            if (width == 1 && height == 1 && depth == 1) break;
            // Rounds down but never below 1, so a side of 5 goes 5, 2, 1.
            width = std::max<std::uint64_t>(1, width / 2);
            height = std::max<std::uint64_t>(1, height / 2);
            depth = std::max<std::uint64_t>(1, depth / 2);
        }
    }
    return mips;
}

// All refusals come before the first write to out, so a false result leaves it unchanged. Refused
// are entries without a resource, packed formats and types that map to None.
bool DXTextureToTextureResource(TextureResource& out, const DXTexture& in, const IDXFrameFile* engine, bool withData) {
    if (!in.resource) return false;
    const D3D12_RESOURCE_DESC& desc = ResourceDescriptionOf(*in.resource);
    const bool viewed = HasViewDescription(in);
    // A view format of 0 means the view takes over the resource's format; any other value wins,
    // which gives typeless resources a concrete format.
    const std::uint32_t format = viewed && ViewFormat(in) != 0 ? ViewFormat(in) : desc.Format;
    if (IsPackedFormat(format)) return false;
    const TextureType type = TypeOf(in, desc);
    if (type == TextureType::None) return false;
    TextureLayoutAttributes layout;
    // The result can be ignored because the resource was checked on entry.
    GetDXTextureLayoutAttributes(in, type, layout);

    const std::uint64_t id = in.resource->GetId();
    out.type = type;
    out.resourceId = id;
    out.objectId = id;
    // The engine may be null, in which case the name is left as it was.
    if (engine) out.name = engine->GetObjectName(id);
    out.category = CategoryOf(in.category);
    out.viewKind = in.kind;
    if (in.kind == DXTexture::ShaderResource) {
        // The usage of a shader-resource view follows from its type; for other kinds it is derived
        // from the entry's flags.
        out.usage = type == TextureType::Buffer ? 4 : 1;
    } else {
        out.usage = MapResourceFlags(in.flags);
        if (viewed) {
            std::uint32_t mipSlice = 0;
            std::uint32_t firstArraySlice = 0;
            std::uint32_t arraySize = 0;
            // Only the mip is used from this call. The array range is discarded because the layout
            // already holds it, cut to the resource's slices.
            GetViewSubresourceRange(in.view.unorderedAccess, mipSlice, firstArraySlice, arraySize);
            layout.firstMip = mipSlice;
            // An unordered-access view addresses a single mip, so the window is one wide.
            layout.mipEnd = std::uint64_t{mipSlice} + 1;
        }
    }
    out.engineValue0 = static_cast<std::uint32_t>(desc.Layout);
    out.engineValue1 = static_cast<std::uint32_t>(desc.Flags);
    out.sampleCount = desc.SampleDesc.Count;
    out.sampleQuality = desc.SampleDesc.Quality;
    out.firstMip = layout.firstMip;
    out.firstArraySlice = layout.firstSlice;

    SharedByteRange data;
    // When data is not wanted or the resource has none, the range stays empty and the layout is
    // still described in full.
    if (withData && in.resource->GetDataSize() != 0) in.resource->GetData(&data);
    // A buffer has no mip chain, so it becomes one mip with one image over all its bytes. The
    // image is given R8G8B8A8_UNORM while mip.format keeps the actual format.
    if (type == TextureType::Buffer) {
        TextureMip& mip = out.mips.emplace_back();
        mip.format = format;
        mip.images.emplace_back(*Tolk::PixelFormat::R8G8B8A8_UNORM, data, Tolk::Dimensions{desc.Width, desc.Height},
                                0, false);
        return true;
    }
    out.mips = BuildTextureMips(*Tolk::GetPixelFormatByDXGIFormat(format), format, type, desc, layout, data);
    return true;
}

// The list is cleared before the other checks, so each early return leaves it empty instead of
// holding an earlier range's textures.
void StateManager::GetTexturesForRange(std::vector<TextureResource>* textures, const ApiRange& range, bool withData) {
    if (!textures) return;
    textures->clear();
    if (!m_pfnGetTexturesAtErg) return;
    // Kept to the end, because the entries are converted with the engine that belongs to this
    // frame file.
    const FrameFileLock frameFile(m_frameFile);
    if (!frameFile) return;
    std::vector<std::shared_ptr<IDXApiRange>> ergRegions;
    frameFile->ErgRangesToErgRegions({range}, &ergRegions);
    // The callback takes one erg, so a range that maps to several regions or none is reported and
    // yields no textures.
    if (!TOLK_VERIFY(ergRegions.size() == 1, "") || !ergRegions.front()) return;

    std::vector<DXTexture> entries;
    m_pfnGetTexturesAtErg(ergRegions.front(), entries);
    textures->reserve(entries.size());
    for (const DXTexture& entry : entries) {
        // Converts straight into a new last element and removes it on refusal. Order is kept, but
        // after a refusal positions no longer match those of the callback's entries.
        if (!DXTextureToTextureResource(textures->emplace_back(), entry, frameFile->GetDXFrameFile(), withData)) {
            textures->pop_back();
        }
    }
}

}  // namespace ostrum::qel
