#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

// The BC1 to BC5 and LATC formats; none is built yet.
void RegisterBC1To5Formats() {}

}  // namespace Tolk
