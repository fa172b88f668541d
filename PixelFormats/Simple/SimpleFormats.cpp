#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

// The uncompressed catalogue; no catalogue format is built yet.
void RegisterSimpleFormats() {}

}  // namespace Tolk
