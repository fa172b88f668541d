/*
 * Describes the desktop OpenGL formats as constant tables: one keyed by a pixel-transfer format
 * and type together, one by internal format. A macro turns each entry into a row whose builder is
 * picked by pixel struct, so rows over the same struct share a builder and differ in number, name
 * or flags. Beside each row array lies a slot array of equal length, and a table object exposes
 * the two to other sources. Nothing is constructed here: a format object comes into being when a
 * slot's Build is called with its row and the table's API.
 */
#include <GL/gl.h>
#include <GL/glext.h>

#include "PixelFormats/Simple/CatalogueFlags.h"
#include "PixelFormats/Simple/FormatCatalogue.h"
#include "PixelFormats/Simple/PixelStructs.h"

namespace Tolk {
namespace {

using namespace CatalogueFlags;

// A pixel-transfer pair is named by its type alone: the enumerator's name without GL_.
#define PAIR(type, format, Pixel, ...) \
    CatalogueRow { GLFormatTypeNumber(GL_##format, GL_##type), #type, Over<Pixel> __VA_OPT__(, ) __VA_ARGS__ }

// By type. Depth and stencil pairs take the buffer enums DEPTH and STENCIL as
// their format. The packed types keep the structs they were published with,
// also where the packing suggests another order: the REV types with RGBA are
// blue first, 10_10_10_2 shares the struct of 2_10_10_10_REV, and the packed
// float types pair with RGBA.
constexpr auto kOpenGLPairRows = std::to_array<CatalogueRow>({
    PAIR(UNSIGNED_BYTE, LUMINANCE, L8UintPixel),
    PAIR(UNSIGNED_BYTE, LUMINANCE_ALPHA, L8A8UintPixel),
    PAIR(UNSIGNED_BYTE, ALPHA, A8UintPixel),
    PAIR(UNSIGNED_BYTE, RED, R8UintPixel),
    PAIR(UNSIGNED_BYTE, RED_INTEGER, R8UintPixel, Integer),
    PAIR(UNSIGNED_BYTE, RG, R8G8UintPixel),
    PAIR(UNSIGNED_BYTE, RGB, R8G8B8UintPixel),
    PAIR(UNSIGNED_BYTE, RGBA, R8G8B8A8UintPixel),
    PAIR(UNSIGNED_BYTE, RGBA_INTEGER, R8G8B8A8UintPixel, Integer),
    PAIR(UNSIGNED_BYTE, BGR, B8G8R8UintPixel),
    PAIR(UNSIGNED_BYTE, BGRA, B8G8R8A8UintPixel),
    PAIR(UNSIGNED_BYTE, STENCIL, S8UintPixel),

    PAIR(BYTE, LUMINANCE, L8SintPixel),
    PAIR(BYTE, LUMINANCE_INTEGER_EXT, L8SintPixel, Integer),
    PAIR(BYTE, LUMINANCE_ALPHA, L8A8SintPixel),
    PAIR(BYTE, ALPHA, A8SintPixel),
    PAIR(BYTE, ALPHA_INTEGER, A8SintPixel, Integer),
    PAIR(BYTE, RED, R8SintPixel),
    PAIR(BYTE, RED_INTEGER, R8SintPixel, Integer),
    PAIR(BYTE, RG, R8G8SintPixel),
    PAIR(BYTE, RG_INTEGER, R8G8SintPixel, Integer),
    PAIR(BYTE, RGB, R8G8B8SintPixel),
    PAIR(BYTE, RGB_INTEGER, R8G8B8SintPixel, Integer),
    PAIR(BYTE, RGBA, R8G8B8A8SintPixel),
    PAIR(BYTE, RGBA_INTEGER, R8G8B8A8SintPixel, Integer),
    PAIR(BYTE, BGR, B8G8R8SintPixel),
    PAIR(BYTE, BGR_INTEGER, B8G8R8SintPixel, Integer),
    PAIR(BYTE, BGRA, B8G8R8A8SintPixel),
    PAIR(BYTE, BGRA_INTEGER, B8G8R8A8SintPixel, Integer),

    PAIR(UNSIGNED_SHORT, DEPTH, D16UintPixel),
    PAIR(UNSIGNED_SHORT, STENCIL, S16UintPixel),
    PAIR(UNSIGNED_SHORT, BGRA, B16G16R16A16UintPixel),
    PAIR(UNSIGNED_SHORT, RGBA, R16G16B16A16UintPixel),
    PAIR(UNSIGNED_SHORT, RGBA_INTEGER, R16G16B16A16UintPixel, Integer),
    PAIR(UNSIGNED_SHORT, RGB_INTEGER, R16G16B16UintPixel, Integer),
    PAIR(UNSIGNED_SHORT, RG_INTEGER, R16G16UintPixel, Integer),
    PAIR(UNSIGNED_SHORT, RG, R16G16UintPixel),
    PAIR(UNSIGNED_SHORT, RED, R16UintPixel),
    PAIR(UNSIGNED_SHORT, RED_INTEGER, R16UintPixel, Integer),
    PAIR(UNSIGNED_SHORT, ALPHA, A16UintPixel),

    PAIR(SHORT, BGRA, B16G16R16A16SintPixel),
    PAIR(SHORT, RGBA, R16G16B16A16SintPixel),
    PAIR(SHORT, RGBA_INTEGER, R16G16B16A16SintPixel, Integer),
    PAIR(SHORT, RGB_INTEGER, R16G16B16SintPixel, Integer),
    PAIR(SHORT, RG_INTEGER, R16G16SintPixel, Integer),
    PAIR(SHORT, RED, R16SintPixel),
    PAIR(SHORT, RED_INTEGER, R16SintPixel, Integer),
    PAIR(SHORT, ALPHA, A16SintPixel),

    PAIR(UNSIGNED_INT, DEPTH, D32UintPixel),
    PAIR(UNSIGNED_INT, RED_INTEGER, R32UintPixel, Integer),
    PAIR(UNSIGNED_INT, RGBA_INTEGER, R32G32B32A32UintPixel, Integer),

    PAIR(INT, RED_INTEGER, R32SintPixel, Integer),
    PAIR(INT, RGBA_INTEGER, R32G32B32A32SintPixel, Integer),

    PAIR(FLOAT, RGBA, R32G32B32A32FloatPixel),
    PAIR(FLOAT, BGRA, B32G32R32A32FloatPixel),
    PAIR(FLOAT, RGB, R32G32B32FloatPixel),
    PAIR(FLOAT, LUMINANCE, L32FloatPixel),
    PAIR(FLOAT, LUMINANCE_ALPHA, L32A32FloatPixel),
    PAIR(FLOAT, ALPHA, A32FloatPixel),
    PAIR(FLOAT, DEPTH, D32FloatPixel),
    PAIR(FLOAT, STENCIL, S32FloatPixel),
    PAIR(FLOAT, RED, R32FloatPixel),
    PAIR(FLOAT, RG, R32G32FloatPixel),

    PAIR(HALF_FLOAT, RGBA, R16G16B16A16FloatPixel),
    PAIR(HALF_FLOAT, BGRA, B16G16R16A16FloatPixel),
    PAIR(HALF_FLOAT, RGB, R16G16B16FloatPixel),
    PAIR(HALF_FLOAT, LUMINANCE_ALPHA, L16A16FloatPixel),
    PAIR(HALF_FLOAT, LUMINANCE, L16FloatPixel),
    PAIR(HALF_FLOAT, ALPHA, A16FloatPixel),
    PAIR(HALF_FLOAT, RED, R16FloatPixel),
    PAIR(HALF_FLOAT, RG, R16G16FloatPixel),

    PAIR(UNSIGNED_SHORT_5_6_5, RGB, G5B6R5UintPixel),
    PAIR(UNSIGNED_SHORT_4_4_4_4, RGBA, A4B4G4R4UintPixel),
    PAIR(UNSIGNED_SHORT_4_4_4_4_REV, RGBA, B4G4R4A4UintPixel),
    PAIR(UNSIGNED_SHORT_5_5_5_1, RGBA, A1B5G5R5UintPixel),
    PAIR(UNSIGNED_SHORT_1_5_5_5_REV, RGBA, B5G5R5A1UintPixel),
    PAIR(UNSIGNED_INT_8_8_8_8, RGBA, A8B8G8R8UintPixel),
    PAIR(UNSIGNED_INT_8_8_8_8_REV, RGBA, B8G8R8A8UintPixel),
    PAIR(UNSIGNED_INT_10_10_10_2, RGBA, R10G10B10A2UintPixel),
    PAIR(UNSIGNED_INT_10_10_10_2, RGBA_INTEGER, R10G10B10A2UintPixel, Integer),
    PAIR(UNSIGNED_INT_2_10_10_10_REV, RGBA, R10G10B10A2UintPixel),
    PAIR(UNSIGNED_INT_10F_11F_11F_REV, RGBA, R11G11B10FloatPixel),
    PAIR(UNSIGNED_INT_5_9_9_9_REV, RGBA, R9G9B9E5FloatPixel),
    PAIR(UNSIGNED_INT_24_8, DEPTH_STENCIL, D24S8UintPixel, Integer),
});

#undef PAIR

// Uniqueness is the test here because the rows are grouped by type for reading, so their numbers
// need not ascend. The name cannot tell rows apart: twelve of them are called "UNSIGNED_BYTE" and
// differ in format. The struct cannot either, since UNSIGNED_INT_10_10_10_2 and
// UNSIGNED_INT_2_10_10_10_REV both use R10G10B10A2UintPixel with RGBA. Only the number made from
// format and type identifies a row, and repeating a pair stops the build.
static_assert(NumbersAreDistinct(kOpenGLPairRows));
// Slot i belongs to row i, and the length is taken from the rows, so a new row gets its slot
// without further edits. The array is not const because Build writes the object and its pointer
// into the slot. Constant initialization makes every slot empty before any dynamic initializer
// runs, so a Build made during startup cannot be undone by a later initialization of the array. A
// slot must stay where it is: its pointer refers to an object inside its own storage, and a copy
// would still point into the original.
constinit std::array<CatalogueSlot, kOpenGLPairRows.size()> g_pairSlots;

// An internal format is named by its enumerator without GL_.
#define INTERNAL(name, Pixel, ...) CatalogueRow { GL_##name, #name, Over<Pixel> __VA_OPT__(, ) __VA_ARGS__ }

// Alpha, red, red-green, RGB, RGBA, luminance, intensity, luminance-alpha,
// depth, stencil. Two rows carry a value that OpenGL gives another name:
// "SLUMINANCE" is SLUMINANCE8, and "UNSIGNED_INT" is the type's value.
constexpr auto kOpenGLInternalRows = std::to_array<CatalogueRow>({
    INTERNAL(ALPHA4, A4X4UintPixel),
    INTERNAL(ALPHA8, A8UintPixel),
    INTERNAL(ALPHA12, A12X4UintPixel),
    INTERNAL(ALPHA16, A16UintPixel),

    INTERNAL(R8, R8UintPixel),
    INTERNAL(R8UI, R8UintPixel, Integer),
    INTERNAL(R8_SNORM, R8SintPixel),
    INTERNAL(R8I, R8SintPixel, Integer),
    INTERNAL(R16, R16UintPixel),
    INTERNAL(R16UI, R16UintPixel, Integer),
    INTERNAL(R16_SNORM, R16SintPixel),
    INTERNAL(R16I, R16SintPixel, Integer),
    INTERNAL(R16F, R16FloatPixel),
    INTERNAL(R32F, R32FloatPixel),
    INTERNAL(R32I, R32SintPixel, Integer),
    INTERNAL(R32UI, R32UintPixel, Integer),

    INTERNAL(RG8, R8G8UintPixel),
    INTERNAL(RG8UI, R8G8UintPixel, Integer),
    INTERNAL(RG8_SNORM, R8G8SintPixel),
    INTERNAL(RG8I, R8G8SintPixel, Integer),
    INTERNAL(RG16, R16G16UintPixel),
    INTERNAL(RG16UI, R16G16UintPixel, Integer),
    INTERNAL(RG16_SNORM, R16G16SintPixel),
    INTERNAL(RG16I, R16G16SintPixel, Integer),
    INTERNAL(RG16F, R16G16FloatPixel),
    INTERNAL(RG32F, R32G32FloatPixel),
    INTERNAL(UNSIGNED_INT, R32G32UintPixel, Integer),
    INTERNAL(RG32UI, R32G32UintPixel, Integer),
    INTERNAL(RG32I, R32G32SintPixel, Integer),

    INTERNAL(R3_G3_B2, R3G3B2UintPixel),
    INTERNAL(RGB4, R4G4B4X4UintPixel),
    INTERNAL(RGB5, R5G5B5X1UintPixel),
    INTERNAL(RGB565, G5B6R5UintPixel),
    INTERNAL(RGB8, R8G8B8UintPixel),
    INTERNAL(SRGB8, R8G8B8UintPixel, SRGB),
    INTERNAL(RGB8UI, R8G8B8UintPixel, Integer),
    INTERNAL(RGB8_SNORM, R8G8B8SintPixel),
    INTERNAL(RGB8I, R8G8B8SintPixel, Integer),
    INTERNAL(RGB10, R10G10B10X2UintPixel),
    INTERNAL(RGB12, R12G12B12X4UintPixel),
    INTERNAL(RGB16, R16G16B16UintPixel),
    INTERNAL(RGB16UI, R16G16B16UintPixel, Integer),
    INTERNAL(RGB16_SNORM, R16G16B16SintPixel),
    INTERNAL(RGB16I, R16G16B16SintPixel, Integer),
    INTERNAL(RGB16F, R16G16B16FloatPixel),
    INTERNAL(RGB32F, R32G32B32FloatPixel),
    INTERNAL(R11F_G11F_B10F, R11G11B10FloatPixel),
    INTERNAL(RGB9_E5, R9G9B9E5FloatPixel),
    INTERNAL(RGB32I, R32G32B32SintPixel, Integer),
    INTERNAL(RGB32UI, R32G32B32UintPixel, Integer),

    INTERNAL(RGBA2, R2G2B2A2UintPixel),
    INTERNAL(RGBA4, R4G4B4A4UintPixel),
    INTERNAL(RGB5_A1, R5G5B5A1UintPixel),
    INTERNAL(RGBA8, R8G8B8A8UintPixel),
    INTERNAL(SRGB8_ALPHA8, R8G8B8A8UintPixel, SRGB),
    INTERNAL(RGBA8UI, R8G8B8A8UintPixel, Integer),
    INTERNAL(RGBA8_SNORM, R8G8B8A8SintPixel),
    INTERNAL(RGBA8I, R8G8B8A8SintPixel, Integer),
    INTERNAL(RGB10_A2, R10G10B10A2UintPixel),
    INTERNAL(RGB10_A2UI, R10G10B10A2UintPixel, Integer),
    INTERNAL(RGBA12, R12G12B12A12UintPixel),
    INTERNAL(RGBA16, R16G16B16A16UintPixel),
    INTERNAL(RGBA16UI, R16G16B16A16UintPixel, Integer),
    INTERNAL(RGBA16_SNORM, R16G16B16A16SintPixel),
    INTERNAL(RGBA16I, R16G16B16A16SintPixel, Integer),
    INTERNAL(RGBA16F, R16G16B16A16FloatPixel),
    INTERNAL(RGBA32F, R32G32B32A32FloatPixel),
    INTERNAL(RGBA32I, R32G32B32A32SintPixel, Integer),
    INTERNAL(RGBA32UI, R32G32B32A32UintPixel, Integer),

    INTERNAL(LUMINANCE4, L4X4UintPixel),
    INTERNAL(LUMINANCE8, L8UintPixel),
    {GL_SLUMINANCE8, "SLUMINANCE", Over<L8UintPixel>, SRGB},
    INTERNAL(LUMINANCE12, L12X4UintPixel),
    INTERNAL(LUMINANCE16, L16UintPixel),

    INTERNAL(INTENSITY4, I4X4UintPixel),
    INTERNAL(INTENSITY8, I8UintPixel),
    INTERNAL(INTENSITY12, I12X4UintPixel),
    INTERNAL(INTENSITY16, I16UintPixel),

    INTERNAL(LUMINANCE4_ALPHA4, L4A4UintPixel),
    INTERNAL(LUMINANCE6_ALPHA2, L6A2UintPixel),
    INTERNAL(LUMINANCE8_ALPHA8, L8A8UintPixel),
    INTERNAL(SLUMINANCE8_ALPHA8, L8A8UintPixel, SRGB),
    INTERNAL(LUMINANCE12_ALPHA4, L12A4UintPixel),
    INTERNAL(LUMINANCE12_ALPHA12, L12A12UintPixel),
    INTERNAL(LUMINANCE16_ALPHA16, L16A16UintPixel),

    INTERNAL(DEPTH_COMPONENT, D16UintPixel),
    INTERNAL(DEPTH_COMPONENT16, D16UintPixel),
    INTERNAL(DEPTH_COMPONENT24, D24X8UintPixel),
    INTERNAL(DEPTH_COMPONENT32, D32UintPixel),
    INTERNAL(DEPTH_COMPONENT32F, D32FloatPixel),
    INTERNAL(DEPTH24_STENCIL8, D24S8UintPixel, Integer),
    INTERNAL(DEPTH32F_STENCIL8, D32FloatS8UintPixel, Integer),

    INTERNAL(STENCIL_INDEX1, S1X7UintPixel, Integer),
    INTERNAL(STENCIL_INDEX4, S4X4UintPixel, Integer),
    INTERNAL(STENCIL_INDEX8, S8UintPixel, Integer),
    INTERNAL(STENCIL_INDEX16, S16UintPixel, Integer),
});

#undef INTERNAL

// Two enumerators can stand for one value, which a glance at the names does not reveal, so the
// values themselves are compared. Adding an INTERNAL row for SLUMINANCE8, for example, would
// repeat the value already held by the "SLUMINANCE" row and fail here. Sharing a struct is fine:
// DEPTH_COMPONENT and DEPTH_COMPONENT16 both use D16UintPixel under different values. An ascending
// check would not hold, as the order follows channel groups: RG32I (0x823B) is followed by
// R3_G3_B2 (0x2A10).
static_assert(NumbersAreDistinct(kOpenGLInternalRows));
// These slots are separate from the pair slots because a slot holds one object for good. Once
// filled, it ignores the API and row passed to a later Build, so whoever walks the table must hand
// each slot the row of the same index: slot 0 goes with ALPHA4, slot 1 with ALPHA8. A mismatch
// would not be noticed by the slot, which keeps no record of its row.
constinit std::array<CatalogueSlot, kOpenGLInternalRows.size()> g_internalSlots;

}  // namespace

// The table holds only views, which stay valid because both arrays have static storage; it is also
// the way other sources reach them, as the arrays are local to this one. Building the first row
// combines GLFormatType with its number into a code, then constructs the plain format over
// L8UintPixel with no flags and the name "UNSIGNED_BYTE". The OpenGL ES pairs use the same API
// value, while the distinctness check sees one table at a time, so a pair added here must not
// repeat one of theirs.
constinit const CatalogueTable kOpenGLPairCatalogue =
    MakeCatalogueTable(FormatApi::GLFormatType, kOpenGLPairRows, g_pairSlots);
// The API value given here goes into the code of every object built from this table, which keeps
// internal formats apart from the pairs even where the plain numbers might coincide. RGBA8,
// SRGB8_ALPHA8 and RGBA8UI show what a row contributes: all three run the same builder over
// R8G8B8A8UintPixel, yet yield objects with their own codes and with no flag, SRGB and Integer
// respectively. MakeCatalogueTable takes one length for both arrays, so passing the pair slots by
// mistake does not compile while the two row counts differ.
constinit const CatalogueTable kOpenGLInternalCatalogue =
    MakeCatalogueTable(FormatApi::GLInternalFormat, kOpenGLInternalRows, g_internalSlots);

}  // namespace Tolk
