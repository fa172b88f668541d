#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

// The ASTC formats; none is built yet.
void RegisterASTCFormats() {}

}  // namespace Tolk
