#pragma once

#include <cstddef>
#include <cstdint>

namespace Tolk {

// Names a format: the API in the top byte, the API's own number below it.
using FormatCode = std::uint64_t;

enum class FormatApi : std::uint8_t {
    Canonical = 0,         // the library's own formats 0-6
    GLFormatType = 1,      // (type << 16) | format
    GLInternalFormat = 2,  // an internal-format enum
    DXGI = 3,              // a DXGI_FORMAT number
    Vulkan = 4,            // a VkFormat number
};

inline constexpr unsigned kFormatApiShift = 56;
inline constexpr std::uint64_t kNativeFormatMask = (std::uint64_t{1} << kFormatApiShift) - 1;

constexpr FormatCode MakeFormatCode(FormatApi api, std::uint64_t native) noexcept {
    return (static_cast<std::uint64_t>(api) << kFormatApiShift) | (native & kNativeFormatMask);
}

// The number of an OpenGL pixel-transfer pair: the type above the format.
constexpr std::uint64_t GLFormatTypeNumber(std::uint32_t format, std::uint32_t type) noexcept {
    return (static_cast<std::uint64_t>(type) << 16) | format;
}

constexpr FormatCode MakeGLFormatTypeCode(std::uint32_t format, std::uint32_t type) noexcept {
    return MakeFormatCode(FormatApi::GLFormatType, GLFormatTypeNumber(format, type));
}

// Every format carries exactly one of these values.
enum class FormatFlags : int {
    None = 0,  // normalised or floating point
    SRGB = 1,
    Integer = 2,
    Typeless = 4,
    Scaled = 8,  // USCALED / SSCALED
};

// Index of every per-channel array; 0 ends channel lists and is no channel.
enum class ChannelId : std::uint64_t {
    None = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    Alpha = 4,
    Depth = 5,
    Stencil = 6,
    Intensity = 7,
    Luminance = 8,
};

inline constexpr std::size_t kChannelCount = 9;

constexpr std::size_t ChannelIndex(ChannelId id) noexcept { return static_cast<std::size_t>(id); }

// Bit n of a channel mask stands for channel id n.
constexpr std::uint64_t ChannelBit(ChannelId id) noexcept { return std::uint64_t{1} << static_cast<std::uint64_t>(id); }

}  // namespace Tolk
