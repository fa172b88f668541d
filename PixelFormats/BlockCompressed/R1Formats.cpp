#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

// The one-bit formats; none is built yet.
void RegisterR1Formats() {}

}  // namespace Tolk
