#pragma once

#include <cstdint>

#include "Utils/PAL/SharedByteRange.h"

namespace Tolk {

// Stores *value into every byte from first's begin up to last's begin, the fill
// twin of CopyBytes. The fill never passes first's end: when last does not
// stand inside first (another buffer, before first, beyond its end) every byte
// up to first's end is filled. FillBytes(range, range.End(), &v) fills range.
void FillBytes(SharedByteRange first, SharedByteRange last, const std::uint8_t* value);

}  // namespace Tolk
