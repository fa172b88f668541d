/*
 * Builds tree nodes and attributes from XML while expat reads it, without first holding the
 * document in a form of its own. DeserializeFromXml feeds the text in pieces, and expat calls back
 * at the start and end of each element; both handlers share one ParseContext, whose builder
 * remembers the open node. StartElement passes attributes to ParseTypedAttribute, which picks a
 * converter by the name's prefix and yields one value per token, then stores one value as an
 * attribute and several as a list node. Exceptions raised in the handlers wait in the context
 * until expat has returned.
 */
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include "Utils/Log/Alert.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <locale.h>
#include <memory>

namespace Tolk {

namespace {

// ---- Token conversions -------------------------------------------------

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// 99 is above each base in use (8, 10 and 16), so any other character ends the digit loop in
// ReadInteger without a test of its own.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// An integer as written: sign and magnitude, the base taken from the text
// ("0x" hexadecimal, a leading "0" octal, else decimal); reading stops at the
// first character that is no digit of that base. No digits read as 0.
struct WrittenInteger {
    bool negative = false;
    std::uint64_t magnitude = 0;
    // Once this is set, magnitude is no usable number, so the converters test the flag first.
    bool beyond64Bits = false;
};

// For example "-0x1F" gives negative and 31, "017" gives 15, "12abc" gives 12, and "08" gives 0
// because 8 is no octal digit.
WrittenInteger ReadInteger(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && IsSpace(token[i])) ++i;
    WrittenInteger result;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) result.negative = token[i++] == '-';
    unsigned base = 10;
    if (i < token.size() && token[i] == '0') {
        // The prefix counts only with a hexadecimal digit after it. A bare "0x" falls to base 8,
        // reads the 0 and stops at the x.
        const bool hex = i + 2 < token.size() && (token[i + 1] == 'x' || token[i + 1] == 'X') && DigitValue(token[i + 2]) < 16;
        base = hex ? 16 : 8;
        if (hex) i += 2;
    }
    bool anyDigit = false;
    for (; i < token.size(); ++i) {
        const auto digit = static_cast<unsigned>(DigitValue(token[i]));
        if (digit >= base) break;
        anyDigit = true;
        // Tested before multiplying, as unsigned arithmetic would wrap unnoticed. In base 10 a
        // magnitude of 1844674407370955161 can still take the digit 5, which gives 2^64 - 1, but
        // not 6. The loop goes on after that, and the flag stays set.
        if (result.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            result.beyond64Bits = true;
        else
            result.magnitude = result.magnitude * base + digit;
    }
    return anyDigit ? result : WrittenInteger{};
}

// Values beyond the range give the nearest limit.
template <class Signed>
Signed ToSigned(const WrittenInteger& written) {
    using Unsigned = std::make_unsigned_t<Signed>;
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<Signed>::max());
    if (written.negative) {
        // The negative side reaches one further: at 32 bits the limit is 2147483647, yet a
        // magnitude of 2147483648 is still exact.
        if (written.beyond64Bits || written.magnitude > limit + 1) return std::numeric_limits<Signed>::min();
        // Negating in the unsigned type avoids signed overflow for the minimum, whose magnitude
        // does not fit in Signed.
        return static_cast<Signed>(static_cast<Unsigned>(0u - static_cast<Unsigned>(written.magnitude)));
    }
    if (written.beyond64Bits || written.magnitude > limit) return std::numeric_limits<Signed>::max();
    return static_cast<Signed>(written.magnitude);
}

// A magnitude beyond the range gives the largest value; a '-' negates modulo 2^bits.
template <class Unsigned>
Unsigned ToUnsigned(const WrittenInteger& written) {
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<Unsigned>::max());
    // The range is checked before the sign, so at 32 bits "-4294967296" gives 4294967295; "-1"
    // gives the same value through the negation below.
    if (written.beyond64Bits || written.magnitude > limit) return std::numeric_limits<Unsigned>::max();
    const auto value = static_cast<Unsigned>(written.magnitude);
    return written.negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

