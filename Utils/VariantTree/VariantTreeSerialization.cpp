#include "Utils/VariantTree/VariantTreeSerialization.h"

namespace Tolk {

bool DeserializeFromXml(IVariantTree& tree, const std::string& text) {
    return DeserializeFromXml(tree, text, text.size());
}

bool DeserializeFromXml(IVariantTree&, std::string_view, std::size_t) { return false; }

void StartElement(void*, const char*, const char**) {}

void EndElement(void*, const char*) {}

bool ParseTypedAttribute(std::vector<CVariant>& values, std::string&, std::string_view, std::uint32_t& kind) {
    values.clear();
    kind = PlainValue;
    return true;
}

}  // namespace Tolk
