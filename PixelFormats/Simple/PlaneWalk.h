#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "PixelFormats/Core/CheckedArithmetic.h"

// The row walks of the statistics scan and of the test-pattern fill. Row y
// starts at y x pitch and holds the whole elements of its width that lie
// inside the bytes; a row start or sum that does not fit in 64 bits lies past
// them, and so does every later row.
//
// Rows overlap when the pitch is smaller than a row. Rows whose starts differ
// by a multiple of the period then hold the same elements at the same bytes,
// read alike: the scan visits each such element once, at its first row, and
// the fill writes it only at its last, since a later write of the same bits
// replaces an earlier one. Either way the work stays linear in the bytes,
// whatever height and width the plane claims.
namespace Tolk {

// Element and Period are byte counts; elements are read alike when their
// offsets differ by a multiple of Period, itself a multiple of Element.
template <std::uint64_t Element, std::uint64_t Period = Element>
class PlaneWalk {
public:
    static_assert(Element != 0 && Period % Element == 0);

    // `pitch` is the settled row pitch: never 0.
    PlaneWalk(std::uint64_t size, std::uint64_t width, std::uint64_t height, std::uint64_t pitch) noexcept
        : m_size(size), m_width(width), m_height(height), m_pitch(pitch) {
        // Rows m_rowsPerPeriod apart start a multiple of Period bytes apart.
        m_rowsPerPeriod = Period / std::gcd(pitch % Period, Period);
        std::uint64_t shiftBytes = 0;
        m_shift = CheckedMultiply(m_rowsPerPeriod, pitch, shiftBytes) ? shiftBytes / Element : kNever;
    }

    // Visits, in the scan's order, every element whose first visit comes in
    // it: visit(rowStart, first, count) for elements [first, first + count)
    // of the row starting at byte rowStart. Stops at the first row whose
    // first element does not fit.
    template <class Visit>
    void ForEachScannedRun(Visit visit) const {
        std::uint64_t counts[Period] = {};
        for (std::uint64_t y = 0; y < m_height; ++y) {
            std::uint64_t start = 0;
            const std::uint64_t count = CountAt(y, start);
            if (count == 0) return;
            std::uint64_t first = 0;
            // Elements the same row of the last period held are visited already.
            std::uint64_t& earlier = counts[y % m_rowsPerPeriod];
            if (y >= m_rowsPerPeriod && earlier > m_shift) first = earlier - m_shift;
            earlier = count;
            if (first < count) visit(start, first, count - first);
        }
    }

    // Visits, in the fill's order, every element whose write no later row
    // repeats: visit(rowStart, first, count, y).
    template <class Visit>
    void ForEachFilledRun(Visit visit) const {
        for (std::uint64_t y = 0; y < m_height; ++y) {
            std::uint64_t start = 0;
            const std::uint64_t count = CountAt(y, start);
            if (count == 0) return;
            std::uint64_t unused = 0;
            // The same row of the next period rewrites elements [m_shift, m_shift + later).
            const std::uint64_t later = m_rowsPerPeriod < m_height - y ? CountAt(y + m_rowsPerPeriod, unused) : 0;
            const std::uint64_t head = std::min(count, m_shift);
            if (head != 0) visit(start, 0, head, y);
            const std::uint64_t tail = SaturatingAdd(m_shift, later);
            if (tail < count) visit(start, tail, count - tail, y);
        }
    }

private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    // The whole elements of row y inside the bytes (0 when its first is not).
    std::uint64_t CountAt(std::uint64_t y, std::uint64_t& start) const noexcept {
        if (!CheckedMultiply(y, m_pitch, start) || !FitsWithin(start, Element, m_size)) return 0;
        return std::min((m_size - start) / Element, m_width);
    }

    std::uint64_t m_size;
    std::uint64_t m_width;
    std::uint64_t m_height;
    std::uint64_t m_pitch;
    std::uint64_t m_rowsPerPeriod;
    std::uint64_t m_shift;  // elements between the starts of rows a period apart
};

}  // namespace Tolk
