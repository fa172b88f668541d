// The XML reader on any text: the tree it builds must be the one a second,
// plain reading of the dialect over the same parser events gives (also when
// the parse fails part way), whether the text reaches the parser whole or in
// pieces, and a second document into the same tree follows the first.

#include "Utils/VariantTree/VariantTree.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"
#include "fuzz/FuzzCheck.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Tolk::CVariant;
using Tolk::CVariantTree;
using INode = Tolk::IVariantTreeNavigator::INode;

// A tree as plain values: what the reader should build, or what it built.
struct Outline {
    struct Attribute {
        std::string name;
        CVariant value;
    };
    std::string name;
    std::vector<Attribute> attributes;
    // Held by pointer so that an outline keeps its address when the vector grows; the parent links
    // and the pointers kept while building depend on that.
    std::vector<std::unique_ptr<Outline>> children;
    // Not owning. The expected build climbs back through it at each end tag.
    Outline* parent = nullptr;

    Outline& AddChild(std::string childName) {
        children.push_back(std::make_unique<Outline>());
        children.back()->name = std::move(childName);
        children.back()->parent = this;
        return *children.back();
    }
};

// ---- The dialect, read from the parser's events ---------------------------

struct WrittenInteger {
    bool negative = false;
    std::uint64_t magnitude = 0;
    // Set when the magnitude does not fit 64 bits; the saturating functions then ignore the
    // magnitude.
    bool overflow = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sign and magnitude as the C library reads them with base 0, which takes the
// same prefixes ("0x", a leading "0") and stops at the same characters.
WrittenInteger ReadInteger(const std::string& token) {
    const char* text = token.c_str();
    while (IsSpace(*text)) ++text;
    WrittenInteger written;
    // The sign is taken off here because strtoull would accept a minus itself and return the
    // negated value, losing the true magnitude.
    if (*text == '+' || *text == '-') written.negative = *text++ == '-';
    // From here strtoull would still skip spaces and take a sign, so "- 5" or "+-5" would read as
    // numbers. Requiring a digit turns them into zero, like empty or non-numeric text.
    if (*text < '0' || *text > '9') return {};
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // look like an overflow.
    errno = 0;
    written.magnitude = std::strtoull(text, nullptr, 0);
    written.overflow = errno == ERANGE;
    return written;
}

template <class Signed>
Signed SaturatedSigned(const WrittenInteger& w) {
    using Unsigned = std::make_unsigned_t<Signed>;
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<Signed>::max());
    if (!w.negative)
        return w.overflow || w.magnitude > largest ? std::numeric_limits<Signed>::max()
                                                   : static_cast<Signed>(w.magnitude);
    // The negative range reaches one further than the positive: for 32 bits a magnitude of
    // 2147483648 is still exact. Negating it in the unsigned type avoids signed overflow, and the
    // cast then gives -2147483648.
    if (w.overflow || w.magnitude > largest + 1) return std::numeric_limits<Signed>::min();
    return static_cast<Signed>(Unsigned{0} - static_cast<Unsigned>(w.magnitude));
}

