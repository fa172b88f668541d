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
        m_rowStart = m_data.begin();
    }

    Dimensions GetDimensions() const override { return m_size; }
    const IPixelFormatInternal* GetFormat() const override { return m_format; }

protected:
    static constexpr std::uint64_t SignedLimit(std::uint64_t size) noexcept {
        return static_cast<std::int64_t>(size) < 0 ? 0 : size;
    }

    // Where the value's pixel lies, or null when its position is outside the
    // plane or its bytes would end past the range. Writes mostly stay in the
    // row of the last one, whose checks are worked out once for all of it.
    std::uint8_t* TargetOf(const PixelValue& value) {
        return IsInRow(value) ? RowTarget(value) : TargetInOtherRow(value);
    }

    // Whether the value's pixel is in the row of the last write, where
    // RowTarget finds it with no further check.
    bool IsInRow(const PixelValue& value) const noexcept {
        return value.y == m_rowY && static_cast<std::uint64_t>(value.x) < m_rowWidth;
    }
    std::uint8_t* RowTarget(const PixelValue& value) const noexcept {
        return m_rowStart + static_cast<std::uint64_t>(value.x) * kElementSize;
    }

    // TargetOf outside the row, which it enters. Apart, so that the write
    // inside the row saves and restores no registers.
    [[gnu::noinline]] std::uint8_t* TargetInOtherRow(const PixelValue& value) {
        const auto y = static_cast<std::uint64_t>(value.y);
        if (y >= m_yLimit) return nullptr;
        EnterRow(value.y);
        return IsInRow(value) ? RowTarget(value) : nullptr;
    }

    const IPixelFormatInternal* m_format;
    SharedByteRange m_data;
    Dimensions m_size;
    std::uint64_t m_rowPitch;

private:
    // Row y of the plane takes the columns below m_rowWidth: they are inside
    // the plane and their bytes lie wholly inside the range, so each offset
    // fits in 64 bits. An offset that would overflow counts as past the end.
    void EnterRow(std::int64_t y) {
        m_rowY = y;
        m_rowWidth = 0;
        std::uint64_t rowOffset = 0;
        if (m_xLimit == 0 || !CheckedMultiply(static_cast<std::uint64_t>(y), m_rowPitch, rowOffset) ||
            rowOffset > m_lastStart)
            return;
        m_rowStart = m_data.begin() + rowOffset;
        m_rowWidth = std::min(m_xLimit, (m_lastStart - rowOffset) / kElementSize + 1);
    }

    std::uint64_t m_xLimit = 0;
    std::uint64_t m_yLimit = 0;
    std::uint64_t m_lastStart = 0;  // the last offset at which a whole pixel fits
    // The row of the last write inside the plane (none yet: no column is in it).
    std::int64_t m_rowY = -1;
    std::uint64_t m_rowWidth = 0;
    std::uint8_t* m_rowStart = nullptr;
};

}  // namespace Tolk
