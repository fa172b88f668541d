/*
 * Tests the tree utilities that turn path rows into attribute handles, copy the fields of a raw
 * record into those attributes, and rewrite a tree by expanding type references, enum tokens and
 * repeated nodes. Handles found once in a base tree are used again for later writes, also through
 * a state tree layered over it. Refusals are checked by the alerts captured while the call runs.
 * The passes build on one another: type references come first, since an enum token finds its item
 * through the type they attach, and the deep document test runs all three in that order.
 */
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"
#include "tests/StateTree/StateTreeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace StateTreeTest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Tolk::PathValue;
using Util = Tolk::VariantTreeNavigatorUtil;

const CVariant& Value(const IVariantTreeNavigator& tree, INode* node, const char* name) {
    return tree.GetAttributeValue(node, name);
}

// A null node lists the top level. The result is a snapshot of handles in sibling order, so nodes
// added later do not show up in it; the copy tests compare such a snapshot with the tree
// afterwards.
std::vector<INode*> Children(const IVariantTreeNavigator& tree, INode* node) {
    std::vector<INode*> children;
    for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) children.push_back(child);
    return children;
}

// A child whose id reads as empty still takes a place in the list, as "-", so positions here match
// those in Children. A link node without an id of its own shows up this way.
std::vector<std::string> Ids(const IVariantTreeNavigator& tree, INode* node) {
    std::vector<std::string> ids;
    for (INode* child : Children(tree, node)) {
        const CVariant& id = Value(tree, child, "id");
        ids.push_back(id.IsEmpty() ? "-" : id.Get<std::string>());
    }
    return ids;
}

// root: states "State" (group "Rasterizer" (state "Fill Mode", state "Cull Mode"), group "Dup" (state "X") twice)
class ShortcutTest : public ::testing::Test {
protected:
    ShortcutTest() {
        INode* state = AddNode(tree, nullptr, "states", "State");
        INode* rasterizer = AddNode(tree, state, "group", "Rasterizer");
        fill = AddNode(tree, rasterizer, "state", "Fill Mode");
        fillValue = tree.AddAttribute(fill, "value", CVariant(0u));
        fillVisible = tree.AddAttribute(fill, "_is-visible", Bool(true));
        cull = AddNode(tree, rasterizer, "state", "Cull Mode");
        // This node gets no "_is-visible" attribute, unlike the one before it, so a row can find
        // the node and still miss the attribute.
        cullValue = tree.AddAttribute(cull, "value", CVariant(0u));
        for (int i = 0; i < 2; ++i) {
            // Both groups have the same id and the same content, so the path State/Dup/X fits two
            // nodes and dupValues holds both candidates in tree order.
            INode* dup = AddNode(tree, state, "group", "Dup");
            dupValues.push_back(tree.AddAttribute(AddNode(tree, dup, "state", "X"), "value", Int(0)));
        }
    }

    CVariantTree tree;
    INode *fill, *cull;
    IAttr *fillValue, *fillVisible, *cullValue;
    std::vector<IAttr*> dupValues;
};

// The result runs parallel to the rows: a row that finds nothing yields null instead of being
// dropped, so index i of one table still belongs to index i of the other. The offsets play no part
// in the lookup.
TEST_F(ShortcutTest, EveryRowKeepsItsPlaceWhateverItsPathFinds) {
    const std::vector<PathValue> rows = {
        PathValue::Of<std::uint32_t>("State/Rasterizer/Fill Mode", "value", 0),
        PathValue::Of<std::uint32_t>("State/Nowhere", "value", 4),
        PathValue::Of<bool>("State/Rasterizer/Cull Mode", "_is-visible", 8),
        PathValue::Of<int>("State/Dup/X", "value", 12),
        PathValue::Of<std::uint32_t>("State/Rasterizer/Cull Mode", "value", 16),
        PathValue::Of<bool>("State/Rasterizer/Fill Mode", "_is-visible", 20),
    };
    AlertCapture alerts;
    EXPECT_THAT(Util::GetPathShortcuts(tree, rows),
                ElementsAre(fillValue, nullptr, nullptr, dupValues[0], cullValue, fillVisible));
    // The alerts follow row order. The second row names no node and the third a node without the
    // attribute, and both report the missing attribute; the fourth fits two nodes, takes the first
    // and reports the ambiguity with its path.
    ASSERT_THAT(alerts.Messages(), ElementsAre("targetAttr: ", "targetAttr: ", "nodes.size() <= 1: State/Dup/X"));
    EXPECT_EQ(alerts.Entries()[0].function, "Tolk::VariantTreeNavigatorUtil::GetPathShortcuts");
}

