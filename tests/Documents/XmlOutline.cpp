/*
 * Builds a small tree of XmlElement values from an XML text with expat and answers lookups on it
 * by name and id. ParseXmlOutline passes the whole text in one call, and the callbacks for element
 * starts, element ends and comments share an OutlineBuilder through expat's user data pointer. A
 * stack of open elements decides where a new element is attached, and comments wait in the builder
 * until the next element starts. Character data between tags is not recorded, as no handler is set
 * for it.
 */
#include "tests/Documents/XmlOutline.h"

#include <expat.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace documents_test {

// The returned pointer leads into this element's attribute list, so it is valid only while the
// element exists unchanged. Null tells a missing attribute from an empty one.
const std::string* XmlElement::Attribute(std::string_view attribute_name) const {
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const auto& attribute) { return attribute.first == attribute_name; });
    return found == attributes.end() ? nullptr : &found->second;
}

std::string XmlElement::Id() const {
    const std::string* id = Attribute("id");
    return id ? *id : std::string();
}

// Looks at direct children only and returns pointers into them in document order.
std::vector<const XmlElement*> XmlElement::Children(std::string_view element_name) const {
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children) {
        if (child.name == element_name) found.push_back(&child);
    }
    return found;
}

// The first match wins. An element without an id counts as having an empty one, because Id gives
// an empty string for it.
const XmlElement* XmlElement::Child(std::string_view element_name, std::string_view id) const {
    for (const XmlElement* child : Children(element_name)) {
        if (child->Id() == id) return child;
    }
    return nullptr;
}

// The element itself is not counted, whatever its name.
std::size_t XmlElement::CountDescendants(std::string_view element_name) const {
    std::size_t count = 0;
    for (const XmlElement& child : children) {
        count += (child.name == element_name ? 1 : 0) + child.CountDescendants(element_name);
    }
    return count;
}

namespace {

struct OutlineBuilder {
    XmlElement document;
    // Ancestors of the next element; each lives in its parent's children,
    // which only grow while that parent is the innermost open element.
    std::vector<XmlElement*> open;
    // Comments read since the last element start, kept here because expat reports them before the
    // element they precede.
    std::vector<std::string> pending_comments;
};

std::string TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Without this return, text made of white space alone would go on to substr with npos as its
    // start, which throws. For " a b " the positions 1 and 3 give a length of 3 and the result "a
    // b".
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

void OnStart(void* user_data, const XML_Char* name, const XML_Char** attributes) {
    auto& builder = *static_cast<OutlineBuilder*>(user_data);
    // An empty stack means that the root is starting, which fills the document itself; later
    // elements are appended to the innermost open one.
    XmlElement* element =
        builder.open.empty() ? &builder.document : &builder.open.back()->children.emplace_back();
    element->name = name;
    // Expat passes names and values alternately and ends the array with a null pointer, hence the
    // step of two.
    for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
        element->attributes.emplace_back(attribute[0], attribute[1]);
    }
    element->leading_comments = std::move(builder.pending_comments);
    // A moved-from vector has no guaranteed content, so it is cleared before the next comments are
    // added.
    builder.pending_comments.clear();
    builder.open.push_back(element);
}

void OnEnd(void* user_data, const XML_Char*) {
    // Pending comments are left alone here, so one that stands before an end tag goes to the next
    // element that starts, even outside its parent.
    static_cast<OutlineBuilder*>(user_data)->open.pop_back();
}

void OnComment(void* user_data, const XML_Char* text) {
    static_cast<OutlineBuilder*>(user_data)->pending_comments.push_back(TrimSpaces(text));
}

}  // namespace

XmlElement ParseXmlOutline(const std::string& text) {
    // The deleter frees the parser on each way out, including the exceptions below.
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              &XML_ParserFree);
    if (!parser) throw std::runtime_error("XML_ParserCreate failed");
    OutlineBuilder builder;
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
    XML_SetCommentHandler(parser.get(), &OnComment);
    // XML_Parse takes the length as an int, so a larger size must be refused before the cast.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("document too large for one parse call");
    }
    // XML_TRUE marks the text as complete, so an element left open at the end is reported as an
    // error and no partial tree is returned.
    if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
        throw std::runtime_error("line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                 XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    // The document is a member and not a local variable, so without std::move the whole tree would
    // be copied.
    return std::move(builder.document);
}

}  // namespace documents_test
