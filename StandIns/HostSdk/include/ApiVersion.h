#pragma once

#include <cstddef>
#include <cstdint>

// The interface version the host and the module agree on when a player connects.
struct ApiVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::int32_t revision = 0;
    std::uint8_t version_flags = 0;

    friend bool operator==(const ApiVersion&, const ApiVersion&) = default;
};
static_assert(sizeof(ApiVersion) == 16 && offsetof(ApiVersion, major) == 0 && offsetof(ApiVersion, minor) == 4 &&
              offsetof(ApiVersion, revision) == 8 && offsetof(ApiVersion, version_flags) == 12);
