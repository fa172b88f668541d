/*
 * Checks the text of the built-in types, state and resources documents against fixed expectations,
 * working on the plain element tree from ParseXmlOutline instead of the tree the program's reader
 * builds. Each document is parsed once, on first use, into a function-local static that the tests
 * share without changing it. Tests either look elements up by id, through TheTypes and FindState,
 * or walk down from the root level by level. Attribute lists are compared as ordered raw strings,
 * so a changed order or spelling fails even where the value read from it would stay the same.
 * Small helpers imitate how lists, booleans and numbers are read, so their meaning can be checked
 * as well.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "tests/Documents/XmlOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using documents_test::ParseXmlOutline;
using documents_test::XmlElement;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Cuts a list value at its commas the way the reader does: an empty piece
// after the last comma is dropped, white space stays.
std::vector<std::string> SplitTokens(std::string_view value) {
    // For "0,1,2" the commas at 1 and 3 give "0" and "1", and the rest from position 4 gives "2".
    // "1," gives just "1", "a,,b" keeps the empty middle piece, and an empty value gives no
    // tokens.
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (std::size_t comma = value.find(','); comma != std::string_view::npos; comma = value.find(',', start)) {
        tokens.emplace_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < value.size()) tokens.emplace_back(value.substr(start));
    return tokens;
}

// The reader's bool rule: true exactly when the lower-cased token is "true".
bool ReadsAsTrue(std::string token) {
    // The token is a copy, so lower-casing it leaves the parsed document alone. The lambda takes
    // unsigned char because std::tolower is undefined for negative values, which a signed char can
    // hold.
    std::transform(token.begin(), token.end(), token.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return token == "true";
}

// Base from the text: 0x for hexadecimal, a leading 0 for octal, else decimal.
std::uint64_t ReadUnsigned(const std::string& token) {
    // Base 0 lets strtoull pick the base from the prefix, so "85" gives 85 and "0x1d5" gives 469.
    // Text without leading digits gives 0 instead of an error, so a test that expects 0 proves
    // less than one that expects another number.
    return std::strtoull(token.c_str(), nullptr, 0);
}

// The check for empty text is needed because std::all_of is true for an empty range, so a missing
// number would otherwise pass as decimal.
bool IsDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// More than two characters are required so that a bare "0x" is refused. "0x1d5" passes while
// "0x1D5" and "0X1d5" do not.
bool IsLowerCaseHexadecimal(std::string_view text) {
    return text.size() > 2 && text.starts_with("0x") && std::all_of(text.begin() + 2, text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The root is parsed on the first call and lives until the program ends, so element pointers taken
// from it stay valid across tests. If parsing throws, the static stays uninitialised and the next
// call parses again.
const XmlElement& TypesRoot() {
    static const XmlElement root = ParseXmlOutline(g_types_xml_content);
    return root;
}

const XmlElement& StateRoot() {
    static const XmlElement root = ParseXmlOutline(g_state_xml_content);
    return root;
}

const XmlElement& ResourcesRoot() {
    static const XmlElement root = ParseXmlOutline(g_resources_xml_content);
    return root;
}

// Throws instead of returning null so that callers can use the result as a reference without a
// check of their own.
const XmlElement& TheTypes() {
    const XmlElement* types = TypesRoot().Child("types", "DX Enums");
    if (!types) throw std::runtime_error("no types element with id DX Enums");
    return *types;
}

// Steps down one level at a time and gives null as soon as a level has no match. The set id is
// part of the key because group ids repeat between sets: "PSO Hash" occurs under both "State" and
// "Compute State".
const XmlElement* FindState(std::string_view states_id, std::string_view group_id, std::string_view state_id) {
    const XmlElement* states = StateRoot().Child("states", states_id);
    const XmlElement* group = states ? states->Child("group", group_id) : nullptr;
    return group ? group->Child("state", state_id) : nullptr;
}

TEST(TypesDocument, HoldsOneSetOfEighteenTypesWith136Items) {
    ASSERT_EQ(TypesRoot().children.size(), 1u);
    const XmlElement& types = TheTypes();
    EXPECT_EQ(types.attributes, (Attributes{{"id", "DX Enums"}}));
    // The same number from the filtered and the unfiltered count means that the set holds nothing
    // but type elements.
    EXPECT_EQ(types.Children("type").size(), 18u);
    EXPECT_EQ(types.children.size(), 18u);
    // 136 is the sum of the item counts listed per type in the next test, so adding an item means
    // changing both places.
    EXPECT_EQ(types.CountDescendants("item"), 136u);
}

TEST(TypesDocument, ListsTypesInOrderWithTheirItemCounts) {
    // The order of this list counts too, since the vectors are compared position by position.
    // Moving a type within the document fails the test even if its items stay the same.
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"D3D12_BLEND", 17},
        {"D3D12_BLEND_OP", 5},
        {"D3D12_LOGIC_OP", 16},
        {"D3D12_FILL_MODE", 2},
        {"D3D12_CULL_MODE", 3},
        {"D3D12_CONSERVATIVE_RASTERIZATION_MODE", 2},
        {"D3D12_COMPARISON_FUNC", 8},
        {"D3D12_STENCIL_OP", 8},
        {"D3D12_PIPELINE_STATE_FLAGS", 2},
        {"D3D12_DEPTH_WRITE_MASK", 2},
        {"D3D12_FILTER", 36},
        {"D3D12_TEXTURE_ADDRESS_MODE", 5},
        {"D3D12_STATIC_BORDER_COLOR", 3},
        {"D3D12_SHADER_VISIBILITY", 6},
        {"D3D12_ROOT_PARAMETER_TYPE", 5},
        {"SHADING_RATE", 4},
        {"ADDITIONAL_SHADING_RATE", 7},
        {"SHADING_RATE_COMBINER", 5},
    };
    std::vector<std::pair<std::string, std::size_t>> actual;
    for (const XmlElement& type : TheTypes().children) {
        EXPECT_EQ(type.attributes.size(), 1u) << type.Id();
        // Equal counts show that each child is an item, which is what lets the next line use the
        // size of children as the item count.
        EXPECT_EQ(type.Children("item").size(), type.children.size()) << type.Id();
        actual.emplace_back(type.Id(), type.children.size());
    }
    EXPECT_EQ(actual, expected);
}

TEST(TypesDocument, ItemValuesReadAsTheirEnumerationValues) {
    // The value is the number after reading, so decimal and hexadecimal spellings of it are equal
    // here. The notation is checked by a separate test.
    struct ItemCase {
        const char* type;
        const char* item;
        std::uint32_t value;
    };
    // The cases mix both notations. ANISOTROPIC is written in hexadecimal and must read as 85,
    // which is 0x55, while BLEND_FACTOR is written in decimal and must read as 14.
    const ItemCase cases[] = {
        {"D3D12_PIPELINE_STATE_FLAGS", "TOOL_DEBUG", 1},
        {"D3D12_PIPELINE_STATE_FLAGS", "NONE", 0},
        {"D3D12_FILTER", "ANISOTROPIC", 85},
        {"D3D12_FILTER", "MIN_MAG_MIP_POINT", 0},
        {"D3D12_FILTER", "COMPARISON_ANISOTROPIC", 0xd5},
        {"D3D12_FILTER", "MAXIMUM_ANISOTROPIC", 0x1d5},
        {"D3D12_BLEND", "ZERO", 1},
        {"D3D12_BLEND", "BLEND_FACTOR", 14},
        {"D3D12_BLEND", "INV_SRC1_ALPHA", 19},
        {"D3D12_LOGIC_OP", "NOOP", 4},
        {"D3D12_LOGIC_OP", "OR_INVERTED", 15},
        {"D3D12_FILL_MODE", "SOLID", 3},
        {"D3D12_COMPARISON_FUNC", "ALWAYS", 8},
        {"D3D12_DEPTH_WRITE_MASK", "D3D12_DEPTH_WRITE_MASK_ALL", 1},
        {"D3D12_ROOT_PARAMETER_TYPE", "32BIT_CONSTANTS", 1},
        {"ADDITIONAL_SHADING_RATE", "4x4", 10},
        {"SHADING_RATE_COMBINER", "Sum", 4},
    };
    for (const ItemCase& c : cases) {
        const XmlElement* type = TheTypes().Child("type", c.type);
        // ASSERT leaves the whole test at the first missing name, which keeps the lines below from
        // following a null pointer but also skips the remaining cases.
        ASSERT_NE(type, nullptr) << c.type;
        const XmlElement* item = type->Child("item", c.item);
        ASSERT_NE(item, nullptr) << c.type << "." << c.item;
        const std::string* value = item->Attribute("uint32:value");
        ASSERT_NE(value, nullptr) << c.type << "." << c.item;
        // The message adds the text as written, so a failure shows whether the number or its
        // prefix is to blame.
        EXPECT_EQ(ReadUnsigned(*value), c.value) << c.type << "." << c.item << " written " << *value;
    }
}

TEST(TypesDocument, WritesFilterValuesAndToolDebugInHexadecimalAndTheRestInDecimal) {
    for (const XmlElement& type : TheTypes().children) {
        for (const XmlElement& item : type.children) {
            // The size has to be asserted before attributes[1] is read. Two attributes also mean
            // that an item carries nothing besides its id and its value.
            ASSERT_EQ(item.attributes.size(), 2u) << type.Id() << "." << item.Id();
            EXPECT_EQ(item.attributes[1].first, "uint32:value") << type.Id() << "." << item.Id();
            const std::string& value = item.attributes[1].second;
            // A filter value of zero is written as plain "0" and so counts as decimal, as for
            // MIN_MAG_MIP_POINT. TOOL_DEBUG is matched by item id alone, whatever type it stands
            // in.
            const bool hexadecimal = (type.Id() == "D3D12_FILTER" && value != "0") || item.Id() == "TOOL_DEBUG";
            // The two checks exclude each other: the "x" in "0x55" fails the decimal test, and "0"
            // lacks the prefix for the hexadecimal one. An item in the wrong notation therefore
            // cannot slip through.
            EXPECT_TRUE(hexadecimal ? IsLowerCaseHexadecimal(value) : IsDecimal(value))
                << type.Id() << "." << item.Id() << " written " << value;
        }
    }
}

TEST(TypesDocument, ItemIdsDropTheEnumerationPrefixExceptForTheDepthWriteMask) {
    for (const XmlElement& type : TheTypes().children) {
        const bool keeps_prefix = type.Id() == "D3D12_DEPTH_WRITE_MASK";
        for (const XmlElement& item : type.children) {
            // Comparing two booleans tests both directions. "D3D12_DEPTH_WRITE_MASK_ALL" must
            // start with its type id and an underscore, while an item of another type fails if it
            // does so.
            EXPECT_EQ(item.Id().starts_with(type.Id() + "_"), keeps_prefix) << type.Id() << "." << item.Id();
        }
    }
}

TEST(StateDocument, HoldsThreeSetsWith23GroupsAnd78States) {
    // One expected top-level set: its full attribute list in document order, the number of its
    // direct groups and the number of states below them.
    struct SetCase {
        const char* id;
        Attributes attributes;
        std::size_t groups;
        std::size_t states;
    };
    // The counts add up to the totals checked at the end: 16 + 2 + 5 = 23 groups and 68 + 3 + 7 =
    // 78 states. A new state changes its set's entry, the total and the name of the test.
    const SetCase cases[] = {
        {"State",
         {{"id", "State"},
          {"type-id", "D3D12_GRAPHICS_PIPELINE_STATE_DESC"},
          {"bool:_is-editable", "true"},
          {"bool:_is-visible", "true"}},
         16,
         68},
        {"Compute State",
         {{"id", "Compute State"},
          {"type-id", "D3D12_COMPUTE_PIPELINE_STATE_DESC"},
          {"bool:_is-editable", "false"},
          {"bool:_is-visible", "false"}},
         2,
         3},
        {"DX Experiments", {{"id", "DX Experiments"}, {"bool:_is-editable", "true"}}, 5, 7},
    };
    const XmlElement& root = StateRoot();
    // The loop below indexes the root's children by case number, so a differing size has to end
    // the test here.
    ASSERT_EQ(root.children.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const XmlElement& states = root.children[i];
        EXPECT_EQ(states.name, "states");
        EXPECT_EQ(states.attributes, cases[i].attributes) << cases[i].id;
        EXPECT_EQ(states.Children("group").size(), cases[i].groups) << cases[i].id;
        // Together with the filtered count above, this shows that a set has no direct children
        // other than groups.
        EXPECT_EQ(states.children.size(), cases[i].groups) << cases[i].id;
        EXPECT_EQ(states.CountDescendants("state"), cases[i].states) << cases[i].id;
        for (const XmlElement& group : states.children) {
            EXPECT_EQ(group.Children("state").size(), group.children.size()) << cases[i].id << "/" << group.Id();
            // States are leaves in the document. A list default is a comma-separated attribute
            // there and not a set of child elements.
            for (const XmlElement& state : group.children) EXPECT_TRUE(state.children.empty()) << state.Id();
        }
    }
    EXPECT_EQ(root.CountDescendants("group"), 23u);
    EXPECT_EQ(root.CountDescendants("state"), 78u);
}

TEST(StateDocument, RepeatedGroupsCarryTheirCountAndAnIndexMarker) {
    // Counts are compared as text, in document order. "RT# Blending" shows that the marker may
    // stand inside an id and not just at its end.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"RT# Blending", "8"},
        {"Sample position #", "16"},
        {"View instance location #", "4"},
        {"Viewport #", "16"},
        {"Scissor Rect #", "16"},
    };
    std::vector<std::pair<std::string, std::string>> repeated;
    for (const XmlElement& states : StateRoot().children) {
        for (const XmlElement& group : states.children) {
            // The presence of a count decides the branch, and each branch checks the marker, so
            // count and '#' must occur together or not at all. A '#' without a count fails just
            // like a count without a '#'.
            if (const std::string* count = group.Attribute("uint32:count")) {
                EXPECT_EQ(states.Id(), "State") << group.Id();
                EXPECT_NE(group.Id().find('#'), std::string::npos) << group.Id();
                // The count must be the last attribute of the group, so an attribute added to a
                // repeated group belongs before it.
                EXPECT_EQ(group.attributes.back().first, "uint32:count") << group.Id();
                repeated.emplace_back(group.Id(), *count);
            } else {
                EXPECT_EQ(group.Id().find('#'), std::string::npos) << group.Id();
            }
        }
    }
    EXPECT_EQ(repeated, expected);
}

TEST(StateDocument, KeepsDefaultsAsWritten) {
    struct DefaultCase {
        const char* group;
        const char* state;
        Attributes attributes;
    };
    // Complete attribute lists are compared as raw text, so an added attribute, a swapped pair or
    // "0" in place of "0.0" fails. The cases cover different value prefixes, limits, captions and
    // the flags for editing and visibility.
    const DefaultCase cases[] = {
        {"PSO Hash", "Value", {{"id", "Value"}, {"hash64:value", "0"}}},
        {"Depth",
         "Write Mask",
         {{"id", "Write Mask"}, {"type-id", "D3D12_DEPTH_WRITE_MASK"}, {"bitmask32:value", "D3D12_DEPTH_WRITE_MASK_ALL"}}},
        {"RT# Blending", "RT Write Mask", {{"id", "RT Write Mask"}, {"bitmask8:value", "0xff"}}},
        {"Rasterizer",
         "Conservative Raster",
         {{"id", "Conservative Raster"},
          {"type-id", "D3D12_CONSERVATIVE_RASTERIZATION_MODE"},
          {"enum:value", "OFF"},
          {"bool:_is-editable", "false"}}},
        {"Shading rate",
         "Rates",
         {{"id", "Rates"},
          {"type-id", "SHADING_RATE"},
          {"custom-caption", "Base Shading Rate"},
          {"enum:value", "1x1"},
          {"bool:_is-visible", "false"}}},
        {"Sample position #",
         "X",
         {{"id", "X"}, {"int32:value", "0"}, {"int32:min-value", "-8"}, {"int32:max-value", "7"}}},
        {"Viewport #",
         "Max Depth",
         {{"id", "Max Depth"}, {"float:value", "0.0"}, {"float:min-value", "0.0"}, {"float:max-value", "1.0"}}},
        {"Sampling", "Sample Mask", {{"id", "Sample Mask"}, {"bitmask32:value", "0x0"}}},
    };
    for (const DefaultCase& c : cases) {
        const XmlElement* state = FindState("State", c.group, c.state);
        ASSERT_NE(state, nullptr) << c.group << "/" << c.state;
        EXPECT_EQ(state->attributes, c.attributes) << c.group << "/" << c.state;
    }
}

TEST(StateDocument, UpperCaseFalseDefaultsReadAsFalse) {
    for (const char* id : {"Multisample Enable", "Antialiased Line Enable"}) {
        const XmlElement* state = FindState("State", "Rasterizer", id);
        ASSERT_NE(state, nullptr) << id;
        const std::string* value = state->Attribute("bool:value");
        ASSERT_NE(value, nullptr) << id;
        // The spelling is pinned first and its meaning second. "FALSE" becomes "false", which is
        // not "true"; since other words also read as false, the second check alone would not
        // notice a changed text.
        EXPECT_EQ(*value, "FALSE") << id;
        EXPECT_FALSE(ReadsAsTrue(*value)) << id;
    }
    // Counter-check that the same rule can also give true, so the loop above does not pass merely
    // because each value reads as false.
    const XmlElement* depth_clip = FindState("State", "Rasterizer", "Depth Clip Enable");
    ASSERT_NE(depth_clip, nullptr);
    EXPECT_TRUE(ReadsAsTrue(*depth_clip->Attribute("bool:value")));
}

TEST(StateDocument, ListValuesSplitIntoTheirItems) {
    const XmlElement* factors = FindState("State", "Blending", "Factors");
    ASSERT_NE(factors, nullptr);
    const std::vector<std::string> factor_tokens = SplitTokens(*factors->Attribute("float:value"));
    ASSERT_EQ(factor_tokens.size(), 4u);
    // strtof skips leading white space, which SplitTokens leaves in place, so both "1,1" and "1,
    // 1" styles of list would pass.
    for (const std::string& token : factor_tokens) EXPECT_EQ(std::strtof(token.c_str(), nullptr), 1.0f) << token;

    const XmlElement* forced = FindState("State", "Rasterizer", "Forced Sample Count");
    ASSERT_NE(forced, nullptr);
    // The element type is long because that is what strtol returns. The comparison below includes
    // the order, so the sample counts must stay ascending as listed.
    std::vector<long> counts;
    for (const std::string& token : SplitTokens(*forced->Attribute("int32:values"))) {
        counts.push_back(std::strtol(token.c_str(), nullptr, 0));
    }
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2, 4, 8, 16}));
}

TEST(StateDocument, TypeReferencesOfStatesNameTypesAndEnumDefaultsNameTheirItems) {
    for (const XmlElement& states : StateRoot().children) {
        for (const XmlElement& group : states.children) {
            for (const XmlElement& state : group.children) {
                // The path of ids identifies the state in failure messages, where its own id could
                // be ambiguous.
                const std::string where = states.Id() + "/" + group.Id() + "/" + state.Id();
                const std::string* type_id = state.Attribute("type-id");
                const std::string* enum_value = state.Attribute("enum:value");
                // Without a type there is no list of items in which an enum default could be
                // looked up, so such a state must not carry one.
                if (!type_id) {
                    EXPECT_EQ(enum_value, nullptr) << where;
                    continue;
                }
                // The reference crosses documents: the state document gives the id and the types
                // document must hold the type. Renaming a type therefore means changing both.
                const XmlElement* type = TheTypes().Child("type", *type_id);
                ASSERT_NE(type, nullptr) << where << " refers to " << *type_id;
                // A type may be given without an enum default; the depth "Write Mask" names its
                // type but holds a bitmask32 value, so it is not checked here. For "Conservative
                // Raster" the default "OFF" must be an item of
                // D3D12_CONSERVATIVE_RASTERIZATION_MODE.
                if (enum_value) {
                    EXPECT_NE(type->Child("item", *enum_value), nullptr) << where << " = " << *enum_value;
                }
            }
        }
    }
}

TEST(StateDocument, CarriesItsCommentsBeforeTheElementsTheyExplain) {
    // Expected texts are compared letter by letter. The parser trims white space at both ends of a
    // comment, but spacing inside it has to match.
    const std::string repeated = "Group is repeated 'count' times and index is written inplace of # symbol in 'id' "
                                 "and added as 'index' attribute";
    const std::string viewport_limit = "RSSetViewports(NumViewports, *), MaxNumViewports = "
                                       "D3D12_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE (16)";
    const std::string pso_hash =
        "Hash computed from PSO - internal functionality. It's not really a state, but we need to show it as one";
    // The path joins the ids from the set downwards with slashes, and the comments are those
    // standing before that element, in document order.
    struct CommentCase {
        std::string path;
        std::vector<std::string> comments;
    };
    // The list is complete and in document order, so a comment added before another set, group or
    // state fails the test until it is entered here. "Sample position #" is absent although it is
    // a repeated group, because no comment precedes it.
    const std::vector<CommentCase> expected = {
        {"State/PSO Hash", {pso_hash}},
        {"State/Blending/Factors", {"set separately with OMSetBlendFactor call"}},
        {"State/RT# Blending", {repeated}},
        {"State/Stencil/Reference Value",
         {"Set separately with OMSetStencilRef call", "Defaul value is not specified in documentation"}},
        {"State/View instance location #", {repeated}},
        {"State/Viewport #", {"Viewports are set with RSSetViewports call", viewport_limit}},
        {"State/Scissor Rect #", {"Scissor rects are set with RSSetScissorRects call", viewport_limit}},
        {"Compute State/PSO Hash", {pso_hash}},
    };
    std::vector<CommentCase> actual;
    // Elements without a comment are skipped, so the list stays short and its size can be compared
    // as a whole.
    const auto collect = [&](const XmlElement& element, const std::string& path) {
        if (!element.leading_comments.empty()) actual.push_back({path, element.leading_comments});
    };
    // A parent is collected before its children, which yields document order. The walk starts
    // below the root element, so a comment in front of the root is not part of the comparison.
    for (const XmlElement& states : StateRoot().children) {
        collect(states, states.Id());
        for (const XmlElement& group : states.children) {
            collect(group, states.Id() + "/" + group.Id());
            for (const XmlElement& state : group.children) {
                collect(state, states.Id() + "/" + group.Id() + "/" + state.Id());
            }
        }
    }
    // Both vectors are indexed together below, so their sizes must agree before the loop starts.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].path, expected[i].path);
        EXPECT_EQ(actual[i].comments, expected[i].comments) << expected[i].path;
    }
}

TEST(ResourcesDocument, HoldsOneProgramSetOfSevenShaderIds) {
    const XmlElement& root = ResourcesRoot();
    // Asserting exactly one child makes the call to front() below valid, and the same holds for
    // the group further down.
    ASSERT_EQ(root.children.size(), 1u);
    const XmlElement& programs = root.children.front();
    EXPECT_EQ(programs.name, "states");
    EXPECT_EQ(programs.attributes,
              (Attributes{{"id", "Programs"}, {"bool:_is-editable", "true"}, {"uint64:index", "0"}}));
    ASSERT_EQ(programs.children.size(), 1u);
    const XmlElement& shaders = programs.children.front();
    EXPECT_EQ(shaders.name, "group");
    EXPECT_EQ(shaders.attributes, (Attributes{{"id", "Shaders"}, {"bool:_is-editable", "false"}}));
    std::vector<std::string> ids;
    for (const XmlElement& state : shaders.children) {
        EXPECT_EQ(state.name, "state");
        // The id is compared with itself, so this line pins just the shape: id first, then a zero
        // uint64 value and nothing else. Which ids occur, and in what order, is settled by the
        // list after the loop.
        EXPECT_EQ(state.attributes, (Attributes{{"id", state.Id()}, {"uint64:value", "0"}}));
        EXPECT_TRUE(state.children.empty()) << state.Id();
        ids.push_back(state.Id());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"Vertex", "Pixel", "Hull", "Domain", "Geometry", "Compute", "Library"}));
}

}  // namespace
