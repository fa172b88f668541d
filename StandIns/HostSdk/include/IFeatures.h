#pragma once

#include <ApiVersion.h>

#include <string>

// Tells whether two sides speak compatible interface versions.
class IFeatures {
public:
    virtual ~IFeatures() = default;
    // False, with the reason in error, when other's version does not fit.
    virtual bool IsCompatible(const IFeatures& other, std::string* error) const = 0;
    virtual ApiVersion GetVersion() const = 0;
};
