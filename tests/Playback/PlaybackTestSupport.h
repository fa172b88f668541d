#pragma once

#include "StandIns/TestHost/TestHost.h"
#include "Utils/Errors/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PlaybackTest {

using AlertCapture = TestHost::AlertCapture;

// The code of the handle's record; 0 for Ok and Fail.
std::uint32_t CodeOf(error::result_t result);

// The code of the calling thread's newest error record; 0 when it has none.
std::uint32_t NewestThreadCode();

}  // namespace PlaybackTest