// A captured record as raw bytes: u32 at 0, float at 4, int8 at 8, bool at 9, u64 at 16.
struct Record {
    std::uint32_t count = 7;
    float scale = 2.5f;
    std::int8_t bias = -3;
    bool enabled = true;
    // The field starts at 16, after six bytes of padding behind the bool at 9, and ends at 24. The
    // rows take their offsets from offsetof, so they follow the layout if a field is added.
    std::uint64_t hash = 0x1122334455667788ull;
};

class BindingTest : public ::testing::Test {
protected:
    BindingTest() {
        INode* root = AddNode(tree, nullptr, "states", "S");
        for (const char* id : {"count", "scale", "bias", "enabled", "hash"}) {
            INode* state = AddNode(tree, root, "state", id);
            // The attributes start out empty, so any value found later was written by a row.
            values.push_back(tree.AddAttribute(state, "value", CVariant()));
        }
        rows = {
            PathValue::Of<std::uint32_t>("S/count", "value", offsetof(Record, count)),
            PathValue::Of<float>("S/scale", "value", offsetof(Record, scale)),
            PathValue::Of<std::int8_t>("S/bias", "value", offsetof(Record, bias)),
            PathValue::Of<bool>("S/enabled", "value", offsetof(Record, enabled)),
            PathValue::Of<std::uint64_t>("S/hash", "value", offsetof(Record, hash)),
        };
        // Looked up once and then passed along with the rows in all tests of this fixture. Both
        // tables must keep the same length and order, since a row is paired with its shortcut by
        // index.
        shortcuts = Util::GetPathShortcuts(tree, rows);
    }

    // Gives one flag per attribute in the order count, scale, bias, enabled, hash. It tells
    // written from empty, not right from wrong, and so depends on the attributes being empty
    // before the call under test.
    std::vector<bool> SetRows() const {
        std::vector<bool> set;
        for (IAttr* value : values) set.push_back(!tree.GetAttributeValue(value).IsEmpty());
        return set;
    }

    CVariantTree tree;
    std::vector<IAttr*> values;
    std::vector<PathValue> rows;
    std::vector<IAttr*> shortcuts;
    Record record;
};

TEST_F(BindingTest, EveryRowInsideTheRecordIsSetFromItsField) {
    AlertCapture alerts;
    Util::SetNodeAttributesByDataFields(tree, rows, shortcuts, &record, sizeof record);
    EXPECT_EQ(tree.GetAttributeValue(values[0]), CVariant(7u));
    EXPECT_EQ(tree.GetAttributeValue(values[1]), CVariant(2.5f));
    // The int8 field is compared with an int, so its sign has to survive the reading: the byte
    // 0xFD taken as unsigned would give 253 instead of -3.
    EXPECT_EQ(tree.GetAttributeValue(values[2]), Int(-3));
    EXPECT_EQ(tree.GetAttributeValue(values[3]), Bool(true));
    EXPECT_EQ(tree.GetAttributeValue(values[4]), CVariant(std::uint64_t{0x1122334455667788ull}));
    EXPECT_THAT(alerts.Messages(), IsEmpty());
}

