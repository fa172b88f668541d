#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

// The ETC and EAC formats; none is built yet.
void RegisterETCFormats() {}

}  // namespace Tolk
