/*
 * Provides the single instantiation that the header's extern template declaration relies on.
 */
#include "PixelFormats/Simple/MultiplePlanePixelFormat.h"

namespace Tolk {

template class MultiplePlanePixelFormat<D32FloatPlaneFormat, S8UintPlaneFormat>;

}  // namespace Tolk
