/*
 * Feeds XML text to the reader and compares the resulting tree, the converted values and the
 * alerts with tables of expected results. Whole documents go through DeserializeFromXml into a
 * fresh tree that Dump turns into text, while single attributes go straight to
 * ParseTypedAttribute, which converts the value and cuts the type prefix off the name. The later
 * tests cover malformed text, input handed over in pieces, extreme depth, a tree that throws and
 * direct calls to the element handlers.
 */
#include "Utils/VariantTree/VariantTree.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include "tests/VariantTree/VariantTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using Tolk::CVariant;
using Tolk::CVariantTree;
using VariantTreeTest::AlertRecorder;
using VariantTreeTest::Dump;
using VariantTreeTest::DumpValue;

// ---- Documents and the trees they give ------------------------------------

struct DocumentCase {
    // Labels the row for readers of the table; the expectations don't depend on it.
    const char* what;
    const char* document;
    // The expected Dump text. It begins with the root's own attributes, so a leading "(" means
    // that the document wrote to the root itself.
    const char* tree;
};

class XmlReaderDocument : public testing::TestWithParam<DocumentCase> {};

// The recorder is created before the tree, so it is listening during the whole run. Unknown
// prefixes and ignored text must leave it empty too, since they count as accepted input.
TEST_P(XmlReaderDocument, BuildsTheTree) {
    AlertRecorder alerts;
    CVariantTree tree;
    EXPECT_TRUE(Tolk::DeserializeFromXml(tree, GetParam().document));
    EXPECT_EQ(Dump(tree), GetParam().tree);
    EXPECT_TRUE(alerts.Records().empty());
}

