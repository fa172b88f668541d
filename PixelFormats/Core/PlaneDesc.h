#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/PixelRecords.h"
#include "Utils/PAL/SharedByteRange.h"

namespace Tolk {

// One plane of an image. Copies share the bytes; a move empties the source's
// range but leaves its size and pitch.
struct PlaneDesc {
    SharedByteRange data;
    Dimensions size;
    // Bytes from one row start to the next; 0 lets every plane operation derive it.
    std::uint64_t rowPitch = 0;
};

static_assert(sizeof(SharedByteRange) == 32);
static_assert(sizeof(PlaneDesc) == 56 && offsetof(PlaneDesc, data) == 0 && offsetof(PlaneDesc, size) == 32 &&
              offsetof(PlaneDesc, rowPitch) == 48);

}  // namespace Tolk