// A minus wraps instead of clamping to zero: as 32 bits, "-1" gives 4294967295. A magnitude out of
// range gives the maximum whatever its sign, so "-4294967296" gives 4294967295 as well.
template <class Unsigned>
Unsigned SaturatedUnsigned(const WrittenInteger& w) {
    if (w.overflow || w.magnitude > std::numeric_limits<Unsigned>::max()) return std::numeric_limits<Unsigned>::max();
    const auto value = static_cast<Unsigned>(w.magnitude);
    return w.negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

// Saturates to Converted, then narrows to Stored by dropping the high bits, so small types wrap
// and do not clamp. As int8 through int32, "300" becomes 44, and "3000000000" first saturates to
// 2147483647 and then becomes -1.
template <class Stored, class Converted>
CVariant Integer(const std::string& token) {
    const WrittenInteger written = ReadInteger(token);
    if constexpr (std::is_signed_v<Converted>)
        return CVariant(static_cast<Stored>(SaturatedSigned<Converted>(written)));
    else
        return CVariant(static_cast<Stored>(SaturatedUnsigned<Converted>(written)));
}

// Folds ASCII letters alone and wants the whole token to match: "TRUE" is true, while "1" and "
// true" are false.
CVariant Bool(const std::string& token) {
    std::string lower = token;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return CVariant(lower == "true");
}

struct Conversion {
    CVariant value;
    // Zero means that no "value-type" attribute is due. For a list, the largest kind among its
    // tokens counts.
    std::uint32_t kind;
};

// Picks the conversion by the exact, case-sensitive prefix. An unknown prefix drops the text and
// gives an empty value, whereas a known numeric prefix on text without a number gives zero. The
// enum prefix keeps the token as text and differs from no prefix in its kind.
Conversion Convert(const std::string& prefix, const std::string& token) {
    if (prefix.empty()) return token.empty() ? Conversion{CVariant(), 0} : Conversion{CVariant(token), 1};
    if (prefix == "int8") return {Integer<std::int8_t, std::int32_t>(token), 0};
    if (prefix == "uint8") return {Integer<std::uint8_t, std::uint32_t>(token), 0};
    if (prefix == "int16") return {Integer<std::int16_t, std::int32_t>(token), 0};
    if (prefix == "uint16") return {Integer<std::uint16_t, std::uint32_t>(token), 0};
    if (prefix == "int32") return {Integer<std::int32_t, std::int32_t>(token), 0};
    if (prefix == "uint32") return {Integer<std::uint32_t, std::uint32_t>(token), 0};
    if (prefix == "int64") return {Integer<std::int64_t, std::int64_t>(token), 0};
    if (prefix == "uint64") return {Integer<std::uint64_t, std::uint64_t>(token), 0};
    if (prefix == "float") return {CVariant(std::strtof(token.c_str(), nullptr)), 0};
    if (prefix == "double") return {CVariant(std::strtod(token.c_str(), nullptr)), 0};
    if (prefix == "bool") return {Bool(token), 0};
    if (prefix == "enum") return {CVariant(token), 2};
    if (prefix == "bitmask8") return {Integer<std::uint8_t, std::uint32_t>(token), 3};
    if (prefix == "bitmask32") return {Integer<std::uint32_t, std::uint32_t>(token), 3};
    if (prefix == "bitmask64") return {Integer<std::uint64_t, std::uint64_t>(token), 3};
    if (prefix == "hash64") return {Integer<std::uint64_t, std::uint64_t>(token), 4};
    return {CVariant(), 0};
}

// Adds one XML attribute to the element's outline as the dialect reads it.
void AddTypedAttribute(Outline& element, const std::string& qualifiedName, std::string_view text) {
    std::string prefix;
    std::string name = qualifiedName;
    // Splits at the first colon, so "a:b:c" has prefix "a" and name "b:c".
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
        prefix = name.substr(0, colon);
        name = name.substr(colon + 1);
    }
    // Drops declarations such as "xmlns:x". A bare "xmlns" has no prefix and stays an ordinary
    // attribute.
    if (prefix == "xmlns") return;
    std::vector<std::string> tokens;
    // A comma ends a token, so a trailing one adds nothing: "1,2," gives two tokens and "5," a
    // single one. Inner gaps count, so "1,,2" gives three with an empty middle. Empty text gives
    // one empty token, which means there is at least one value below.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            if (start < text.size() || text.empty()) tokens.emplace_back(text.substr(start));
            break;
        }
        tokens.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    std::vector<CVariant> values;
    std::uint32_t kind = 0;
    for (const std::string& token : tokens) {
        // Empty text gives an empty value under every prefix, but an empty token inside a list is
        // converted: the middle of "1,,2" under int32 becomes 0.
        Conversion converted = text.empty() ? Conversion{CVariant(), 0} : Convert(prefix, token);
        values.push_back(std::move(converted.value));
        kind = std::max(kind, converted.kind);
    }
    if (values.size() == 1) {
        element.attributes.push_back({name, values.front()});
    } else {
        // Two or more values become a child instead of an attribute. For int32:size="3,4" the
        // child "size" has the id "Items" and two "item" children, with ids "0" and "1" and values
        // 3 and 4.
        Outline& list = element.AddChild(name);
        list.attributes.push_back({"id", CVariant(std::string("Items"))});
        for (std::size_t i = 0; i < values.size(); ++i) {
            Outline& item = list.AddChild("item");
            item.attributes.push_back({"id", CVariant(std::to_string(i))});
            item.attributes.push_back({"value", values[i]});
        }
    }
    // Goes on the element itself even when the values went into a list child, and after the
    // attribute it describes, since CheckSame compares attributes in order.
    if (kind != 0 && name.find("value") != std::string::npos)
        element.attributes.push_back({"value-type", CVariant(kind)});
}

struct ExpectedBuild {
    Outline* root;
    Outline* current;
};

// An element named "root" opens no outline at any depth; its attributes and children join whatever
// is open. OnEnd must skip the same name, or current would climb one level too far.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& build = *static_cast<ExpectedBuild*>(data);
    if (std::strcmp(name, "root") != 0) build.current = &build.current->AddChild(name);
    // Expat passes names and values alternately and ends the array with a null name.
    for (std::size_t i = 0; attributes[i]; i += 2) AddTypedAttribute(*build.current, attributes[i], attributes[i + 1]);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto& build = *static_cast<ExpectedBuild*>(data);
    if (std::strcmp(name, "root") != 0) build.current = build.current->parent;
}

