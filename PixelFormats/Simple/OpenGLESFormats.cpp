#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "PixelFormats/Simple/FormatCatalogue.h"
#include "PixelFormats/Simple/PixelStructs.h"

namespace Tolk {
namespace {

// The HALF_FLOAT_OES twins of the HALF_FLOAT pairs. The ES headers cannot be
// included beside the desktop ones, so they have a source of their own; their
// BGRA, RED and RG formats carry the desktop values under extension names.
constexpr auto kOpenGLESPairRows = std::to_array<CatalogueRow>({
    {GLFormatTypeNumber(GL_RGBA, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<R16G16B16A16FloatPixel>},
    {GLFormatTypeNumber(GL_BGRA_EXT, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<B16G16R16A16FloatPixel>},
    {GLFormatTypeNumber(GL_RGB, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<R16G16B16FloatPixel>},
    {GLFormatTypeNumber(GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<L16A16FloatPixel>},
    {GLFormatTypeNumber(GL_LUMINANCE, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<L16FloatPixel>},
    {GLFormatTypeNumber(GL_ALPHA, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<A16FloatPixel>},
    {GLFormatTypeNumber(GL_RED_EXT, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<R16FloatPixel>},
    {GLFormatTypeNumber(GL_RG_EXT, GL_HALF_FLOAT_OES), "HALF_FLOAT_OES", Over<R16G16FloatPixel>},
});

static_assert(NumbersAreDistinct(kOpenGLESPairRows));
constinit std::array<CatalogueSlot, kOpenGLESPairRows.size()> g_slots;

}  // namespace

constinit const CatalogueTable kOpenGLESPairCatalogue =
    MakeCatalogueTable(FormatApi::GLFormatType, kOpenGLESPairRows, g_slots);

}  // namespace Tolk
