/*
 * Lists formats of the DXGI numbering as constant rows and builds the catalogue table from them. A
 * row pairs a number and a name with either a pixel struct, through Over, or a format class,
 * through OwnClass, and may add a flag. Several rows can share one struct and differ only in
 * number, name and flag: 27 to 30 all use R8G8B8A8UintPixel, as typeless, unflagged, SRGB and
 * integer. Static assertions check the rows and the two separate classes during compilation.
 */
#include "PixelFormats/Simple/CatalogueFlags.h"
#include "PixelFormats/Simple/FormatCatalogue.h"
#include "PixelFormats/Simple/PixelPairFormats.h"
#include "PixelFormats/Simple/PixelStructs.h"

namespace Tolk {
namespace {

using namespace CatalogueFlags;

// By ascending DXGI number. Normalised and typeless formats read the raw
// integers of their width. Deliberately as published: B5G6R5_UNORM keeps blue
// in the low bits, R24_UNORM_X8_TYPELESS reads its red unsigned,
// X24_TYPELESS_G8_UINT shows its stencil as green, and the depth-stencil rows
// are Integer. The 4:2:2 formats have classes of their own. 66 and the BC
// numbers belong to the block-compressed families.
constexpr auto kDXGIRows = std::to_array<CatalogueRow>({
    {1, "R32G32B32A32_TYPELESS", Over<R32G32B32A32UintPixel>, Typeless},
    {2, "R32G32B32A32_FLOAT", Over<R32G32B32A32FloatPixel>},
    {3, "R32G32B32A32_UINT", Over<R32G32B32A32UintPixel>, Integer},
    {4, "R32G32B32A32_SINT", Over<R32G32B32A32SintPixel>, Integer},
    {5, "R32G32B32_TYPELESS", Over<R32G32B32UintPixel>, Typeless},
    {6, "R32G32B32_FLOAT", Over<R32G32B32FloatPixel>},
    {7, "R32G32B32_UINT", Over<R32G32B32UintPixel>, Integer},
    {8, "R32G32B32_SINT", Over<R32G32B32SintPixel>, Integer},
    {9, "R16G16B16A16_TYPELESS", Over<R16G16B16A16UintPixel>, Typeless},
    {10, "R16G16B16A16_FLOAT", Over<R16G16B16A16FloatPixel>},
    {11, "R16G16B16A16_UNORM", Over<R16G16B16A16UintPixel>},
    {12, "R16G16B16A16_UINT", Over<R16G16B16A16UintPixel>, Integer},
    {13, "R16G16B16A16_SNORM", Over<R16G16B16A16SintPixel>},
    {14, "R16G16B16A16_SINT", Over<R16G16B16A16SintPixel>, Integer},
    {15, "R32G32_TYPELESS", Over<R32G32UintPixel>, Typeless},
    {16, "R32G32_FLOAT", Over<R32G32FloatPixel>},
    {17, "R32G32_UINT", Over<R32G32UintPixel>, Integer},
    {18, "R32G32_SINT", Over<R32G32SintPixel>, Integer},
    {19, "R32G8X24_TYPELESS", Over<R32G8X24UintPixel>, Typeless},
    {20, "D32_FLOAT_S8X24_UINT", Over<D32FloatS8X24UintPixel>, Integer},
    {21, "R32_FLOAT_X8X24_TYPELESS", Over<R32FloatX8X24UintPixel>, Typeless},
    {22, "X32_TYPELESS_G8X24_UINT", Over<X32UintG8X24UintPixel>, Integer},
    {23, "R10G10B10A2_TYPELESS", Over<R10G10B10A2UintPixel>, Typeless},
    {24, "R10G10B10A2_UNORM", Over<R10G10B10A2UintPixel>},
    {25, "R10G10B10A2_UINT", Over<R10G10B10A2UintPixel>, Integer},
    {26, "R11G11B10_FLOAT", Over<R11G11B10FloatPixel>},
    {27, "R8G8B8A8_TYPELESS", Over<R8G8B8A8UintPixel>, Typeless},
    {28, "R8G8B8A8_UNORM", Over<R8G8B8A8UintPixel>},
    {29, "R8G8B8A8_UNORM_SRGB", Over<R8G8B8A8UintPixel>, SRGB},
    {30, "R8G8B8A8_UINT", Over<R8G8B8A8UintPixel>, Integer},
    {31, "R8G8B8A8_SNORM", Over<R8G8B8A8SintPixel>},
    {32, "R8G8B8A8_SINT", Over<R8G8B8A8SintPixel>, Integer},
    {33, "R16G16_TYPELESS", Over<R16G16UintPixel>, Typeless},
    {34, "R16G16_FLOAT", Over<R16G16FloatPixel>},
    {35, "R16G16_UNORM", Over<R16G16UintPixel>},
    {36, "R16G16_UINT", Over<R16G16UintPixel>, Integer},
    {37, "R16G16_SNORM", Over<R16G16SintPixel>},
    {38, "R16G16_SINT", Over<R16G16SintPixel>, Integer},
    {39, "R32_TYPELESS", Over<R32UintPixel>, Typeless},
    {40, "D32_FLOAT", Over<D32FloatPixel>},
    {41, "R32_FLOAT", Over<R32FloatPixel>},
    {42, "R32_UINT", Over<R32UintPixel>, Integer},
    {43, "R32_SINT", Over<R32SintPixel>, Integer},
    {44, "R24G8_TYPELESS", Over<R24G8UintPixel>, Typeless},
    {45, "D24_UNORM_S8_UINT", Over<D24S8UintPixel>, Integer},
    {46, "R24_UNORM_X8_TYPELESS", Over<R24SintX8UintPixel>, Typeless},
    {47, "X24_TYPELESS_G8_UINT", Over<S24UintG8UintPixel>, Integer},
    {48, "R8G8_TYPELESS", Over<R8G8UintPixel>, Typeless},
    {49, "R8G8_UNORM", Over<R8G8UintPixel>},
    {50, "R8G8_UINT", Over<R8G8UintPixel>, Integer},
    {51, "R8G8_SNORM", Over<R8G8SintPixel>},
    {52, "R8G8_SINT", Over<R8G8SintPixel>, Integer},
    {53, "R16_TYPELESS", Over<R16UintPixel>, Typeless},
    {54, "R16_FLOAT", Over<R16FloatPixel>},
    {55, "D16_UNORM", Over<D16UintPixel>},
    {56, "R16_UNORM", Over<R16UintPixel>},
    {57, "R16_UINT", Over<R16UintPixel>, Integer},
    {58, "R16_SNORM", Over<R16SintPixel>},
    {59, "R16_SINT", Over<R16SintPixel>, Integer},
    {60, "R8_TYPELESS", Over<R8UintPixel>, Typeless},
    {61, "R8_UNORM", Over<R8UintPixel>},
    {62, "R8_UINT", Over<R8UintPixel>, Integer},
    {63, "R8_SNORM", Over<R8SintPixel>},
    {64, "R8_SINT", Over<R8SintPixel>, Integer},
    {65, "A8_UNORM", Over<A8UintPixel>},
    {67, "R9G9B9E5_SHAREDEXP", Over<R9G9B9E5FloatPixel>},
    {68, "R8G8_B8G8_UNORM", OwnClass<R8G8B8G8Format>},
    {69, "G8R8_G8B8_UNORM", OwnClass<G8R8G8B8Format>},
    {85, "B5G6R5_UNORM", Over<G5B6R5UintPixel>},
    {86, "B5G5R5A1_UNORM", Over<B5G5R5A1UintPixel>},
    {87, "B8G8R8A8_UNORM", Over<B8G8R8A8UintPixel>},
    {88, "B8G8R8X8_UNORM", Over<B8G8R8X8UintPixel>},
    {89, "R10G10B10_XR_BIAS_A2_UNORM", Over<r10g10b10_xr_bias_a2_uint_pixel>},
    {90, "B8G8R8A8_TYPELESS", Over<B8G8R8A8UintPixel>, Typeless},
    {91, "B8G8R8A8_UNORM_SRGB", Over<B8G8R8A8UintPixel>, SRGB},
    {92, "B8G8R8X8_TYPELESS", Over<B8G8R8X8UintPixel>, Typeless},
    {93, "B8G8R8X8_UNORM_SRGB", Over<B8G8R8X8UintPixel>, SRGB},
    {115, "B4G4R4A4_UNORM", Over<B4G4R4A4UintPixel>},
});

// The build stops when a row is out of number order, as 67 placed before 65 would be. Gaps are
// allowed: the numbers run from 1 to 65, then 67 to 69, 85 to 93 and 115. A new row therefore goes
// in at its number, not at the end.
static_assert(NumbersAscend(kDXGIRows));
// An OwnClass row states its number in the table while the class carries its code as a constant of
// its own. The 68 here is a further copy, compared with the class and not with the row, so
// renumbering means changing all three.
static_assert(R8G8B8G8Format::kCode == MakeFormatCode(FormatApi::DXGI, 68));
// The two class names differ only in channel order, so a mix-up is easy to miss; if this class
// carried the code of 68, the build would stop here.
static_assert(G8R8G8B8Format::kCode == MakeFormatCode(FormatApi::DXGI, 69));
// One slot per row, 78 in all; the size comes from the rows, so a new row brings its slot with it.
// Unlike the rows, the array is not const and can be written at run time. With constinit the
// compiler rejects an initialiser that would have to run at load time.
constinit std::array<CatalogueSlot, kDXGIRows.size()> g_slots;

}  // namespace

// Constant-initialised too, so static initialisers in other sources find it complete whatever
// order they run in. The API is given once for the whole table, which is why the rows hold bare
// numbers.
constinit const CatalogueTable kDXGICatalogue =
    MakeCatalogueTable(FormatApi::DXGI, kDXGIRows, g_slots);

}  // namespace Tolk