// Converts at the width of Conversion, then keeps the low bits of Stored.
template <class Stored, class Conversion>
CVariant IntegerToken(const std::string& token) {
    // Narrow types are clamped at 32 bits and then cut to their own width: as uint8 "300" becomes
    // 44 and "-1" becomes 255, as int8 "200" becomes -56.
    const WrittenInteger written = ReadInteger(token);
    Conversion converted;
    if constexpr (std::is_signed_v<Conversion>)
        converted = ToSigned<Conversion>(written);
    else
        converted = ToUnsigned<Conversion>(written);
    return CVariant(static_cast<Stored>(converted));
}

// Floating-point text is read the same whatever locale the host set.
locale_t ClassicLocale() {
    // Made once and kept for the life of the program. In a host locale with a decimal comma, plain
    // strtof would read "1.5" as 1.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

// Converts the longest numeric start of the token; a token without one gives 0.
CVariant FloatToken(const std::string& token) { return CVariant(strtof_l(token.c_str(), nullptr, ClassicLocale())); }

CVariant DoubleToken(const std::string& token) { return CVariant(strtod_l(token.c_str(), nullptr, ClassicLocale())); }

// True only for the word itself in any letter case; "1" or " true" with a leading space gives
// false.
CVariant BoolToken(const std::string& token) {
    std::string lower = token;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return CVariant(lower == "true");
}

CVariant TextToken(const std::string& token) { return CVariant(token); }

// Ties a name prefix to the converter for one token and to the kind that ParseTypedAttribute hands
// back.
struct TypeTag {
    TName tag;
    CVariant (*convert)(const std::string& token);
    std::uint32_t kind;
};

// In IntegerToken the first type is the one stored and the second the one clamped to. The row
// count is part of the array type, so a new row needs it raised here and at the load-time
// reference.
const std::array<TypeTag, 16>& TypeTags() {
    static const std::array<TypeTag, 16> tags{{
        {"int8", &IntegerToken<std::int8_t, std::int32_t>, PlainValue},
        {"uint8", &IntegerToken<std::uint8_t, std::uint32_t>, PlainValue},
        {"int16", &IntegerToken<std::int16_t, std::int32_t>, PlainValue},
        {"uint16", &IntegerToken<std::uint16_t, std::uint32_t>, PlainValue},
        {"int32", &IntegerToken<std::int32_t, std::int32_t>, PlainValue},
        {"uint32", &IntegerToken<std::uint32_t, std::uint32_t>, PlainValue},
        {"int64", &IntegerToken<std::int64_t, std::int64_t>, PlainValue},
        {"uint64", &IntegerToken<std::uint64_t, std::uint64_t>, PlainValue},
        {"float", &FloatToken, PlainValue},
        {"double", &DoubleToken, PlainValue},
        {"bool", &BoolToken, PlainValue},
        {"enum", &TextToken, EnumerationName},
        {"bitmask8", &IntegerToken<std::uint8_t, std::uint32_t>, BitMask},
        {"bitmask32", &IntegerToken<std::uint32_t, std::uint32_t>, BitMask},
        {"bitmask64", &IntegerToken<std::uint64_t, std::uint64_t>, BitMask},
        {"hash64", &IntegerToken<std::uint64_t, std::uint64_t>, HashValue},
    }};
    return tags;
}

// Like the other name tokens, the type tags are made while the module loads.
[[maybe_unused]] const std::array<TypeTag, 16>& g_loadTimeTypeTags = TypeTags();

// The result points into the static table, so it stays valid; null means the prefix names no known
// type.
const TypeTag* FindTypeTag(const TName& prefix) {
    for (const TypeTag& tag : TypeTags())
        if (tag.tag == prefix) return &tag;
    return nullptr;
}

// Pieces between commas; an empty piece after the last comma is dropped.
std::vector<std::string> SplitTokens(std::string_view text) {
    // "a,,b," gives "a", "" and "b", and "," gives one empty piece, so a text that is not empty
    // yields at least one token. Spaces stay in the tokens.
    std::vector<std::string> tokens;
    for (;;) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) break;
        tokens.emplace_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    if (!text.empty()) tokens.emplace_back(text);
    return tokens;
}

