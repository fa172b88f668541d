#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace documents_test {

// One element of a parsed document: its name, its attributes in document
// order, the comments written right before it and its child elements.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::string> leading_comments;
    std::vector<XmlElement> children;

    // The value of the attribute with this exact name, or null.
    const std::string* Attribute(std::string_view attribute_name) const;
    // The attribute "id", or the empty text when there is none.
    std::string Id() const;
    // The direct children with this element name, in document order.
    std::vector<const XmlElement*> Children(std::string_view element_name) const;
    // The first direct child with this element name and id, or null.
    const XmlElement* Child(std::string_view element_name, std::string_view id) const;
    // Elements with this name anywhere below this one.
    std::size_t CountDescendants(std::string_view element_name) const;
};

// Parses a whole document with expat (no namespace processing, as the
// module's reader does) and returns its outermost element. Throws
// std::runtime_error with the line and expat's message on malformed text.
XmlElement ParseXmlOutline(const std::string& text);

}  // namespace documents_test
