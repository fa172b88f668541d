#pragma once

#include "PixelFormats/Core/PixelFormatRegistry.h"

namespace Tolk {

// Enters the seven canonical formats in the order of codes 1 to 6, then 0.
void RegisterCanonicalFormats(PixelFormatRegistry& registry);

}  // namespace Tolk