// An element named root adds to the current node instead of creating one. A value with several
// comma-separated tokens becomes a child named after the attribute, with id 'Items' and one
// numbered item per token. The kind is stored as value-type, with 1 for text, 2 for enumeration, 3
// for bit mask and 4 for hash, if the local name contains "value": "defaultvalue" gets one, "mode"
// does not. Plain numbers get none. An unknown prefix keeps the attribute but leaves its value
// empty.
INSTANTIATE_TEST_SUITE_P(
    Dialect, XmlReaderDocument,
    testing::Values(
        DocumentCase{"root element adds to the root", "<root a='x'/>", "(a=str:'x')"},
        DocumentCase{"enumeration value", "<root><state enum:value='ONE'/></root>",
                     "state(value=str:'ONE',value-type=u32:2)"},
        DocumentCase{"typed count", "<state uint32:count='8'/>", "state(count=u32:8)"},
        DocumentCase{"float list", "<s float:value='1.0, 1.0, 1.0, 1.0'/>",
                     "s{value(id=str:'Items'){item(id=str:'0',value=f32:1) item(id=str:'1',value=f32:1) "
                     "item(id=str:'2',value=f32:1) item(id=str:'3',value=f32:1)}}"},
        DocumentCase{"int list", "<s int32:values='0,1,2,4,8,16'/>",
                     "s{values(id=str:'Items'){item(id=str:'0',value=i32:0) item(id=str:'1',value=i32:1) "
                     "item(id=str:'2',value=i32:2) item(id=str:'3',value=i32:4) item(id=str:'4',value=i32:8) "
                     "item(id=str:'5',value=i32:16)}}"},
        DocumentCase{"text list with an empty token", "<s value='a,,b'/>",
                     "s(value-type=u32:1){value(id=str:'Items'){item(id=str:'0',value=str:'a') "
                     "item(id=str:'1',value=-) item(id=str:'2',value=str:'b')}}"},
        DocumentCase{"list on the root", "<root value='a,b'/>",
                     "(value-type=u32:1)value(id=str:'Items'){item(id=str:'0',value=str:'a') "
                     "item(id=str:'1',value=str:'b')}"},
        DocumentCase{"bit mask without digits", "<s bitmask32:value='D3D12_FLAG_NONE'/>",
                     "s(value=u32:0,value-type=u32:3)"},
        DocumentCase{"hash", "<s hash64:value='0xFFFFFFFFFFFFFFFF'/>",
                     "s(value=u64:18446744073709551615,value-type=u32:4)"},
        DocumentCase{"two kinds on one element", "<s enum:value='A' bitmask8:defaultvalue='0x3'/>",
                     "s(value=str:'A',value-type=u32:2,defaultvalue=u8:3,value-type=u32:3)"},
        DocumentCase{"kind recorded only for names with 'value'", "<s enum:mode='A' name='n'/>",
                     "s(mode=str:'A',name=str:'n')"},
        DocumentCase{"empty typed value", "<s int32:x=''/>", "s(x=-)"},
        DocumentCase{"empty untyped value", "<s value=''/>", "s(value=-)"},
        DocumentCase{"empty enumeration token", "<s enum:value=','/>", "s(value=str:'',value-type=u32:2)"},
        DocumentCase{"unknown prefix", "<s foo:value='1'/>", "s(value=-)"},
        DocumentCase{"unknown prefix list", "<s foo:value='1,2'/>",
                     "s{value(id=str:'Items'){item(id=str:'0',value=-) item(id=str:'1',value=-)}}"},
        DocumentCase{"namespace declarations are skipped",
                     "<root xmlns:int32='urn:a' xmlns:enum='urn:b' xmlns='urn:c'><s int32:v='1'/></root>",
                     "(xmlns=str:'urn:c')s(v=i32:1)"},
        DocumentCase{"nested root adds to the enclosing node", "<a><root x='1'><b/></root></a>",
                     "a(x=str:'1'){b}"},
        DocumentCase{"local name keeps further colons", "<s int32:a:b='2'/>", "s(a:b=i32:2)"},
        DocumentCase{"trailing comma", "<s value='a,'/>", "s(value=str:'a',value-type=u32:1)"},
        DocumentCase{"leading comma", "<s value=',a'/>",
                     "s(value-type=u32:1){value(id=str:'Items'){item(id=str:'0',value=-) "
                     "item(id=str:'1',value=str:'a')}}"},
        DocumentCase{"text, comments and declarations are ignored",
                     "<?xml version='1.0'?><!-- note --><a>text<b/>more</a>", "a{b}"},
        DocumentCase{"nesting and siblings", "<a><b><c/></b><d/></a><!-- -->", "a{b{c} d}"},
        DocumentCase{"case-sensitive prefixes", "<s Int32:value='1'/>", "s(value=-)"}));

// ---- Token conversions -------------------------------------------------------

struct TokenCase {
    // The name with its type prefix, such as "int8:x". The prefix selects the conversion.
    const char* attribute;
    const char* text;
    // The expected DumpValue text, which carries the type as well as the number, so a right number
    // in the wrong type fails.
    const char* value;
};

class XmlReaderToken : public testing::TestWithParam<TokenCase> {};

TEST_P(XmlReaderToken, ConvertsByPrefix) {
    std::vector<CVariant> values;
    // A copy, because the call rewrites the name in place to its local part. The failure text
    // below therefore prints the parameter, which still has the prefix.
    std::string name = GetParam().attribute;
    std::uint32_t kind = 99;
    ASSERT_TRUE(Tolk::ParseTypedAttribute(values, name, GetParam().text, kind));
    // A fatal check, since front() on an empty vector would be undefined.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(DumpValue(values.front()), GetParam().value) << GetParam().attribute << "='" << GetParam().text << "'";
}

