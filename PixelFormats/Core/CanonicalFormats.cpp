/*
 * Defines the library's own formats as constant objects and exposes their addresses as static
 * members of PixelFormat. RegisterCanonicalFormats reads those same pointers to enter each object
 * in a registry under its own code. Code that needs one of these formats, such as the default
 * Image constructor, can use the pointer without a registry lookup.
 */
#include "PixelFormats/Core/CanonicalFormats.h"

#include <cstdint>

#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

namespace Tolk {
namespace {

// The element of UNDEFINED: one byte without channels.
struct empty_pixel : PixelBytes<1> {
    using Layout = Fields<X<0, 8>>;
};
static_assert(sizeof(empty_pixel) == 1);

// FormatFlags::None is fixed here for the whole set, the UINT formats included.
template <FormatCode Code, class P>
using CanonicalFormat = PixelFormatCommon<Code, FormatFlags::None, SimplePixelFormatBase<P>>;

// Constant data: built at compile time, so they exist before any initialiser runs.
constinit const CanonicalFormat<0, empty_pixel> g_undefined{"UNDEFINED", kConstantFormat};
// FormatApi::Canonical is 0, so the bare number 1 already equals
// MakeFormatCode(FormatApi::Canonical, 1).
constinit const CanonicalFormat<1, R8G8B8A8UintPixel> g_r8g8b8a8Unorm{"R8G8B8A8_UNORM", kConstantFormat};
constinit const CanonicalFormat<2, B8G8R8A8UintPixel> g_b8g8r8a8Unorm{"B8G8R8A8_UNORM", kConstantFormat};
constinit const CanonicalFormat<3, R32G32B32A32FloatPixel> g_r32g32b32a32Float{"R32G32B32A32_FLOAT", kConstantFormat};
constinit const CanonicalFormat<4, R32UintPixel> g_r32Uint{"R32_UINT", kConstantFormat};
constinit const CanonicalFormat<5, R16UintPixel> g_r16Uint{"R16_UINT", kConstantFormat};
constinit const CanonicalFormat<6, R8UintPixel> g_r8Uint{"R8_UINT", kConstantFormat};

}  // namespace

const PixelFormat* const PixelFormat::UNDEFINED = &g_undefined;
const PixelFormat* const PixelFormat::R8G8B8A8_UNORM = &g_r8g8b8a8Unorm;
const PixelFormat* const PixelFormat::B8G8R8A8_UNORM = &g_b8g8r8a8Unorm;
const PixelFormat* const PixelFormat::R32G32B32A32_FLOAT = &g_r32g32b32a32Float;
const PixelFormat* const PixelFormat::R32_UINT = &g_r32Uint;
const PixelFormat* const PixelFormat::R16_UINT = &g_r16Uint;
const PixelFormat* const PixelFormat::R8_UINT = &g_r8Uint;

// Each key comes from the object itself, so the code in the registry matches the format's own. The
// objects have static storage, so the references passed stay valid after this returns.
void RegisterCanonicalFormats(PixelFormatRegistry& registry) {
    for (const PixelFormat* format : {PixelFormat::R8G8B8A8_UNORM, PixelFormat::B8G8R8A8_UNORM,
                                      PixelFormat::R32G32B32A32_FLOAT, PixelFormat::R32_UINT, PixelFormat::R16_UINT,
                                      PixelFormat::R8_UINT, PixelFormat::UNDEFINED})
        registry.Register(format->GetCode(), *format);
}

}  // namespace Tolk