TEST_F(BindingTest, RowsAreSkippedOrRefusedByTheTablesAndTheSize) {
    const std::vector<IAttr*> withNull = {shortcuts[0], nullptr, shortcuts[2], shortcuts[3], shortcuts[4]};
    std::vector<PathValue> withoutGetter = rows;
    // The tables are changed in copies, because `rows` itself serves the other cases.
    withoutGetter[2].valueGetter = nullptr;
    std::vector<PathValue> unknownWidth = rows;
    unknownWidth[0].width = 0;
    // This getter replaces the converter that came with the row's type. With a width of 0 as well,
    // nothing tells how many bytes it would read, so the row cannot be checked against the
    // record's size and is refused.
    unknownWidth[0].valueGetter = [](const void*) { return Int(1); };
    std::vector<PathValue> knownWidth = rows;
    // Here the converter made by Of stays in place, and it is enough to know the width: the row is
    // still set and no alert is raised.
    knownWidth[0].width = 0;
    const std::vector<PathValue> noRows;
    const std::vector<IAttr*> noShortcuts;
    // The cases refer to the tables instead of copying them, so the named tables above have to
    // live as long as the loop below.
    const struct {
        const char* name;
        const std::vector<PathValue>& rows;
        const std::vector<IAttr*>& shortcuts;
        // A null pointer is reported even when there are no rows to bind, whereas a valid pointer
        // with size 0 is an ordinary empty list and stays silent.
        const void* data;
        // The size decides row by row. With 9 bytes, the rows at 0, 4 and 8 fit, while those at 9
        // and 16 start at or past the end and are skipped without an alert. With 20 bytes, the row
        // at 16 starts inside but has 4 of its 8 bytes, so it is refused with one.
        std::uint64_t size;
        // A refused row does not stop the others: a null shortcut at index 1 leaves 1, 0, 1, 1, 1.
        // Tables of different lengths refuse the whole call, as no pairing can be relied on.
        std::vector<bool> set;
        std::vector<std::string> alerts;
    } cases[] = {
        {"ends before a row", rows, shortcuts, &record, offsetof(Record, enabled), {1, 1, 1, 0, 0}, {}},
        {"cuts a field",
         rows,
         shortcuts,
         &record,
         offsetof(Record, hash) + 4,
         {1, 1, 1, 1, 0},
         {"fieldWidth <= dataSize - pathValue.offset: S/hash"}},
        {"an empty list", rows, shortcuts, &record, 0, {0, 0, 0, 0, 0}, {}},
        {"no data", rows, shortcuts, nullptr, sizeof record, {0, 0, 0, 0, 0}, {"pInputData: "}},
        {"no data, no rows", noRows, noShortcuts, nullptr, 0, {0, 0, 0, 0, 0}, {"pInputData: "}},
        {"tables of different lengths",
         rows,
         noShortcuts,
         &record,
         sizeof record,
         {0, 0, 0, 0, 0},
         {"pathValues.size() == pathShortcuts.size(): "}},
        {"a null shortcut", rows, withNull, &record, sizeof record, {1, 0, 1, 1, 1}, {"pathShortcut: "}},
        {"a null getter",
         withoutGetter,
         shortcuts,
         &record,
         sizeof record,
         {1, 1, 0, 1, 1},
         {"pathValue.valueGetter: "}},
        {"a getter of unknown width",
         unknownWidth,
         shortcuts,
         &record,
         sizeof record,
         {0, 1, 1, 1, 1},
         {"fieldWidth != 0: S/count"}},
        {"the width of a field converter", knownWidth, shortcuts, &record, sizeof record, {1, 1, 1, 1, 1}, {}},
    };
    for (const auto& test : cases) {
        // Values left over from the case before would count as set, so all are emptied first,
        // ahead of the capture.
        for (IAttr* value : values) tree.SetAttributeValue(value, CVariant());
        AlertCapture alerts;
        Util::SetNodeAttributesByDataFields(tree, test.rows, test.shortcuts, test.data, test.size);
        EXPECT_EQ(SetRows(), test.set) << test.name;
        EXPECT_EQ(alerts.Messages(), test.alerts) << test.name;
        for (const auto& entry : alerts.Entries())
            EXPECT_EQ(entry.function, "Tolk::VariantTreeNavigatorUtil::SetNodeAttributesByDataFields") << test.name;
    }
}

TEST_F(BindingTest, BindingThroughAStateTreeMakesEditsAndRespectsHiddenNodes) {
    // The base takes the record's values first. Of the changed record, just count and scale then
    // differ from it, so the row for hash writes what is already there and must leave no edit in
    // the layer.
    Util::SetNodeAttributesByDataFields(tree, rows, shortcuts, &record, sizeof record);
    INode* scaleNode = tree.GetParent(values[1]);
    // Hidden in the base before the layer is built: the scale row is refused although 3.5 differs
    // from 2.5.
    tree.AddAttribute(scaleNode, "_is-visible", Bool(false));
    StateTree layer(&tree);
    Record changed;
    changed.count = 8;
    changed.scale = 3.5f;

    // The shortcuts were found in the base tree; the layer's tree takes the same handles, so no
    // second lookup is needed.
    Util::SetNodeAttributesByDataFields(*layer.GetModifiedTree(), rows, shortcuts, &changed, sizeof changed);
    EXPECT_TRUE(layer.IsAttributeModified(values[0]));
    EXPECT_FALSE(layer.IsAttributeModified(values[1]));
    EXPECT_FALSE(layer.IsAttributeModified(values[4]));
    EXPECT_EQ(layer.GetModifiedTree()->GetAttributeValue(values[0]), CVariant(8u));
    // The edit lives in the layer: the same handle reads 8 there and still 7 in the base.
    EXPECT_EQ(tree.GetAttributeValue(values[0]), CVariant(7u));
}