// Signed types up to 32 bits are first clamped to the 32-bit range and then cut to their width:
// 200 as int8 gives 200 - 256 = -56, and 0x12345 as uint16 gives 74565 - 65536 = 9029. A minus
// sign on an unsigned type wraps, so -4294967295 as uint32 gives 1, but a magnitude that doesn't
// fit gives the maximum, as with -4294967296. A leading 0x means hexadecimal and a leading 0
// octal, so 0777 is 7*64 + 7*8 + 7 = 511. Reading stops at the first character that doesn't fit.
INSTANTIATE_TEST_SUITE_P(
    Integers, XmlReaderToken,
    testing::Values(TokenCase{"int8:x", "200", "i8:-56"}, TokenCase{"int8:x", "-129", "i8:127"},
                    TokenCase{"int8:x", "99999999999", "i8:-1"},  // clamped to 2147483647, then cut
                    TokenCase{"uint8:x", "0x1ff", "u8:255"}, TokenCase{"uint8:x", "-1", "u8:255"},
                    TokenCase{"int16:x", "40000", "i16:-25536"}, TokenCase{"uint16:x", "0x12345", "u16:9029"},
                    TokenCase{"int32:x", "2147483648", "i32:2147483647"},
                    TokenCase{"int32:x", "-2147483649", "i32:-2147483648"},
                    TokenCase{"int32:x", "-2147483648", "i32:-2147483648"},
                    TokenCase{"int32:x", "0x7fffffff", "i32:2147483647"}, TokenCase{"int32:x", "010", "i32:8"},
                    TokenCase{"int32:x", "08", "i32:0"},  // octal stops at 8
                    TokenCase{"int32:x", "  \t-42abc", "i32:-42"}, TokenCase{"int32:x", "+7", "i32:7"},
                    TokenCase{"int32:x", "-0x10", "i32:-16"}, TokenCase{"int32:x", "0x", "i32:0"},
                    TokenCase{"int32:x", "0xg", "i32:0"}, TokenCase{"int32:x", "abc", "i32:0"},
                    TokenCase{"int32:x", "- 5", "i32:0"}, TokenCase{"int32:x", "99999999999999999999999", "i32:2147483647"},
                    TokenCase{"uint32:x", "-1", "u32:4294967295"}, TokenCase{"uint32:x", "4294967296", "u32:4294967295"},
                    TokenCase{"uint32:x", "-4294967296", "u32:4294967295"},
                    TokenCase{"uint32:x", "-4294967295", "u32:1"}, TokenCase{"uint32:x", "0XFFFFFFFF", "u32:4294967295"},
                    TokenCase{"int64:x", "9223372036854775808", "i64:9223372036854775807"},
                    TokenCase{"int64:x", "-9223372036854775808", "i64:-9223372036854775808"},
                    TokenCase{"int64:x", "-9223372036854775809", "i64:-9223372036854775808"},
                    TokenCase{"uint64:x", "-1", "u64:18446744073709551615"},
                    TokenCase{"uint64:x", "18446744073709551616", "u64:18446744073709551615"},
                    TokenCase{"uint64:x", "0777", "u64:511"}, TokenCase{"bitmask8:value", "0x1ff", "u8:255"},
                    TokenCase{"bitmask64:value", "0x8000000000000000", "u64:9223372036854775808"}));

// Numbers skip leading blanks and ignore what follows them, so "-1e3x" is -1000, and 0x1p-2 is 1 *
// 2^-2 = 0.25. The value 1e39 exceeds the float range of about 3.4e38 and becomes infinity, while
// a double still holds it. A bool is true just when the whole text equals "true" in any letter
// case, so " true" and "1" are false. Text keeps its blanks. A bare "xmlns" has no colon and is
// read as ordinary text.
INSTANTIATE_TEST_SUITE_P(
    FloatsBoolsAndText, XmlReaderToken,
    testing::Values(TokenCase{"float:x", " 2.5", "f32:2.5"}, TokenCase{"float:x", "-1e3x", "f32:-1000"},
                    TokenCase{"float:x", "0x1p-2", "f32:0.25"}, TokenCase{"float:x", "inf", "f32:inf"},
                    TokenCase{"float:x", "1e39", "f32:inf"}, TokenCase{"float:x", "-1e39", "f32:-inf"},
                    TokenCase{"float:x", "nan", "f32:nan"}, TokenCase{"float:x", "abc", "f32:0"},
                    TokenCase{"double:x", "1e39", "f64:1e+39"}, TokenCase{"double:x", "-1e309", "f64:-inf"},
                    TokenCase{"double:x", ".5", "f64:0.5"}, TokenCase{"bool:x", "TRUE", "bool:true"},
                    TokenCase{"bool:x", "tRuE", "bool:true"}, TokenCase{"bool:x", " true", "bool:false"},
                    TokenCase{"bool:x", "1", "bool:false"}, TokenCase{"bool:x", "truex", "bool:false"},
                    TokenCase{"enum:value", " spaced ", "str:' spaced '"}, TokenCase{"x", " spaced ", "str:' spaced '"},
                    TokenCase{"xmlns", "urn:x", "str:'urn:x'"}));

