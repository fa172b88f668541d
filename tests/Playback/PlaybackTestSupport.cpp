/*
 * Turns error handles and the calling thread's error list into plain numeric codes that tests can
 * compare.
 */
#include "tests/Playback/PlaybackTestSupport.h"

namespace PlaybackTest {

std::uint32_t CodeOf(error::result_t result) { return result.record() ? result.record()->code : 0; }

std::uint32_t NewestThreadCode() {
    const error::error_list_t& errors = error::GetThreadErrors();
    return errors.empty() ? 0 : errors.back().code;
}

}  // namespace PlaybackTest
