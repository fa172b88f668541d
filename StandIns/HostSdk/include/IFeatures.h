#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A version of the host's plug-in interface.
struct ApiVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::int32_t revision = 0;
    std::uint8_t version_flags = 0;
};
static_assert(sizeof(ApiVersion) == 16);
static_assert(offsetof(ApiVersion, revision) == 8);
static_assert(offsetof(ApiVersion, version_flags) == 12);

// Tells whether two sides speak compatible interface versions.
class IFeatures {
public:
    virtual ~IFeatures() = default;
    // False, with the reason in error, when other's version does not fit.
    virtual bool IsCompatible(const IFeatures& other, std::string* error) const = 0;
    virtual ApiVersion GetVersion() const = 0;
};