struct KindCase {
    const char* attribute;
    const char* text;
    // The kind that the call reports, which can differ from what the prefix suggests: an empty
    // enumeration is a plain value.
    std::uint32_t kind;
    const char* localName;
    // The number of tokens found, counting empty ones.
    std::size_t values;
};

class XmlReaderKind : public testing::TestWithParam<KindCase> {};

TEST_P(XmlReaderKind, NamesTheKindAndTheLocalName) {
    // The vector starts with two values to show that the call replaces its content: a single token
    // must leave one value and not three.
    std::vector<CVariant> values{CVariant(1), CVariant(2)};
    std::string name = GetParam().attribute;
    // No row expects 99, so a call that leaves the kind unwritten fails.
    std::uint32_t kind = 99;
    EXPECT_TRUE(Tolk::ParseTypedAttribute(values, name, GetParam().text, kind));
    EXPECT_EQ(kind, GetParam().kind);
    EXPECT_EQ(name, GetParam().localName);
    EXPECT_EQ(values.size(), GetParam().values);
}

// A comma ends a token, and nothing after the last comma means no further token: "," gives one,
// ",," gives two and ",,a" gives three. Unprefixed text counts as free text once a token has
// content, so ",," is a plain value while ",,a" is free text. An empty prefix, as in ":v", acts
// like no prefix. The three bit mask widths share one kind, and an unknown prefix falls back to a
// plain value.
INSTANTIATE_TEST_SUITE_P(
    Kinds, XmlReaderKind,
    testing::Values(KindCase{"v", "x", Tolk::FreeText, "v", 1}, KindCase{"v", ",", Tolk::PlainValue, "v", 1},
                    KindCase{"v", ",,", Tolk::PlainValue, "v", 2}, KindCase{"v", ",,a", Tolk::FreeText, "v", 3},
                    KindCase{"v", "", Tolk::PlainValue, "v", 1}, KindCase{"enum:v", "", Tolk::PlainValue, "v", 1},
                    KindCase{"enum:v", "A,B", Tolk::EnumerationName, "v", 2},
                    KindCase{"bitmask8:v", "1", Tolk::BitMask, "v", 1},
                    KindCase{"bitmask32:v", "1", Tolk::BitMask, "v", 1},
                    KindCase{"bitmask64:v", "1", Tolk::BitMask, "v", 1},
                    KindCase{"hash64:v", "1", Tolk::HashValue, "v", 1},
                    KindCase{"int32:v", "1", Tolk::PlainValue, "v", 1},
                    KindCase{"bool:v", "true", Tolk::PlainValue, "v", 1},
                    KindCase{"other:v", "1", Tolk::PlainValue, "v", 1},
                    KindCase{":v", "x", Tolk::FreeText, "v", 1}));

// A false result tells the caller to skip the attribute. The outputs are still reset, the old
// value dropped and the kind set from 7 to 0, so nothing stale is left from an attribute handled
// before.
TEST(XmlReader, NamespaceDeclarationIsSkipped) {
    std::vector<CVariant> values{CVariant(1)};
    std::string name = "xmlns:int32";
    std::uint32_t kind = 7;
    EXPECT_FALSE(Tolk::ParseTypedAttribute(values, name, "urn:x", kind));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(kind, 0u);
}

// ---- Documents read one after another and failures -------------------------

