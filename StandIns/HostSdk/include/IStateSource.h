#pragma once

#include <cstdint>
#include <vector>

namespace Tolk {
class CVariantSimpleFlavor;
}

// What the host tells a texture request about the state to replay with.
class IStateSource {
public:
    virtual ~IStateSource() = default;
    // Slots 1 and 2 are the host's own; the module never calls them.
    virtual std::uint32_t GetKindCount() const = 0;
    virtual bool HasKind(std::uint32_t kind) const = 0;
    // The API indices the host lists under the kind.
    virtual std::vector<std::uint32_t> GetIndices(std::uint32_t kind) const = 0;
    // Never null: an empty variant or one that holds a HighlightColor.
    virtual const Tolk::CVariantSimpleFlavor* GetValue(std::uint32_t kind) const = 0;
};

// The colour a highlight list is drawn with; held in IStateSource's variants.
struct HighlightColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    friend bool operator==(const HighlightColor&, const HighlightColor&) = default;
};