// The rows of one binding are one batch of edits: a row that hides a node
// refuses the rows after it below that node, though the rows before it saw
// the node shown.
TEST(BindingBatchTest, AVisibilityRowTakesEffectForTheRowsAfterIt) {
    CVariantTree tree;
    INode* group = AddNode(tree, nullptr, "group", "G");
    IAttr* shown = tree.AddAttribute(group, "_is-visible", Bool(true));
    IAttr* first = tree.AddAttribute(AddNode(tree, group, "state", "X"), "value", Int(0));
    IAttr* second = tree.AddAttribute(AddNode(tree, group, "state", "Y"), "value", Int(0));
    struct Block {
        std::int32_t first;
        // A byte in the block, read through a bool row, so the loop can pass 0 or 1 directly.
        std::uint8_t shown;
        std::int32_t second;
    };
    const std::vector<PathValue> rows = {PathValue::Of<std::int32_t>("G/X", "value", offsetof(Block, first)),
                                         PathValue::Of<bool>("G", "_is-visible", offsetof(Block, shown)),
                                         PathValue::Of<std::int32_t>("G/Y", "value", offsetof(Block, second))};
    const std::vector<IAttr*> shortcuts = Util::GetPathShortcuts(tree, rows);
    // With 0, X takes 5, then G is hidden and Y keeps its base value 0 instead of taking 6. With
    // 1, G stays shown and Y becomes 6.
    for (const std::uint8_t visible : {0, 1}) {
        SCOPED_TRACE(int(visible));
        // A new layer for each run, so a group hidden in the first run is shown again in the
        // second.
        StateTree layer(&tree);
        const Block block{5, visible, 6};
        Util::SetNodeAttributesByDataFields(*layer.GetModifiedTree(), rows, shortcuts, &block, sizeof block);
        // Hiding the group afterwards does not take back the edit that X got before.
        EXPECT_EQ(layer.GetModifiedTree()->GetAttributeValue(first), Int(5));
        EXPECT_EQ(layer.GetModifiedTree()->GetAttributeValue(shown), Bool(visible != 0));
        EXPECT_EQ(layer.GetModifiedTree()->GetAttributeValue(second), Int(visible ? 6 : 0));
    }
}

class ExpansionTest : public ::testing::Test {
protected:
    CVariantTree tree;
};

TEST_F(ExpansionTest, RepeatedNodesBecomeNumberedCopies) {
    INode* states = AddNode(tree, nullptr, "states", "S");
    AddNode(tree, states, "group", "first");
    // Two placeholders in one id: the index replaces the first one and the second stays, so copy 1
    // is named "RT1 Blend #".
    INode* repeated = AddNode(tree, states, "group", "RT# Blend #");
    tree.AddAttribute(repeated, "count", CVariant(3u));
    tree.AddAttribute(repeated, "extra", Int(5));
    INode* inner = AddNode(tree, repeated, "state", "Enable");
    tree.AddAttribute(inner, "count", CVariant(2u));
    INode* gone = AddNode(tree, states, "group", "gone#");
    // A count of 0 makes no copies and removes the node itself.
    tree.AddAttribute(gone, "count", CVariant(0u));
    INode* plain = AddNode(tree, states, "group", "plain");
    // A count of 1 still goes through the expansion: the id has no placeholder and stays the same,
    // but the node gets index 0 and would lose its count.
    tree.AddAttribute(plain, "count", CVariant(1u));
    AddNode(tree, states, "state", "not a group#");

    // The copies take the place of the repeated node among its siblings, so "plain" still comes
    // after them. The last state keeps its '#', as its name is not the one asked for.
    Util::ExpandRepeatedNodes(tree, "group", "count", "index", "id", '#');
    EXPECT_THAT(Ids(tree, states),
                ElementsAre("first", "RT0 Blend #", "RT1 Blend #", "RT2 Blend #", "plain", "not a group#"));
    const std::vector<INode*> copies = Children(tree, states);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Position 0 holds "first", so copy i stands at i + 1.
        INode* copy = copies[i + 1];
        EXPECT_EQ(Value(tree, copy, "index"), CVariant(i));
        // The count is used up by the expansion. Other attributes are carried over, and a further
        // pass over groups finds nothing left to repeat here.
        EXPECT_TRUE(Value(tree, copy, "count").IsEmpty());
        EXPECT_EQ(Value(tree, copy, "extra"), Int(5));
        EXPECT_THAT(Ids(tree, copy), ElementsAre("Enable"));
        // The inner count belongs to a state, so the pass over groups copies it unchanged; it is
        // the next pass that acts on it.
        EXPECT_EQ(Value(tree, tree.GetFirstChild(copy), "count"), CVariant(2u));
    }
    EXPECT_EQ(Value(tree, copies[4], "index"), CVariant(0u));

    // The handles in `copies` are used again after this pass, which replaces states below the
    // groups and not the groups themselves. Without a placeholder, both copies of the state keep
    // the same id.
    Util::ExpandRepeatedNodes(tree, "state", "count", "index", "id", '#');
    EXPECT_THAT(Ids(tree, copies[2]), ElementsAre("Enable", "Enable"));
}

TEST_F(ExpansionTest, ACountThatIsNoUnsignedIntegerThrows) {
    INode* node = AddNode(tree, nullptr, "group", "g#");
    // The number 2 would do, but it is held as a signed int, and the pass takes a count by its
    // type and does not convert it.
    tree.AddAttribute(node, "count", Int(2));
    EXPECT_THROW(Util::ExpandRepeatedNodes(tree, "group", "count", "index", "id", '#'), std::runtime_error);
}

