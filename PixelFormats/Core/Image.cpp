/*
 * Builds single-plane images: the constructors that take data fill planes[0] and leave the other
 * members at their defaults.
 */
#include "PixelFormats/Core/Image.h"

#include "PixelFormats/Core/PixelFormat.h"

namespace Tolk {

Image::Image() : format(PixelFormat::UNDEFINED->GetInternal()) {}

Image::Image(const PixelFormat& pixelFormat, const SharedByteRange& data, const Dimensions& size, std::uint64_t rowPitch,
             bool imageFlag)
    : format(pixelFormat.GetInternal()), flag(imageFlag) {
    PlaneDesc& plane = planes[0];
    plane.data = data;
    plane.size = size;
    // A pitch of 0 is replaced by the size of plane 0 at the same width and height 1.
    plane.rowPitch = rowPitch != 0 ? rowPitch : pixelFormat.GetPlaneSize(0, Dimensions{size.width, 1});
}

// A null format stands for UNDEFINED.
Image::Image(const PixelFormat* pixelFormat, const SharedByteRange& data, const Dimensions& size, std::uint64_t rowPitch,
             bool imageFlag)
    : Image(pixelFormat != nullptr ? *pixelFormat : *PixelFormat::UNDEFINED, data, size, rowPitch, imageFlag) {}

}  // namespace Tolk
