/*
 * Registers DXGI format 66 as a linear block format whose one-byte block holds eight one-bit
 * pixels.
 */
#include "PixelFormats/BlockCompressed/BlockCompressedPixelFormatBase.h"
#include "PixelFormats/BlockCompressed/R1Blocks.h"
#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {

void RegisterR1Formats() {
    BuildBlockCompressedFormat<MakeFormatCode(FormatApi::DXGI, 66), FormatFlags::None, r1_uint_pixels>("R1_UNORM");
}

}  // namespace Tolk