TEST_F(ExpansionTest, ACountBeyondTheBudgetThrowsBeforeAnyCopy) {
    INode* states = AddNode(tree, nullptr, "states", "S");
    INode* repeated = AddNode(tree, states, "group", "g#");
    // The number still fits in 32 unsigned bits, so the type is accepted and it is the budget that
    // refuses it.
    tree.AddAttribute(repeated, "count", CVariant(4000000000u));
    AddNode(tree, repeated, "state", "s");
    EXPECT_THROW(Util::ExpandRepeatedNodes(tree, "group", "count", "index", "id", '#'), std::length_error);
    // This compares handles: the original node itself must still be there, not a first copy of it.
    EXPECT_THAT(Children(tree, states), ElementsAre(repeated));
}

// 2^40 paths of links lead into T0: searches and the passes that change
// values meet each node once; the repetition, which moves nodes, walks every
// path and stops at its budget.
TEST_F(ExpansionTest, LinksThatShareContentAreWalkedOncePerNode) {
    INode* last = AddSharingChain(tree, 40);
    INode* state = AddNode(tree, nullptr, "state", "top");
    tree.AddAttribute(state, "value", Str("X"));
    tree.CreateLinkNode(IVariantTree::LastChild, state, last);

    // A search without a hit cannot stop early, so it has to pass the whole chain: 41 types and 80
    // states when each is met once, against 2^40 paths.
    EXPECT_EQ(Util::FindNodeByAttributeValue(tree, "item", "id", Str("none")), nullptr);
    INode* item = Util::FindNodeByAttributeValue(tree, "item", "id", Str("X"));
    ASSERT_NE(item, nullptr);
    // The token "X" is looked up below the state through the link and 40 levels of types, down to
    // the item in T0 with the value 1.
    Util::ResolveEnumValues(tree, "state", "value", "item", "id", "value");
    EXPECT_EQ(Value(tree, state, "value"), CVariant(1u));
    // No state here has a "type-id", so this call changes nothing; it has to come to an end.
    Util::ExpandTypeReferences(tree, tree, "type", "id", "state", "type-id");
    // The tree holds no "group" node at all, so the walk alone uses up the budget.
    EXPECT_THROW(Util::ExpandRepeatedNodes(tree, "group", "count", "index", "id", '#'), std::length_error);
}

// Copies take every path: those of a 2^40-path chain would never end.
TEST_F(ExpansionTest, ACopyOfSharedContentBeyondTheBudgetThrowsAndCopiesNothing) {
    INode* last = AddSharingChain(tree, 40);
    const std::vector<INode*> before = Children(tree, nullptr);
    EXPECT_THROW(Util::CopySubtree(IVariantTree::LastChild, tree, nullptr, tree, last), std::length_error);
    // Equal handles in equal order show that no part of a copy was left at the top level, where it
    // would have gone.
    EXPECT_EQ(Children(tree, nullptr), before);
}

TEST_F(ExpansionTest, EnumTokensTakeTheValueOfTheirItem) {
    INode* types = AddNode(tree, nullptr, "types", "T");
    INode* type = AddNode(tree, types, "type", "MODE");
    for (const auto& [id, value] : {std::pair{"ONE", 1u}, std::pair{"TWO", 2u}})
        tree.AddAttribute(AddNode(tree, type, "item", id), "value", CVariant(value));
    // An item that matches by id but has no value to give: the token that names it stays as it is.
    AddNode(tree, type, "item", "NOVALUE");
    INode* states = AddNode(tree, nullptr, "states", "S");
    // The token serves as id and as value. The type hangs below the state as a link, so its items
    // are found beneath the state without being copied into it.
    const auto typedState = [&](const char* token) {
        INode* state = AddNode(tree, states, "state", token);
        tree.AddAttribute(state, "value", Str(token));
        tree.CreateLinkNode(IVariantTree::LastChild, state, type);
        return state;
    };
    INode* two = typedState("TWO");
    INode* unknown = typedState("NINE");
    INode* noValue = typedState("NOVALUE");
    // An unresolved state is descended into; a resolved one is not.
    INode* nested = AddNode(tree, unknown, "state", "inner");
    tree.AddAttribute(nested, "value", Str("ONE"));
    tree.CreateLinkNode(IVariantTree::LastChild, nested, type);
    INode* shadowed = AddNode(tree, two, "state", "shadowed");
    tree.AddAttribute(shadowed, "value", Str("ONE"));
    // This item would turn the token "ONE" into 9 if the pass went on below the state "TWO" after
    // resolving it. The token has to stay, which shows that it does not.
    tree.AddAttribute(AddNode(tree, shadowed, "item", "ONE"), "value", CVariant(9u));

    // The token is compared with the item's id, and the item's value replaces it with its type:
    // the string "TWO" becomes the unsigned 2. A token without a match is kept as text.
    Util::ResolveEnumValues(tree, "state", "value", "item", "id", "value");
    EXPECT_EQ(Value(tree, two, "value"), CVariant(2u));
    EXPECT_EQ(Value(tree, unknown, "value"), Str("NINE"));
    EXPECT_EQ(Value(tree, noValue, "value"), Str("NOVALUE"));
    EXPECT_EQ(Value(tree, nested, "value"), CVariant(1u));
    EXPECT_EQ(Value(tree, shadowed, "value"), Str("ONE"));
}

