#pragma once

#include <algorithm>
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
        // Any x, y >= 0 compares below these unsigned exactly when it is below
        // the width and height as a signed position; a negative one never
        // does, and a width or height from 2^63 on is negative as a signed
        // size, so no position lies below it. Bytes too few for one pixel
        // take no pixel at all.
        const bool holdsAPixel = m_data.size() >= kElementSize;
        m_xLimit = holdsAPixel ? SignedLimit(m_size.width) : 0;
        m_yLimit = SignedLimit(m_size.height);
        m_lastStart = holdsAPixel ? m_data.size() - kElementSize : 0;
        std::uint64_t lastRow = 0;
        std::uint64_t lastColumn = 0;
        std::uint64_t end = 0;
        m_offsetsFit = m_xLimit != 0 && m_yLimit != 0 && CheckedMultiply(m_yLimit - 1, m_rowPitch, lastRow) &&
                       CheckedMultiply(m_xLimit, kElementSize, lastColumn) && CheckedAdd(lastRow, lastColumn, end);
    }

    Dimensions GetDimensions() const override { return m_size; }
    const IPixelFormatInternal* GetFormat() const override { return m_format; }

protected:
    static constexpr std::uint64_t SignedLimit(std::uint64_t size) noexcept {
        return static_cast<std::int64_t>(size) < 0 ? 0 : size;
    }

    // Where the value's pixel lies, or null when its position is outside the
    // plane or its bytes would end past the range.
    std::uint8_t* TargetOf(const PixelValue& value) const {
        const auto x = static_cast<std::uint64_t>(value.x);
        const auto y = static_cast<std::uint64_t>(value.y);
        if (x >= m_xLimit || y >= m_yLimit) return nullptr;
        std::uint64_t offset = 0;
        if (m_offsetsFit) [[likely]]
            offset = y * m_rowPitch + x * kElementSize;
        else if (!CheckedElementOffset(m_rowPitch, value.y, value.x, kElementSize, offset))
            return nullptr;
        return offset <= m_lastStart ? m_data.begin() + offset : nullptr;
    }

    const IPixelFormatInternal* m_format;
    SharedByteRange m_data;
    Dimensions m_size;
    std::uint64_t m_rowPitch;

private:
    std::uint64_t m_xLimit = 0;
    std::uint64_t m_yLimit = 0;
    std::uint64_t m_lastStart = 0;  // the last offset at which a whole pixel fits
    // Every in-plane offset fits in 64 bits, so Write needs no overflow checks.
    bool m_offsetsFit = false;
};

}  // namespace Tolk
