#pragma once

#include <cstdint>
#include <typeinfo>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/Image.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Core/PixelStreams.h"
#include "PixelFormats/Core/PlaneDesc.h"

namespace Tolk {

class IPixelFormatInternal;

// The interface of every format object. Objects are immutable process-lifetime
// singletons, so every operation is const and thread-safe. The host calls the
// operations by position: their order is fixed. Objects are never deleted
// through this interface, so it has no virtual destructor.
class PixelFormat {
public:
    virtual FormatCode GetCode() const = 0;
    virtual const char* GetName() const = 0;
    // True when the format yields output streams.
    virtual bool IsWritable() const = 0;
    virtual bool IsSRGB() const = 0;
    virtual bool IsInteger() const = 0;
    virtual bool IsTypeless() const = 0;
    virtual std::uint64_t GetPlaneCount() const = 0;
    virtual std::uint64_t GetChannelMask() const = 0;
    // The channels delivered as floating-point values; a subset of the channel mask.
    virtual std::uint64_t GetFloatChannelMask() const = 0;
    // Channel ids present, ascending, terminated by 0; nine entries, static.
    virtual const std::uint64_t* GetChannels() const = 0;
    // Nine entries by channel id: smallest raw value, 0 for absent channels.
    virtual const double* GetMinValues() const = 0;
    // Nine entries by channel id: largest raw value, 0 for absent channels.
    virtual const double* GetMaxValues() const = 0;
    // Bytes of the plane for an image of `size`, rows without gaps; saturates
    // at 2^64 - 1 instead of wrapping.
    virtual std::uint64_t GetPlaneSize(std::uint64_t plane, const Dimensions& size) const = 0;
    virtual Dimensions GetPlaneDimensions(std::uint64_t plane, const Dimensions& size) const = 0;
    virtual const IPixelFormatInternal* GetInternal() const = 0;
    // The whole-image operations read the image's planes as this format; the
    // image's own format is not consulted.
    virtual InputPixelStreamPtr CreateInputStream(const Image& image) const = 0;
    // Starts from all zeros; channels the scan does not reach stay 0.
    virtual ChannelStats ComputeStats(const Image& image) const = 0;
    // Null when the format is not writable.
    virtual OutputPixelStreamPtr CreateOutputStream(const Image& image) const = 0;
    virtual void Fill(const Image& image, std::uint64_t mode) const = 0;
    virtual const std::type_info& GetPixelType() const = 0;
    virtual InputPixelStreamPtr CreatePlaneInputStream(const PlaneDesc& plane) const = 0;
    // Writes min and max of the channels present, once, after the scan; an
    // unreadable plane leaves the record unchanged.
    virtual void ComputePlaneStats(ChannelStats& stats, const PlaneDesc& plane) const = 0;
    // Null when the format is not writable.
    virtual OutputPixelStreamPtr CreatePlaneOutputStream(const PlaneDesc& plane) const = 0;
    // Mode 1 writes the 2 x 2 test pattern into every pixel inside the plane's
    // bytes; any other mode zeroes every byte of the plane's range.
    virtual void FillPlane(const PlaneDesc& plane, std::uint64_t mode) const = 0;

    // The seven canonical formats, codes 0 to 6.
    static const PixelFormat* const UNDEFINED;
    static const PixelFormat* const R8G8B8A8_UNORM;
    static const PixelFormat* const B8G8R8A8_UNORM;
    static const PixelFormat* const R32G32B32A32_FLOAT;
    static const PixelFormat* const R32_UINT;
    static const PixelFormat* const R16_UINT;
    static const PixelFormat* const R8_UINT;

protected:
    constexpr PixelFormat() = default;
    ~PixelFormat() = default;
};

// The format type that images, streams and pixel values keep.
class IPixelFormatInternal : public PixelFormat {
public:
    const IPixelFormatInternal* GetInternal() const final { return this; }

protected:
    constexpr IPixelFormatInternal() = default;
    ~IPixelFormatInternal() = default;
};

// Fill modes; every value other than TestPattern zeroes.
namespace FillMode {
inline constexpr std::uint64_t Zero = 0;
inline constexpr std::uint64_t TestPattern = 1;
}  // namespace FillMode

}  // namespace Tolk