TEST_F(ExpansionTest, TypeReferencesInTheSameTreeBecomeLinks) {
    INode* type = AddNode(tree, nullptr, "type", "MODE");
    INode* item = AddNode(tree, type, "item", "ONE");
    INode* state = AddNode(tree, nullptr, "state", "s");
    tree.AddAttribute(state, "type-id", Str("MODE"));
    INode* missing = AddNode(tree, nullptr, "state", "m");
    // No type has this id. The attribute is removed all the same, and the state ends up without a
    // child.
    tree.AddAttribute(missing, "type-id", Str("NONE"));
    INode* group = AddNode(tree, nullptr, "group", "g");
    // A group with a reference that would resolve; it keeps the attribute, because the pass is
    // asked for states.
    tree.AddAttribute(group, "type-id", Str("MODE"));

    Util::ExpandTypeReferences(tree, tree, "type", "id", "state", "type-id");
    EXPECT_EQ(Attr(tree, state, "type-id"), nullptr);
    ASSERT_EQ(Children(tree, state).size(), 1u);
    INode* link = tree.GetFirstChild(state);
    EXPECT_EQ(tree.GetName(link), TName("type"));
    // The same handle as the original item: the link shows its target's name and children, so a
    // later change to the type is seen by all states that refer to it.
    EXPECT_EQ(tree.GetFirstChild(link), item);
    EXPECT_EQ(Attr(tree, missing, "type-id"), nullptr);
    EXPECT_THAT(Children(tree, missing), IsEmpty());
    EXPECT_NE(Attr(tree, group, "type-id"), nullptr);
}

TEST_F(ExpansionTest, ATypeReferencedFromInsideItselfIsNotLinkedIntoACycle) {
    // T refers to itself; U and V refer to each other.
    INode* t = AddNode(tree, nullptr, "type", "T");
    INode* self = AddNode(tree, t, "state", "self");
    tree.AddAttribute(self, "type-id", Str("T"));
    INode* u = AddNode(tree, nullptr, "type", "U");
    INode* toV = AddNode(tree, u, "state", "toV");
    tree.AddAttribute(toV, "type-id", Str("V"));
    INode* v = AddNode(tree, nullptr, "type", "V");
    INode* toU = AddNode(tree, v, "state", "toU");
    tree.AddAttribute(toU, "type-id", Str("U"));
    INode* user = AddNode(tree, nullptr, "state", "user");
    tree.AddAttribute(user, "type-id", Str("T"));
    AlertCapture alerts;

    // The reference in T to T is refused at once. Between U and V the first one met wins: toV is
    // linked to V, after which toU linked to U would close the ring U, toV, V, toU, so it is
    // refused. The outside user of T gets its link as usual.
    Util::ExpandTypeReferences(tree, tree, "type", "id", "state", "type-id");
    EXPECT_THAT(Children(tree, self), IsEmpty());
    EXPECT_EQ(Attr(tree, self, "type-id"), nullptr);
    ASSERT_EQ(Children(tree, toV).size(), 1u);
    EXPECT_EQ(tree.GetFirstChild(tree.GetFirstChild(toV)), toU);
    EXPECT_THAT(Children(tree, toU), IsEmpty());
    // A refused reference loses its attribute like a resolved one, so the alert is the one sign of
    // it.
    EXPECT_EQ(Attr(tree, toU, "type-id"), nullptr);
    ASSERT_EQ(Children(tree, user).size(), 1u);
    EXPECT_EQ(tree.GetFirstChild(tree.GetFirstChild(user)), self);
    // The tree refuses each link that would close a cycle.
    EXPECT_THAT(alerts.Messages(), ElementsAre("acyclic: ", "acyclic: "));
}

