#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

// The BC6H and BC7 formats; none is built yet.
void RegisterBC6HBC7Formats() {}

}  // namespace Tolk
