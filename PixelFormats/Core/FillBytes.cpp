/*
 * Fills bytes with one memset after clamping the stop position to the first range.
 */
#include "PixelFormats/Core/FillBytes.h"

#include <cstring>
#include <functional>

namespace Tolk {

void FillBytes(SharedByteRange first, SharedByteRange last, const std::uint8_t* value) {
    // Pointers into unrelated buffers only compare through std::less.
    const std::less<const std::uint8_t*> before;
    // Both ends count as inside, so last may start exactly at first's end.
    const bool lastInside = !before(last.begin(), first.begin()) && !before(first.end(), last.begin());
    std::uint8_t* const stop = lastInside ? last.begin() : first.end();
    const auto count = static_cast<std::size_t>(stop - first.begin());
    // An empty fill neither reads *value nor hands memset a pointer.
    if (count != 0) std::memset(first.begin(), *value, count);
}

}  // namespace Tolk