TEST(XmlReader, SecondDocumentAppendsToTheFirst) {
    CVariantTree tree;
    ASSERT_TRUE(Tolk::DeserializeFromXml(tree, "<root><a/></root>"));
    // Reading doesn't clear the tree. Neither document leaves a node for its root element or its
    // file, so a and b end up as siblings at the top level.
    ASSERT_TRUE(Tolk::DeserializeFromXml(tree, "<b/>"));
    EXPECT_EQ(Dump(tree), "a b");
}

// One malformed document with the alert it must raise and the tree it leaves behind.
struct FailureCase {
    const char* what;
    const char* document;
    // Covers the message up to and including the line number. What follows is the parser's own
    // description and is left open.
    const char* messageStart;
    // Nodes built before the error stay in the tree; there is no rollback.
    const char* treeAfter;
};

class XmlReaderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(XmlReaderFailure, ReportsTheLineAndKeepsWhatWasBuilt) {
    AlertRecorder alerts;
    CVariantTree tree;
    EXPECT_FALSE(Tolk::DeserializeFromXml(tree, GetParam().document));
    // A fatal check, because front() below needs a record. It also shows that one bad document
    // raises a single alert and not one per open element.
    ASSERT_EQ(alerts.Records().size(), 1u);
    // Records() returns by value, so the vector is kept in a variable for the reference on the
    // next line to stay valid.
    const auto records = alerts.Records();
    const auto& record = records.front();
    EXPECT_EQ(record.component, "Variant");
    EXPECT_EQ(record.kind, "Error");
    EXPECT_EQ(record.function, "Tolk::DeserializeFromXml");
    // Searching backwards from position 0 can match just at the start, so a result of 0 means that
    // the message begins with this text.
    EXPECT_EQ(record.message.rfind(GetParam().messageStart, 0), 0u) << record.message;
    // Requires some description after the prefix without fixing its wording.
    EXPECT_GT(record.message.size(), std::string(GetParam().messageStart).size());
    EXPECT_EQ(Dump(tree), GetParam().treeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, XmlReaderFailure,
    testing::Values(FailureCase{"syntax error on line 3", "<a>\n<b/>\n<c x='1' x='2'/></a>",
                                "XML deserialization failed on line 3: ", "a{b}"},
                    FailureCase{"unclosed element", "<a>\n<b>", "XML deserialization failed on line 2: ", "a{b}"},
                    FailureCase{"empty text", "", "XML deserialization failed on line 1: ", ""},
                    FailureCase{"two top-level elements", "<a/><b/>", "XML deserialization failed on line 1: ",
                                "a"},
                    FailureCase{"mismatched tag", "<a>\n\n\n</b>", "XML deserialization failed on line 4: ", "a"}));

TEST(XmlReader, PiecesOfAnySizeGiveTheSameTree) {
    // Contains a namespace declaration, a typed list, an enumeration and line breaks, so small
    // pieces split names, values and tags at many places.
    const std::string document =
        "<root xmlns:int32='urn:int32'>\n<state id='S' int32:value='1,2,3'>\n<group enum:value='X'/></state></root>";
    CVariantTree whole;
    ASSERT_TRUE(Tolk::DeserializeFromXml(whole, document));
    // One byte at a time puts a boundary between any two characters, and the full length gives a
    // single piece. Size 0 must produce the complete tree too, instead of reading nothing or never
    // ending.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, document.size()}) {
        CVariantTree pieces;
        EXPECT_TRUE(Tolk::DeserializeFromXml(pieces, document, piece)) << piece;
        EXPECT_EQ(Dump(pieces), Dump(whole)) << piece;
    }
}

TEST(XmlReader, FailureInALaterPieceReportsItsLine) {
    AlertRecorder alerts;
    CVariantTree tree;
    EXPECT_FALSE(Tolk::DeserializeFromXml(tree, std::string_view("<a>\n<b/>\n\n<c></a>"), 3));
    ASSERT_EQ(alerts.Records().size(), 1u);
    EXPECT_EQ(alerts.Records().front().message.rfind("XML deserialization failed on line 4: ", 0), 0u);
}