// The outline the dialect gives for the text, and whether the text parsed.
bool ExpectedOutline(std::string_view text, Outline& root) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    ExpectedBuild build{&root, &root};
    XML_SetElementHandler(parser, &OnStart, &OnEnd);
    XML_SetUserData(parser, &build);
    // XML_TRUE marks the text as complete, so an unclosed element is an error. The handlers run
    // during this call, which leaves in root whatever came before the error.
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

// ---- The tree the reader built --------------------------------------------

void OutlineOf(const CVariantTree& tree, Outline& root) {
    // Pending nodes are taken last first, but siblings are added in tree order before any is
    // visited, so the outline keeps the tree's order. The root's name is not read and stays empty
    // on both sides.
    std::vector<std::pair<INode*, Outline*>> pending{{nullptr, &root}};
    while (!pending.empty()) {
        auto [node, outline] = pending.back();
        pending.pop_back();
        for (auto* a = tree.GetFirstAttribute(node); a; a = tree.GetNext(a))
            outline->attributes.push_back({tree.GetAttributeName(a).GetText(), tree.GetAttributeValue(a)});
        for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
            FUZZ_CHECK(tree.GetParent(child) == node);
            pending.push_back({child, &outline->AddChild(tree.GetName(child).GetText())});
        }
    }
}

// Equal values of one type; floating-point values by their bits, so that NaNs compare.
bool SameValue(const CVariant& a, const CVariant& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
    if (a.CompareType<float>() && b.CompareType<float>()) {
        const float x = a.Get<float>(), y = b.Get<float>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.CompareType<double>() && b.CompareType<double>()) {
        const double x = a.Get<double>(), y = b.Get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

void CheckSame(const Outline& expected, const Outline& actual) {
    std::vector<std::pair<const Outline*, const Outline*>> pending{{&expected, &actual}};
    while (!pending.empty()) {
        auto [want, got] = pending.back();
        pending.pop_back();
        FUZZ_CHECK(want->name == got->name);
        // Sizes come before contents because the loop indexes both sides by the expected count.
        FUZZ_CHECK(want->attributes.size() == got->attributes.size());
        for (std::size_t i = 0; i < want->attributes.size(); ++i) {
            FUZZ_CHECK(want->attributes[i].name == got->attributes[i].name);
            FUZZ_CHECK(SameValue(want->attributes[i].value, got->attributes[i].value));
        }
        FUZZ_CHECK(want->children.size() == got->children.size());
        for (std::size_t i = 0; i < want->children.size(); ++i)
            pending.push_back({want->children[i].get(), got->children[i].get()});
    }
}

// Unlinks the outline level by level, so that a deep one costs no deep recursion.
void Dismantle(Outline& root) {
    std::vector<std::unique_ptr<Outline>> pending = std::move(root.children);
    while (!pending.empty()) {
        std::unique_ptr<Outline> node = std::move(pending.back());
        pending.pop_back();
        // Null entries are the children that were moved into firstHalf.
        if (!node) continue;
        // With its children moved out, the node's destructor at the end of this pass frees a
        // single level.
        for (auto& child : node->children) pending.push_back(std::move(child));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    Outline expected;
    const bool parses = ExpectedOutline(text, expected);

    CVariantTree whole;
    // The verdicts must agree, and the outlines are compared even when both say the parse failed.
    FUZZ_CHECK(Tolk::DeserializeFromXml(whole, text) == parses);
    Outline built;
    OutlineOf(whole, built);
    CheckSame(expected, built);

    // In pieces, then once more whole: the second document follows the first.
    const std::size_t pieceSize = 1 + size % 61;
    CVariantTree twice;
    // The piece size runs from 1 to 61 bytes and depends on the input's length alone, so a failure
    // repeats: 100 bytes give 1 + 39 = 40.
    FUZZ_CHECK(Tolk::DeserializeFromXml(twice, text, pieceSize) == parses);
    FUZZ_CHECK(Tolk::DeserializeFromXml(twice, text) == parses);
    Outline doubled;
    OutlineOf(twice, doubled);
    // Both documents add to the same root, so its attributes and children must come to exactly
    // twice those of one.
    FUZZ_CHECK(doubled.attributes.size() == 2 * built.attributes.size());
    FUZZ_CHECK(doubled.children.size() == 2 * built.children.size());
    Outline firstHalf;
    firstHalf.attributes.assign(doubled.attributes.begin(), doubled.attributes.begin() + built.attributes.size());
    // Moves the first document's children out of doubled. Their parent pointers still name
    // doubled, which does no harm as CheckSame does not follow them.
    for (std::size_t i = 0; i < built.children.size(); ++i)
        firstHalf.children.push_back(std::move(doubled.children[i]));
    CheckSame(built, firstHalf);

    // Needed before the outlines go out of scope, where the default destructors would recurse once
    // per level.
    Dismantle(expected);
    Dismantle(built);
    Dismantle(doubled);
    Dismantle(firstHalf);
    return 0;
}