// ---- Tree building -------------------------------------------------------

// A list value: a node named after the attribute with "id" "Items", and one
// "item" child per value with its index as "id" and the value as "value".
void AddList(IVariantTree& tree, IVariantTreeNavigator::INode* owner, const TName& name, std::vector<CVariant>& values) {
    const NameTokens& names = Names();
    IVariantTreeNavigator::INode* list = tree.CreateNode(IVariantTree::LastChild, owner, name);
    tree.AddAttribute(list, names.id, CVariant(std::string("Items")));
    for (std::size_t i = 0; i < values.size(); ++i) {
        IVariantTreeNavigator::INode* item = tree.CreateNode(IVariantTree::LastChild, list, names.item);
        tree.AddAttribute(item, names.id, CVariant(std::to_string(i)));
        // The values are moved out, leaving the caller's vector spent; ParseTypedAttribute clears
        // it before the next attribute.
        tree.AddAttribute(item, names.value, std::move(values[i]));
    }
}

bool IsRootElement(const char* name) { return std::strcmp(name, "root") == 0; }

// ---- Parsing -------------------------------------------------------------

// What the parser's handlers see: the builder and, since exceptions must not
// cross the parser's C frames, the first exception a handler raised.
struct ParseContext {
    XmlTreeBuilder builder;
    XML_Parser parser = nullptr;
    std::exception_ptr failure;
};

template <class Handler>
void Guarded(ParseContext& context, Handler&& handler) {
    // expat may still deliver callbacks after XML_StopParser, such as the end of an empty element.
    // Ignoring them leaves the tree alone and keeps the first exception.
    if (context.failure) return;
    try {
        handler();
    } catch (...) {
        context.failure = std::current_exception();
        XML_StopParser(context.parser, XML_FALSE);
    }
}

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& context = *static_cast<ParseContext*>(data);
    Guarded(context, [&] { StartElement(&context.builder, name, attributes); });
}

void XMLCALL OnEndElement(void* data, const XML_Char* name) {
    auto& context = *static_cast<ParseContext*>(data);
    Guarded(context, [&] { EndElement(&context.builder, name); });
}

