/*
 * Turns a capture's API text into an ApiInfo with two independent searches, ordered substring
 * tests for the API and one regular expression for the version, so either can find something when
 * the other does not.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/ApiInfoParser.h"

#include <cstdint>
#include <regex>

namespace ostrum::qel {
namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::uint32_t ApiOf(const std::string& text) {
    if (Contains(text, "DirectX") || text.starts_with("DX")) return ApiInfo::DirectX;
    // Has to come before the "GL" test: "OpenGLES" contains both strings and would otherwise be
    // taken for OpenGL.
    if (Contains(text, "ES")) return ApiInfo::OpenGLES;
    if (Contains(text, "GL")) return ApiInfo::OpenGL;
    if (Contains(text, "Vulkan")) return ApiInfo::Vulkan;
    if (Contains(text, "Metal")) return ApiInfo::Metal;
    return ApiInfo::Unknown;
}

// Decimal digits as an unsigned 32-bit number, all ones when they do not fit.
std::int32_t VersionNumber(const std::string& digits) {
    std::uint64_t value = 0;
    for (const char digit : digits) {
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
        // Leaving here also keeps the 64-bit sum from wrapping, since value is at most 0xFFFFFFFF
        // when the next digit multiplies it by ten.
        if (value > 0xFFFFFFFFu) return static_cast<std::int32_t>(0xFFFFFFFFu);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

ApiInfo ParseApiInfo(const std::string& text) {
    static const std::regex version(R"((\d+)\.?(\d*))", std::regex::ECMAScript);
    ApiInfo info;
    info.api = ApiOf(text);
    std::smatch match;
    if (std::regex_search(text, match, version)) {
        info.major = VersionNumber(match[1].str());
        info.minor = VersionNumber(match[2].str());
    }
    info.stream = Contains(text, "Stream");
    return info;
}

}  // namespace ostrum::qel
