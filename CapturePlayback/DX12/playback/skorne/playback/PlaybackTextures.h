#pragma once

#include "PixelFormats/Core/PixelRecords.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Tolk {
class PixelFormat;
}

// The pure parts of the texture requests: the state-source kinds they read
// and the bytes an image needs.
namespace ostrum::qel {

// A non-empty list under this kind keeps the state modifications out of a
// texture request.
inline constexpr std::uint32_t kUnmodifiedStateKind = 1;
// The kinds whose lists become highlights, in the order they are read.
inline constexpr std::array<std::uint32_t, 5> kHighlightKinds{3, 4, 5, 8, 6};

// The engine's highlight mode for a kind's list: 3 gives 8, 4 and 5 give 2,
// 8 gives 9, 6 gives 7, any other kind 0.
std::uint32_t HighlightModeOf(std::uint32_t kind);

// The bytes an image of the format needs so that every row it describes is
// there: each row but the last at the pitch (0: a packed row), the last one
// packed; 0 for an empty image. Nothing when the pitch is shorter than a
// packed row or the count does not fit in 64 bits.
std::optional<std::uint64_t> ImageByteCount(const Tolk::PixelFormat& format, const Tolk::Dimensions& size,
                                            std::uint64_t rowPitch);

}  // namespace ostrum::qel
