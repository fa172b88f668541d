#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/PixelStreams.h"
#include "PixelFormats/Core/PlaneDesc.h"

namespace Tolk {

// Writing side over one plane of pixel struct P. The bytes are not clipped;
// every write is checked against them without wrap-around.
template <class P, std::size_t ElementSize = sizeof(P)>
class OutputPixelStreamBase : public IOutputPixelStream {
public:
    static constexpr std::uint64_t kElementSize = ElementSize;
    static_assert(kElementSize > 0);

    OutputPixelStreamBase(const IPixelFormatInternal* format, const PlaneDesc& plane)
        : m_format(format), m_data(plane.data), m_size(plane.size), m_rowPitch(plane.rowPitch) {
        if (m_rowPitch == 0) m_rowPitch = SaturatingMultiply(m_size.width, kElementSize);
    }

    Dimensions GetDimensions() const override { return m_size; }
    const IPixelFormatInternal* GetFormat() const override { return m_format; }

protected:
    // Where the value's pixel lies, or null when its position is outside the
    // plane or its bytes would end past the range.
    std::uint8_t* TargetOf(const PixelValue& value) const {
        if (value.x < 0 || value.x >= static_cast<std::int64_t>(m_size.width) || value.y < 0 ||
            value.y >= static_cast<std::int64_t>(m_size.height))
            return nullptr;
        std::uint64_t offset = 0;
        if (!CheckedElementOffset(m_rowPitch, value.y, value.x, kElementSize, offset) ||
            !FitsWithin(offset, kElementSize, m_data.size()))
            return nullptr;
        return m_data.begin() + offset;
    }

    const IPixelFormatInternal* m_format;
    SharedByteRange m_data;
    Dimensions m_size;
    std::uint64_t m_rowPitch;
};

}  // namespace Tolk
