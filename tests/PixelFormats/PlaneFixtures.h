#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PlaneDesc.h"
#include "Utils/PAL/SharedByteRange.h"

namespace Tolk::Testing {

// Plane bytes between two guard zones inside one shared allocation, so that a
// stray write shows up as a changed guard byte even without a sanitizer.
class GuardedBytes {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    explicit GuardedBytes(std::size_t size, std::uint8_t fill = 0)
        : m_whole(SharedByteRange::Allocate(size + 2 * kGuard)) {
        std::fill(m_whole.begin(), m_whole.end(), kGuardByte);
        m_range = m_whole.SubRange(kGuard, size);
        std::fill(m_range.begin(), m_range.end(), fill);
    }

    const SharedByteRange& Range() const { return m_range; }
    std::uint8_t* Bytes() const { return m_range.begin(); }

    bool GuardsIntact() const {
        const auto isGuard = [](std::uint8_t b) { return b == kGuardByte; };
        return std::all_of(m_whole.begin(), m_range.begin(), isGuard) &&
               std::all_of(m_range.end(), m_whole.end(), isGuard);
    }

private:
    SharedByteRange m_whole;
    SharedByteRange m_range;
};

inline PlaneDesc MakePlane(const SharedByteRange& bytes, std::uint64_t width, std::uint64_t height,
                           std::uint64_t rowPitch) {
    PlaneDesc plane;
    plane.data = bytes;
    plane.size = Dimensions{width, height};
    plane.rowPitch = rowPitch;
    return plane;
}

// A range over an exactly sized allocation holding `bytes`: a sanitizer flags
// any access one byte past it.
inline SharedByteRange ExactBytes(const std::vector<std::uint8_t>& bytes) {
    SharedByteRange range = SharedByteRange::Allocate(bytes.size());
    if (!bytes.empty()) std::memcpy(range.begin(), bytes.data(), bytes.size());
    return range;
}

// Bytes in which the 32-bit word at every multiple of 4 holds its own offset,
// so a read through R32_UINT tells which offset it came from.
inline SharedByteRange OffsetMarkedBytes(std::size_t size) {
    SharedByteRange range = SharedByteRange::Allocate(size);
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        const auto marker = static_cast<std::uint32_t>(at);
        std::memcpy(range.begin() + at, &marker, sizeof marker);
    }
    return range;
}

inline PixelValue ValueAt(std::int64_t x, std::int64_t y, double red, double green = 0, double blue = 0,
                          double alpha = 0) {
    PixelValue value;
    value.values[1] = red;
    value.values[2] = green;
    value.values[3] = blue;
    value.values[4] = alpha;
    value.x = x;
    value.y = y;
    return value;
}

// The value of the one pixel held by `bytes`, read through the format's stream.
inline PixelValue ReadOne(const PixelFormat& format, const std::vector<std::uint8_t>& bytes) {
    return *format.CreatePlaneInputStream(MakePlane(ExactBytes(bytes), 1, 1, 0))->Read();
}

// The bytes that writing `value` at (0, 0) through the format's stream makes of `pixel`.
inline std::vector<std::uint8_t> WriteOne(const PixelFormat& format, PixelValue value, std::vector<std::uint8_t> pixel) {
    const SharedByteRange bytes = ExactBytes(pixel);
    value.x = value.y = 0;
    format.CreatePlaneOutputStream(MakePlane(bytes, 1, 1, 0))->Write(value);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A statistics record with every entry set to its own mark, so that the
// entries an operation leaves alone show as left.
inline ChannelStats MarkedStats() {
    ChannelStats stats;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        stats.min[i] = -100.0 - static_cast<double>(i);
        stats.max[i] = 100.0 + static_cast<double>(i);
    }
    return stats;
}

// A small random plane of B-byte pixels: up to `maxWidth` pixels wide, its
// pitch derived, with a tail, overlapping the rows, or off the pixel grid,
// and its bytes ending after the last row or (one time in three) anywhere.
struct RandomPlaneShape {
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t rowPitch;
    std::size_t bytes;
};

template <class Random>
RandomPlaneShape RandomShape(Random& random, std::uint64_t bytesPerPixel, std::uint64_t maxWidth) {
    RandomPlaneShape shape{};
    shape.width = 1 + random() % maxWidth;
    shape.height = 1 + random() % 6;
    const std::uint64_t row = shape.width * bytesPerPixel;
    switch (random() % 4) {
        case 0: shape.rowPitch = 0; break;
        case 1: shape.rowPitch = row + random() % 5; break;
        case 2: shape.rowPitch = 1 + random() % row; break;
        default: shape.rowPitch = 1 + random() % (2 * bytesPerPixel); break;
    }
    const std::uint64_t full = (shape.height - 1) * (shape.rowPitch != 0 ? shape.rowPitch : row) + row;
    shape.bytes = random() % 3 == 0 ? random() % (full + 1) : full;
    return shape;
}

}  // namespace Tolk::Testing