TEST_F(ExpansionTest, TypeReferencesIntoAnotherTreeBecomeCopiesAndEnd) {
    CVariantTree types;
    INode* outer = AddNode(types, nullptr, "type", "OUTER");
    INode* member = AddNode(types, outer, "state", "member");
    types.AddAttribute(member, "type-id", Str("INNER"));
    INode* loop = AddNode(types, outer, "state", "loop");
    types.AddAttribute(loop, "type-id", Str("OUTER"));
    INode* innerType = AddNode(types, nullptr, "type", "INNER");
    types.AddAttribute(AddNode(types, innerType, "item", "X"), "value", CVariant(1u));
    INode* state = AddNode(tree, nullptr, "state", "s");
    tree.AddAttribute(state, "type-id", Str("OUTER"));
    AlertCapture alerts;

    // The second tree supplies the types. OUTER is copied below the state, then the references
    // inside the copy are expanded in turn: member receives a copy of INNER, while loop names the
    // type it already stands in and is dropped with an alert, as copying it would never end.
    Util::ExpandTypeReferences(tree, types, "type", "id", "state", "type-id");
    INode* copy = tree.GetFirstChild(state);
    ASSERT_NE(copy, nullptr);
    // Handles belong to their own tree, so a link across trees is no choice here and the content
    // is copied.
    EXPECT_NE(copy, outer);
    EXPECT_THAT(Ids(tree, copy), ElementsAre("member", "loop"));
    const std::vector<INode*> members = Children(tree, copy);
    EXPECT_THAT(Ids(tree, tree.GetFirstChild(members[0])), ElementsAre("X"));
    EXPECT_THAT(Children(tree, members[1]), IsEmpty());
    EXPECT_EQ(Attr(tree, members[1], "type-id"), nullptr);
    EXPECT_THAT(alerts.Messages(), ElementsAre("!selfReference: OUTER"));
    // The types tree itself is left as it was.
    EXPECT_NE(Attr(types, loop, "type-id"), nullptr);
}

TEST_F(ExpansionTest, NodeSearchMatchesNamesAndValues) {
    static const char kText[] = "abc";
    // Equal text at another address than kText, so a hit on the pointer attribute has to come from
    // comparing the characters.
    std::string sameText = "abc";
    INode* first = AddNode(tree, nullptr, "group", "one");
    // Stands below the first group and so comes before "three" in the depth-first order, which
    // makes it the first state found.
    INode* nested = AddNode(tree, first, "state", "two");
    tree.AddAttribute(nested, "text", CVariant(static_cast<const char*>(kText)));
    INode* later = AddNode(tree, nullptr, "state", "three");
    tree.AddAttribute(later, "n", Int(3));
    const CVariant textPointer(static_cast<const char*>(sameText.c_str()));
    const struct {
        const char* nodeName;
        const char* attributeName;
        // The type counts along with the value: an unsigned 3 does not match the int 3, and a
        // string "abc" does not match the character pointer with the same text. An empty value
        // accepts the first state, whatever its id.
        CVariant value;
        INode* expected;
    } cases[] = {
        {"state", "id", CVariant(), nested},    {"state", "", Str("none"), nested},
        {"state", "id", Str("three"), later},   {"state", "n", Int(3), later},
        {"state", "n", CVariant(3u), nullptr},  {"state", "text", textPointer, nested},
        {"state", "text", Str("abc"), nullptr}, {"group", "missing", Int(1), nullptr},
        {"", "id", CVariant(), nullptr},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Util::FindNodeByAttributeValue(tree, test.nodeName, test.attributeName, test.value), test.expected)
            << test.nodeName << "/" << test.attributeName;
}

TEST_F(ExpansionTest, SubtreeCopiesKeepOrderAndFlattenLinks) {
    INode* target = AddNode(tree, nullptr, "type", "T");
    AddNode(tree, target, "item", "A");
    INode* source = AddNode(tree, nullptr, "group", "G");
    tree.AddAttribute(source, "x", Int(1));
    AddNode(tree, source, "state", "first");
    tree.CreateLinkNode(IVariantTree::LastChild, source, target);

    // The position is relative to the third argument, which is here also the source: the copy is
    // put right before the node it was made from.
    INode* before = Util::CopySubtree(IVariantTree::PreviousSibling, tree, source, tree, source);
    EXPECT_THAT(Ids(tree, nullptr), ElementsAre("T", "G", "G"));
    EXPECT_EQ(Children(tree, nullptr)[1], before);
    EXPECT_EQ(Value(tree, before, "x"), Int(1));
    EXPECT_THAT(Ids(tree, before), ElementsAre("first", "T"));
    INode* flattened = Children(tree, before)[1];
    EXPECT_THAT(Ids(tree, flattened), ElementsAre("A"));
    // The link became a plain node with children of its own, so changing the copy's item leaves
    // the type's item alone.
    EXPECT_NE(tree.GetFirstChild(flattened), tree.GetFirstChild(target));

    // The source is now its own target. The copy has two children, not three, since it does not
    // contain itself.
    INode* inside = Util::CopySubtree(IVariantTree::LastChild, tree, source, tree, source);
    EXPECT_THAT(Ids(tree, inside), ElementsAre("first", "T"));
    // The link's own attribute list is empty; its copy took the target's.
    EXPECT_THAT(Ids(tree, source), ElementsAre("first", "-", "G"));
    // A sibling needs a node to stand beside; with a null one there is no place, and null comes
    // back instead of a copy.
    EXPECT_EQ(Util::CopySubtree(IVariantTree::NextSibling, tree, nullptr, tree, source), nullptr);
}

