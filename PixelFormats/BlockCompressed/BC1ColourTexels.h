#pragma once

#include "PixelFormats/BlockCompressed/BlockStruct.h"

namespace Tolk {

// Decodes a BC1 colour half straight into its 16 texels: red, green and blue
// in raw 5- and 6-bit units, and with WithAlpha the alpha (0 for index 3 of
// the three-colour mode, 1 elsewhere). Writes exactly what Decode and
// ReadTexel of the BC1 block structs write, bit for bit, and no other entry.
// The form is picked once per process: the AVX2 one where the CPU has it.
template <bool WithAlpha>
void DecodeBC1Texels(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept;

namespace detail {

// The forms DecodeBC1Texels picks from: one for any x86-64 CPU, and one that
// only a CPU for which CpuRunsAvx2Texels() holds may run.
template <bool WithAlpha>
void DecodeBC1TexelsBaseline(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept;
template <bool WithAlpha>
[[gnu::target("avx2,bmi2")]] void DecodeBC1TexelsAvx2(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept;
bool CpuRunsAvx2Texels() noexcept;

}  // namespace detail
}  // namespace Tolk
