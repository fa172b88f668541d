#pragma once

#include <ApiVersion.h>

namespace ostrum::qel {

// The interface version this module speaks with the host and its player.
inline constexpr ApiVersion kModuleVersion{1, 12, -1, 0};

}  // namespace ostrum::qel