// expat takes lengths as int, so longer texts go in pieces.
bool ParsePieces(XML_Parser parser, std::string_view text, std::size_t pieceSize) {
    // A piece size of 0 is raised to 1, as the loop would otherwise never advance.
    const std::size_t limit = std::clamp<std::size_t>(pieceSize, 1, INT_MAX);
    for (;;) {
        const std::size_t length = std::min(limit, text.size());
        // Ten bytes in pieces of four go as 4, 4 and 2, the last marked final. An empty text still
        // makes one final call, which lets expat report that there is no element.
        const bool last = length == text.size();
        if (XML_Parse(parser, text.data(), static_cast<int>(length), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return false;
        if (last) return true;
        text.remove_prefix(length);
    }
}

// A failed document is reported under "Variant"/"Error", without entering
// its names into the log's source tables.
void ReportFailedDocument(XML_Parser parser) {
    // Code and line are read from the parser, so this has to run before it is freed.
    const XML_LChar* reason = XML_ErrorString(XML_GetErrorCode(parser));
    const std::string message = "XML deserialization failed on line " +
                                std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + (reason ? reason : "");
    static int muteToken = 0;
    internal::alert_without_sources("Variant", "Error", "Tolk::DeserializeFromXml", __FILE__, __LINE__, message,
                                    &muteToken);
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

bool DeserializeFromXml(IVariantTree& tree, const std::string& text) {
    return DeserializeFromXml(tree, std::string_view(text), INT_MAX);
}

bool DeserializeFromXml(IVariantTree& tree, std::string_view text, std::size_t pieceSize) {
    // No encoding is forced, so expat goes by the document. This kind of parser does no namespace
    // processing, which is why prefixes such as "int32:" reach the handlers as part of the name.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    XML_Parser p_parser = parser.get();
    if (!TOLK_VERIFY(p_parser, "")) return false;
    ParseContext context{XmlTreeBuilder{&tree, nullptr}, p_parser, nullptr};
    XML_SetElementHandler(p_parser, &OnStartElement, &OnEndElement);
    XML_SetUserData(p_parser, &context);
    const bool parsed = ParsePieces(p_parser, text, pieceSize);
    // A parse stopped by a handler also returns false, so the exception is checked first;
    // otherwise it would be lost behind a report of expat's abort.
    if (context.failure) std::rethrow_exception(context.failure);
    if (!parsed) ReportFailedDocument(p_parser);
    return parsed;
}

void StartElement(void* builder, const char* name, const char** attrs) {
    auto* p_builder = static_cast<XmlTreeBuilder*>(builder);
    if (!TOLK_VERIFY(p_builder, "") || !TOLK_VERIFY(p_builder->tree, "") || !TOLK_VERIFY(name, "")) return;
    IVariantTree& tree = *p_builder->tree;
    // A "root" element at any depth leaves current as it is, so its attributes go to the node
    // already open.
    if (!IsRootElement(name)) p_builder->current = tree.CreateNode(IVariantTree::LastChild, p_builder->current, TName(name));
    if (!attrs) return;
    std::vector<CVariant> values;
    for (std::size_t i = 0; attrs[i]; i += 2) {
        if (!TOLK_VERIFY(attrs[i + 1], "")) return;
        std::string localName = attrs[i];
        std::uint32_t kind = PlainValue;
        if (!ParseTypedAttribute(values, localName, attrs[i + 1], kind)) continue;
        const TName attributeName(localName);
        if (values.size() == 1)
            tree.AddAttribute(p_builder->current, attributeName, std::move(values.front()));
        else
            AddList(tree, p_builder->current, attributeName, values);
        // The kind goes on the element even when the values became a list node. "enum:value"
        // records 2 here, while "enum:mode" records nothing because its name lacks "value".
        if (kind != PlainValue && localName.find("value") != std::string::npos)
            tree.AddAttribute(p_builder->current, Names().valueType, CVariant(kind));
    }
}

void EndElement(void* builder, const char* name) {
    auto* p_builder = static_cast<XmlTreeBuilder*>(builder);
    if (!TOLK_VERIFY(p_builder, "") || !TOLK_VERIFY(p_builder->tree, "") || !TOLK_VERIFY(name, "")) return;
    // Has to skip the same elements as StartElement, or current would climb a level too far.
    if (!IsRootElement(name)) p_builder->current = p_builder->tree->GetParent(p_builder->current);
}

bool ParseTypedAttribute(std::vector<CVariant>& values, std::string& name, std::string_view text, std::uint32_t& kind) {
    values.clear();
    kind = PlainValue;
    std::string prefix;
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
        prefix = name.substr(0, colon);
        name.erase(0, colon + 1);
    }
    // A plain "xmlns" has no colon, hence no prefix, and is kept as an ordinary attribute.
    if (prefix == "xmlns") return false;
    // An empty text gives one empty value, so the attribute still appears in the tree; its kind
    // stays plain whatever the prefix.
    if (text.empty()) {
        values.emplace_back();
        return true;
    }
    const std::vector<std::string> tokens = SplitTokens(text);
    if (prefix.empty()) {
        for (const std::string& token : tokens) {
            // An empty untyped piece becomes an empty variant, and a single piece with text makes
            // the kind free text.
            values.push_back(token.empty() ? CVariant() : CVariant(token));
            if (!token.empty()) kind = FreeText;
        }
        return true;
    }
    const TypeTag* tag = FindTypeTag(TName(prefix));
    // Typed pieces are converted even when empty, so "1,,3" as int32 gives 1, 0 and 3. An unknown
    // prefix keeps the number of values but leaves each one empty, with a plain kind.
    for (const std::string& token : tokens) values.push_back(tag ? tag->convert(token) : CVariant());
    if (tag) kind = tag->kind;
    return true;
}

}  // namespace Tolk
