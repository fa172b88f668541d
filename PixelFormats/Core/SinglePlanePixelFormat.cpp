/*
 * Forwards the whole-image operations to the plane operations that the concrete format supplies,
 * each time with plane 0 of the image.
 */
#include "PixelFormats/Core/SinglePlanePixelFormat.h"

namespace Tolk {

InputPixelStreamPtr SinglePlanePixelFormat::CreateInputStream(const Image& image) const {
    return CreatePlaneInputStream(image.GetPlane(0));
}

ChannelStats SinglePlanePixelFormat::ComputeStats(const Image& image) const {
    // Zeroed by its member initialisers, so a plane that cannot be read reports 0 throughout.
    ChannelStats stats;
    ComputePlaneStats(stats, image.GetPlane(0));
    return stats;
}

OutputPixelStreamPtr SinglePlanePixelFormat::CreateOutputStream(const Image& image) const {
    return CreatePlaneOutputStream(image.GetPlane(0));
}

void SinglePlanePixelFormat::Fill(const Image& image, std::uint64_t mode) const { FillPlane(image.GetPlane(0), mode); }

}  // namespace Tolk