TEST_F(ExpansionTest, ACopyIntoItsOwnSubtreeCopiesTheSourceAsItWas) {
    INode* source = AddNode(tree, nullptr, "group", "G");
    INode* child = AddNode(tree, source, "state", "c");
    AddNode(tree, child, "item", "i");

    // The copy lands below c, inside the very subtree being read. It takes G as it was before the
    // call, so the inner c holds just i; taking in the new node as well would go on without end.
    INode* copy = Util::CopySubtree(IVariantTree::LastChild, tree, child, tree, source);
    EXPECT_THAT(Ids(tree, child), ElementsAre("i", "G"));
    EXPECT_EQ(Children(tree, child)[1], copy);
    ASSERT_THAT(Ids(tree, copy), ElementsAre("c"));
    EXPECT_THAT(Ids(tree, tree.GetFirstChild(copy)), ElementsAre("i"));
}

// A document nested 200,000 levels deep, the passes' work at its bottom:
// every walk runs on a stack of its own, so none exhausts the call stack.
TEST(DeepDocument, EveryPassAndWalkReachesTheBottom) {
    constexpr int kDepth = 200000;
    std::string text = R"(<root xmlns:uint32="http://www.w3.org/2001/XMLSchema#uint32">)"
                       R"(<type id="T"><item id="A" uint32:value="5"/></type>)";
    for (int i = 0; i < kDepth; ++i) text += "<group>";
    // The state comes before the group to be repeated, so following first children from the top
    // leads through the state.
    text += R"(<state id="s" type-id="T" value="A"/><group id="r#" uint32:count="2"><state id="leaf"/></group>)";
    for (int i = 0; i < kDepth; ++i) text += "</group>";
    text += "</root>";
    CVariantTree tree;
    ASSERT_TRUE(Tolk::DeserializeFromXml(tree, text));

    const auto& n = Tolk::Names();
    // This order matters: the state gets its link to T here, and without it the next pass would
    // find no item for the token "A".
    Util::ExpandTypeReferences(tree, tree, n.type, n.id, n.state, n.typeId);
    Util::ResolveEnumValues(tree, n.state, n.value, n.item, n.id, n.value);
    Util::ExpandRepeatedNodes(tree, n.group, n.count, n.index, n.id, '#');
    INode* state = Util::FindNodeByAttributeValue(tree, n.state, n.id, Str("s"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(Value(tree, state, "value"), CVariant(5u));
    EXPECT_THAT(Ids(tree, tree.GetParent(state)), ElementsAre("s", "r0", "r1"));
    // Repetition left two leaves, one in r0 and one in r1; the search answers the first.
    INode* leaf = Util::FindNodeByAttributeValue(tree, n.state, n.id, Str("leaf"));
    ASSERT_NE(leaf, nullptr);

    // The first top-level node is the type T, the second the outermost group; the root element has
    // no node of its own.
    INode* top = Children(tree, nullptr)[1];
    INode* copy = Util::CopySubtree(IVariantTree::NextSibling, tree, top, tree, top);
    ASSERT_NE(copy, nullptr);
    INode* deepest = copy;
    // Starts at 1 to count the top of the copy itself.
    int depth = 1;
    while (INode* child = tree.GetFirstChild(deepest)) {
        deepest = child;
        ++depth;
    }
    // The groups, the state, the copy of its type and the type's item.
    EXPECT_EQ(depth, kDepth + 3);
    EXPECT_EQ(tree.GetName(deepest), TName("item"));

    // Edits at the bottom mark the whole path; resetting the top erases it.
    StateTree layer(&tree);
    // The layer takes the attribute handle from the base tree. One edit has to mark all groups
    // above the leaf, up to `top`.
    ASSERT_TRUE(layer.GetModifiedTree()->SetAttributeValue(Attr(tree, leaf, "id"), Str("edited")));
    EXPECT_TRUE(layer.IsNodeModified(top));
    layer.ResetNode(top);
    // The null node stands above the top level. It stops being modified once the last modified
    // node below it is reset, so no mark remains anywhere on the path.
    EXPECT_FALSE(layer.IsNodeModified(nullptr));
}

}  // namespace
}  // namespace StateTreeTest
