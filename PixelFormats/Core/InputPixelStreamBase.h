#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/PixelStreams.h"
#include "PixelFormats/Core/PlaneDesc.h"

namespace Tolk {

// Cursor over the elements of one plane: a pixel struct, or a stored block for
// the block-compressed streams (whose element size differs from sizeof(E)).
// Positions compare signed against the size. Offsets and positions never wrap:
// any pixel whose bytes cannot be addressed in 64 bits counts as past the end.
template <class E, std::size_t ElementSize = sizeof(E)>
class InputPixelStreamBase : public IInputPixelStream {
public:
    static constexpr std::uint64_t kElementSize = ElementSize;
    static_assert(kElementSize > 0);

    // Shares the plane's bytes, derives a pitch of 0 as width x element size and
    // clips the bytes to height x pitch, so the walk ends right after the last row.
    InputPixelStreamBase(const IPixelFormatInternal* format, const PlaneDesc& plane)
        : m_data(plane.data), m_size(plane.size), m_rowPitch(plane.rowPitch) {
        if (m_rowPitch == 0) m_rowPitch = SaturatingMultiply(m_size.width, kElementSize);
        const std::uint64_t covered = SaturatingMultiply(m_size.height, m_rowPitch);
        if (covered < m_data.size()) m_data = m_data.SubRange(0, covered);
        m_elementLimit = m_data.size() >= kElementSize ? m_data.size() - kElementSize + 1 : 0;
        m_value.format = format;
    }

    Dimensions GetDimensions() const override { return m_size; }
    // Final: every stream over this base ends where its bytes end.
    bool IsAtEnd() const final { return m_offset >= m_elementLimit; }
    PixelPosition GetPosition() const override { return m_position; }

    void Seek(const PixelPosition& position) override {
        m_position = position;
        m_offset = m_data.size();
        std::uint64_t offset = 0;
        if (IsInside(position) && CheckedElementOffset(m_rowPitch, position.y, position.x, kElementSize, offset))
            m_offset = offset;
    }

    void Rewind() override {
        m_offset = 0;
        m_position = PixelPosition{};
    }

    const IPixelFormatInternal* GetFormat() const override { return m_value.format; }

protected:
    std::int64_t SignedWidth() const { return static_cast<std::int64_t>(m_size.width); }
    std::int64_t SignedHeight() const { return static_cast<std::int64_t>(m_size.height); }

    bool IsInside(const PixelPosition& p) const {
        return p.x >= 0 && p.x < SignedWidth() && p.y >= 0 && p.y < SignedHeight();
    }

    const std::uint8_t* CurrentBytes() const { return m_data.begin() + m_offset; }

    void ClearValues() {
        for (double& v : m_value.values) v = 0.0;
    }

    // Stamps the value with the current position and steps to the next pixel
    // in row order; at a row change the offset is set afresh from the row.
    const PixelValue* StampAndAdvance() {
        const std::int64_t x = m_position.x;
        m_value.x = x;
        // Keeps the compiler from copying the position with one 16-byte load:
        // the previous Read stored x alone, and a wide load of a narrower
        // store's bytes stalls store forwarding on every pixel.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        const std::int64_t y = m_position.y;
        m_value.y = y;
        m_offset = SaturatingAdd(m_offset, kElementSize);
        std::int64_t nextX = 0;
        if (!__builtin_add_overflow(x, 1, &nextX) && nextX < SignedWidth()) {
            m_position.x = nextX;
            return &m_value;
        }
        // No width exceeds the largest x, so an x that cannot grow ends its
        // row; the largest y stays, as it lies below every plane anyway.
        std::int64_t nextY = y;
        if (__builtin_add_overflow(y, 1, &nextY)) nextY = y;
        m_position = PixelPosition{0, nextY};
        m_offset = RowOffset(m_position.y);
        return &m_value;
    }

    SharedByteRange m_data;
    Dimensions m_size;
    std::uint64_t m_rowPitch;
    std::uint64_t m_offset = 0;
    // Offsets below this one start a whole element inside the bytes.
    std::uint64_t m_elementLimit = 0;
    PixelPosition m_position;
    // Starts a cache line, so that a 16-byte store of channels 1 and 2, of 3
    // and 4 or of the position never straddles two lines: a split store makes
    // a texel's Read about a third slower.
    alignas(64) PixelValue m_value;

private:
    // Rows outside the plane (also negative ones) have no bytes.
    std::uint64_t RowOffset(std::int64_t y) const {
        std::uint64_t offset = 0;
        if (y >= 0 && y < SignedHeight() && CheckedMultiply(m_rowPitch, static_cast<std::uint64_t>(y), offset))
            return offset;
        return m_data.size();
    }
};

}  // namespace Tolk
