#include "Utils/PAL/SharedByteRange.h"

#include <cstring>

SharedByteRange SharedByteRange::Clone() const {
    if (m_begin == m_end) return {};
    SharedByteRange copy = Allocate(size());
    CopyBytes(*this, SharedByteRange(m_end, 0, m_owner), copy);
    return copy;
}

SharedByteRange CopyBytes(SharedByteRange first, SharedByteRange last, SharedByteRange destination) {
    const auto count = static_cast<std::size_t>(last.begin() - first.begin());
    if (count != 0) std::memcpy(destination.begin(), first.begin(), count);
    return SharedByteRange(destination.begin() + count, static_cast<std::size_t>(destination.end() - destination.begin()) - count,
                           destination.owner());
}