TEST(XmlReader, VeryDeepDocumentIsReadAndFreed) {
    // Deep enough that a reader or a destructor using one stack frame per level could run out of
    // stack.
    constexpr int kDepth = 200000;
    std::string document;
    for (int i = 0; i < kDepth; ++i) document += "<n>";
    for (int i = 0; i < kDepth; ++i) document += "</n>";
    auto tree = std::make_unique<CVariantTree>();
    ASSERT_TRUE(Tolk::DeserializeFromXml(*tree, document));
    int depth = 0;
    // Walks down in a loop, because Dump recurses once per level and is unsuited to this depth.
    for (auto* node = tree->GetFirstChild(nullptr); node; node = tree->GetFirstChild(node)) ++depth;
    EXPECT_EQ(depth, kDepth);
    // Frees the tree inside the test body, so that destroying the deep chain is a visible part of
    // what is tested.
    tree.reset();
}

// A tree whose node creation fails after a number of nodes.
class FailingTree : public CVariantTree {
public:
    explicit FailingTree(int nodesBeforeFailure) : m_left(nodesBeforeFailure) {}
    INode* CreateNode(std::uint32_t position, INode* relative, const TName& name) override {
        // Compares the count before lowering it: with 2, the first two calls pass and the third
        // throws. Afterwards the count is negative, so later calls would succeed again. Throwing
        // before the base call leaves the tree unchanged.
        if (m_left-- == 0) throw std::bad_alloc();
        return CVariantTree::CreateNode(position, relative, name);
    }

private:
    int m_left;
};

TEST(XmlReader, ExceptionOfTheTreeStopsParsingAndReachesTheCaller) {
    AlertRecorder alerts;
    FailingTree tree(2);
    // The nodes a and b use up the two allowed creations, and c throws. The exception must come
    // out with its own type and not turn into a false result.
    EXPECT_THROW(Tolk::DeserializeFromXml(tree, "<a><b/><c/><d/></a>"), std::bad_alloc);
    // The missing d proves that parsing stopped: the tree fails just once, so d would have been
    // created had the reader carried on.
    EXPECT_EQ(Dump(tree), "a{b}");
    // An exception from the tree is not a fault in the document, so no parse error is reported.
    EXPECT_TRUE(alerts.Records().empty());
}

// ---- Handlers given broken input ---------------------------------------------

TEST(XmlReader, HandlersRefuseBrokenInput) {
    AlertRecorder alerts;
    CVariantTree tree;
    // Without a builder there is no tree to write to, so each handler raises an alert and returns.
    // These two calls account for the first two records.
    Tolk::StartElement(nullptr, "a", nullptr);
    Tolk::EndElement(nullptr, "a");
    // A null current node means that new elements go directly under the root.
    Tolk::XmlTreeBuilder builder{&tree, nullptr};
    // Names and values alternate and a null name ends the list, the form in which an XML parser
    // such as Expat hands over attributes. Here the value of "second" is null, so "third" is never
    // reached.
    const char* attributes[] = {"first", "1", "second", nullptr, "third", "3", nullptr};
    Tolk::StartElement(&builder, "a", attributes);
    // A fatal check that guards the three indexed reads below.
    ASSERT_EQ(alerts.Records().size(), 3u);
    EXPECT_EQ(alerts.Records()[0].message, "p_builder: ");
    EXPECT_EQ(alerts.Records()[0].function, "Tolk::StartElement");
    EXPECT_EQ(alerts.Records()[1].message, "p_builder: ");
    EXPECT_EQ(alerts.Records()[1].function, "Tolk::EndElement");
    EXPECT_EQ(alerts.Records()[2].message, "attrs[i + 1]: ");
    // The remaining attributes of the element are not handled.
    EXPECT_EQ(Dump(tree), "a(first=str:'1')");
    // Closing the element moves the builder back to the parent of a, which is the root and
    // therefore null. The broken attribute must not have kept StartElement from entering the node.
    Tolk::EndElement(&builder, "a");
    EXPECT_EQ(builder.current, nullptr);
}

}  // namespace
