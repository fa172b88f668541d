#pragma once

#include "PixelFormats/Core/PixelFormat.h"

namespace Tolk {

// Base of every one-plane format: plane 0 is the image, other plane indices
// are answered with nothing. The whole-image operations use plane 0 of the
// image and this format.
class SinglePlanePixelFormat : public IPixelFormatInternal {
public:
    std::uint64_t GetPlaneCount() const override { return 1; }
    Dimensions GetPlaneDimensions(std::uint64_t plane, const Dimensions& size) const override {
        return plane == 0 ? size : Dimensions{};
    }
    InputPixelStreamPtr CreateInputStream(const Image& image) const override;
    ChannelStats ComputeStats(const Image& image) const override;
    OutputPixelStreamPtr CreateOutputStream(const Image& image) const override;
    void Fill(const Image& image, std::uint64_t mode) const override;

protected:
    constexpr SinglePlanePixelFormat() = default;
    ~SinglePlanePixelFormat() = default;
};

}  // namespace Tolk
