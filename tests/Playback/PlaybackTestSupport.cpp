#include "tests/Playback/PlaybackTestSupport.h"

namespace PlaybackTest {

AlertCapture::AlertCapture() { TestHost::InstallConsoleLogger(m_logger); }

AlertCapture::~AlertCapture() { TestHost::RemoveConsoleLoggers(); }

std::vector<std::string> AlertCapture::Messages() const {
    std::vector<std::string> messages;
    for (const auto& entry : m_logger.Entries()) messages.push_back(entry.message);
    return messages;
}

std::uint32_t CodeOf(error::result_t result) { return result.record() ? result.record()->code : 0; }

std::uint32_t NewestThreadCode() {
    const error::error_list_t& errors = error::GetThreadErrors();
    return errors.empty() ? 0 : errors.back().code;
}

}  // namespace PlaybackTest
