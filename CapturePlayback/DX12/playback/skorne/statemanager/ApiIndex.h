#pragma once

#include <algorithm>
#include <cstdint>

namespace ostrum::qel {

// An API index that is not given, or the end of a range that was not found.
inline constexpr std::uint32_t kNoApiIndex = 0xFFFFFFFFu;

// The engine's 64-bit end as a 32-bit API index, saturated rather than cut.
inline std::uint32_t ApiIndexOf(std::uint64_t index) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, kNoApiIndex));
}

}  // namespace ostrum::qel
