#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/PlaneDesc.h"

namespace Tolk {

class PixelFormat;
class IPixelFormatInternal;

// A format and up to four planes. The image shares its plane bytes and never
// owns its format (formats live for the whole process).
struct Image {
    static constexpr std::size_t kMaxPlanes = 4;

    // The UNDEFINED format with four empty planes.
    Image();
    // A one-plane image over `data`. A rowPitch of 0 becomes the format's size
    // of one row of `size` (GetPlaneSize of plane 0 for width x 1).
    Image(const PixelFormat& format, const SharedByteRange& data, const Dimensions& size, std::uint64_t rowPitch, bool flag);
    // The same; a null format stands for UNDEFINED.
    Image(const PixelFormat* format, const SharedByteRange& data, const Dimensions& size, std::uint64_t rowPitch, bool flag);

    // Throws std::out_of_range for an index above 3.
    const PlaneDesc& GetPlane(std::size_t index) const { return planes.at(index); }
    const IPixelFormatInternal* GetFormat() const { return format; }

    const IPixelFormatInternal* format;
    std::array<PlaneDesc, kMaxPlanes> planes;
    // Carried unchanged; nothing in the library reads it.
    bool flag = false;
};

static_assert(sizeof(Image) == 240 && offsetof(Image, format) == 0 && offsetof(Image, planes) == 8 &&
              offsetof(Image, flag) == 232);

}  // namespace Tolk
