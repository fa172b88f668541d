#pragma once

#include <IFeatures.h>

#include <string>

namespace ostrum::qel {

// The module's interface version, 1.12, and the test of another side's.
class DXFeatures final : public IFeatures {
public:
    // True when other reports major 1 and minor 12; otherwise false with
    // "Incompatible API versions" in error (when given).
    bool IsCompatible(const IFeatures& other, std::string* error) const override;
    // {1, 12, -1, 0}.
    ApiVersion GetVersion() const override;
};

}  // namespace ostrum::qel
