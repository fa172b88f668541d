#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tolk {

// Reads an XML text in the typed-attribute dialect into the tree, adding to
// what it already holds. Elements become nodes ("root" makes none), a prefix
// names an attribute's type ("int32:count"), a comma list becomes a node of
// "item" children, and kinds other than plain values are recorded in a
// "value-type" attribute. False, after the alert "XML deserialization failed
// on line <n>: <reason>", for a malformed text; what was built before stays.
bool DeserializeFromXml(IVariantTree& tree, const std::string& text);

// The same, handing the text to the parser in pieces of at most pieceSize bytes.
bool DeserializeFromXml(IVariantTree& tree, std::string_view text, std::size_t pieceSize);

// The parser's user data while a document is read.
struct XmlTreeBuilder {
    IVariantTree* tree = nullptr;
    // The node under which new nodes go; null is the root.
    IVariantTreeNavigator::INode* current = nullptr;
};

// Kinds recorded in "value-type".
enum XmlValueKind : std::uint32_t {
    PlainValue = 0,
    FreeText = 1,
    EnumerationName = 2,
    BitMask = 3,
    HashValue = 4,
};

// The parser's element handlers; the builder is an XmlTreeBuilder and the
// attributes alternate names and values, ended by a null entry.
void StartElement(void* builder, const char* name, const char** attributes);
void EndElement(void* builder, const char* name);

// Splits the value at commas and converts each token by the name's prefix.
// The name becomes the local name when it has a prefix. False only for a
// namespace declaration ("xmlns:..."), which is to be skipped.
bool ParseTypedAttribute(std::vector<CVariant>& values, std::string& name, std::string_view text, std::uint32_t& kind);

}  // namespace Tolk
