#include "Utils/PAL/SharedByteRange.h"

#include <algorithm>
#include <cstring>
#include <functional>

SharedByteRange SharedByteRange::Clone() const {
    if (m_begin == m_end) return {};
    SharedByteRange copy = Allocate(size());
    CopyBytes(*this, SharedByteRange(m_end, 0, m_owner), copy);
    return copy;
}

SharedByteRange CopyBytes(SharedByteRange first, SharedByteRange last, SharedByteRange destination) {
    // A last position outside the source, or a destination too short, never
    // takes the copy past either range. Unrelated pointers compare through std::less.
    const std::less<const std::uint8_t*> before;
    const bool last_inside = !before(last.begin(), first.begin()) && !before(first.end(), last.begin());
    const std::uint8_t* const stop = last_inside ? last.begin() : first.end();
    const auto count = std::min(static_cast<std::size_t>(stop - first.begin()), destination.size());
    if (count != 0) std::memcpy(destination.begin(), first.begin(), count);
    return destination.DropFront(count);
}
