/*
 * Checks how several StateTrees, each a layer of edits over a common bottom tree, are merged into
 * one. The first tests use a small fixture and spell out the rule case by case: agreeing values
 * stay, disagreeing ones become a conflict value, and a tree in which a node is hidden has no say
 * on it. The later tests build random trees and compare the merge with ModelLayer, a plain version
 * of the same rule over maps. Node and attribute handles of the bottom tree are used with every
 * layer and view, so a test can read one attribute anywhere with one pointer.
 */
#include "Utils/VariantTree/MergedStateTree.h"
#include "Utils/VariantTree/Merger.h"
#include "tests/StateTree/StateTreeTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

namespace StateTreeTest {
namespace {

using Tree = std::shared_ptr<StateTree>;

// Returns the text of the exception, or an empty string when the merge goes through.
std::string MergeFailure(const std::vector<Tree>& trees) {
    try {
        StateTree merged(trees);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// root
//   states S: group G (a, b, _is-editable), group H (_is-visible, c)
class MergedStateTreeTest : public ::testing::Test {
protected:
    // The member parent is created by its initialiser before this body runs, so the nodes are
    // added to a bottom tree that a StateTree already refers to.
    MergedStateTreeTest() {
        INode* s = AddNode(bottom, nullptr, "states", "S");
        g = AddNode(bottom, s, "group", "G");
        a = bottom.AddAttribute(g, "a", Int(1));
        b = bottom.AddAttribute(g, "b", Int(2));
        editable = bottom.AddAttribute(g, "_is-editable", Bool(true));
        h = AddNode(bottom, s, "group", "H");
        hVisible = bottom.AddAttribute(h, "_is-visible", Bool(true));
        c = bottom.AddAttribute(h, "c", Int(3));
    }

    // Passing the shared pointer makes a new layer with that tree as its parent. Passing the
    // object itself, as in StateTree(*tree), makes a copy instead; the tests use both forms.
    Tree Layer(const Tree& on) { return std::make_shared<StateTree>(on); }
    // Writing through the modified tree records the edit in this layer's diff and leaves the
    // bottom tree's value as it was.
    static void Set(const Tree& tree, IAttr* attribute, const CVariant& value) {
        ASSERT_TRUE(tree->GetModifiedTree()->SetAttributeValue(attribute, value));
    }
    static const CVariant& Read(StateTree& tree, IAttr* attribute) {
        return tree.GetModifiedTree()->GetAttributeValue(attribute);
    }

    // Declared before parent, which keeps a pointer to it, so the bottom tree is created first and
    // destroyed last.
    CVariantTree bottom;
    INode *g, *h;
    IAttr *a, *b, *editable, *hVisible, *c;
    Tree parent = std::make_shared<StateTree>(&bottom);
};

TEST_F(MergedStateTreeTest, MisuseIsRefused) {
    // This tree stands directly on the bottom tree and so has no parent. The foreign tree below
    // does have one, which leaves the different bottom tree as the only rule its case breaks.
    const Tree plain = std::make_shared<StateTree>(&bottom);
    CVariantTree otherBottom;
    const Tree foreign = Layer(std::make_shared<StateTree>(&otherBottom));
    const struct {
        const char* name;
        std::vector<Tree> trees;
        const char* message;
    } cases[] = {
        {"first without parent", {plain, Layer(parent)}, "Attempting to create merged state tree without original"},
        {"later without parent", {Layer(parent), plain}, "Attempting to create merged state tree without original"},
        {"different bottom trees",
         {Layer(parent), foreign},
         "Attempting to create merged state tree over different trees"},
        {"no trees", {}, "Attempting to create merged state tree from no trees"},
        {"a null tree", {Layer(parent), nullptr}, "Attempting to create merged state tree from a null tree"},
    };
    for (const auto& test : cases) EXPECT_EQ(MergeFailure(test.trees), test.message) << test.name;
}

TEST_F(MergedStateTreeTest, DisagreeingEditsShowTheConflictValueOfTheirName) {
    const Tree first = Layer(parent);
    const Tree second = Layer(parent);
    // Attribute a differs (10 and 11) and becomes undefined, while b is 20 in both and stays 20.
    Set(first, a, Int(10));
    Set(second, a, Int(11));
    Set(first, b, Int(20));
    Set(second, b, Int(20));
    Set(first, editable, Bool(false));
    Set(second, hVisible, Bool(false));
    Set(first, c, Int(30));

    StateTree merged({first, second});
    EXPECT_EQ(Read(merged, a), Undefined());
    EXPECT_EQ(Read(merged, b), Int(20));
    // Edited in one tree only, so it differs from what the other shows.
    EXPECT_EQ(Read(merged, editable), Bool(false));
    // Setting this flag to false hides H in the second tree, so that tree has no say on H, its own
    // flag included, and the first tree's true remains.
    EXPECT_EQ(Read(merged, hVisible), Bool(true));
    // Hidden in the second tree: the first tree's value stays.
    EXPECT_EQ(Read(merged, c), Int(30));
    EXPECT_EQ(CheckInvariant(merged.GetDiffTree()), "");
    EXPECT_EQ(merged.GetListener(), nullptr);
    // The components are not changed by the merge.
    EXPECT_EQ(Read(*first, a), Int(10));
    EXPECT_EQ(Read(*second, a), Int(11));
}

TEST_F(MergedStateTreeTest, TheVisibilityAndEditabilityFlagsConflictToTheirOwnValues) {
    const Tree first = Layer(parent);
    const Tree second = Layer(parent);
    // For the editable flag, false against true gives false. The visibility flag is edited in the
    // first tree only, but to the true that the second shows as well, so both agree.
    Set(first, editable, Bool(false));
    Set(second, editable, Bool(true));
    Set(first, hVisible, Bool(true));
    StateTree merged({first, second});
    EXPECT_EQ(Read(merged, editable), Bool(false));
    EXPECT_EQ(Read(merged, hVisible), Bool(true));
}

TEST_F(MergedStateTreeTest, MergingATreeWithACopyOfItselfKeepsItsValues) {
    const Tree tree = Layer(parent);
    Set(tree, a, Int(10));
    Set(tree, hVisible, Bool(false));
    // A copy has the same parent and the same edits. H is hidden in both, so the copy is passed
    // over there and the flag stays false instead of turning into the conflict value true.
    const Tree copy = std::make_shared<StateTree>(*tree);
    StateTree merged({tree, copy});
    for (IAttr* attribute : {a, b, editable, hVisible, c}) EXPECT_EQ(Read(merged, attribute), Read(*tree, attribute));
}

TEST_F(MergedStateTreeTest, ANodeHiddenInTheFirstTreeTakesTheSecondTreesValues) {
    const Tree first = Layer(parent);
    const Tree second = Layer(parent);
    // The mirror case of a node hidden in the later tree: H is hidden in the first, so the second
    // tree's 32 replaces 31 without a conflict. The flag, too, takes the true that the second tree
    // shows from the bottom.
    Set(first, c, Int(31));
    Set(first, hVisible, Bool(false));
    Set(second, c, Int(32));
    StateTree merged({first, second});
    EXPECT_EQ(Read(merged, c), Int(32));
    EXPECT_EQ(Read(merged, hVisible), Bool(true));
}

TEST_F(MergedStateTreeTest, AValueThatBothTreesShowStaysEvenWhenOnlyOneEditedIt) {
    // The first tree shows 5 through its parent, the second through its own edit.
    const Tree firstParent = std::make_shared<StateTree>(&bottom);
    Set(firstParent, a, Int(5));
    const Tree first = Layer(firstParent);
    const Tree second = Layer(parent);
    Set(second, a, Int(5));

    StateTree merged({first, second});
    // The comparison is between shown values, not between edits. The merged tree must hold the 5
    // itself, because its merged parent shows undefined for a: 5 in one parent, 1 in the other.
    EXPECT_EQ(Read(merged, a), Int(5));
    // The parents disagree, and their merge says so.
    EXPECT_EQ(Read(*merged.GetParent(), a), Undefined());
    // The merged tree gets a parent of its own, so merging the parents leaves firstParent and its
    // 5 untouched.
    EXPECT_NE(merged.GetParent(), firstParent);
    EXPECT_EQ(merged.GetOriginalTree(), merged.GetParent()->GetModifiedTree());
    EXPECT_EQ(Read(*firstParent, a), Int(5));
}

TEST_F(MergedStateTreeTest, HandlesOfTheBottomTreeServeEveryLayerAndView) {
    // The first tree is one layer deeper than the second, so the handles are tried on layers of
    // different depth.
    const Tree first = Layer(Layer(parent));
    const Tree second = Layer(parent);
    Set(first, a, Int(10));
    Set(second, a, Int(10));
    StateTree merged({first, second});
    for (IVariantTreeNavigator* view : {merged.GetModifiedTree(), merged.GetOriginalTree(), merged.GetRootTree(),
                                        first->GetModifiedTree(), first->GetOriginalTree()}) {
        EXPECT_EQ(view->GetFirstChild(nullptr), bottom.GetFirstChild(nullptr));
        EXPECT_EQ(view->GetAttributeByName(g, "a"), a);
        EXPECT_EQ(view->GetParent(a), g);
    }
    EXPECT_EQ(merged.GetDiffTree().GetFirstAttribute(g), a);
    EXPECT_EQ(merged.GetDiffTree().GetFirstChild(nullptr), bottom.GetFirstChild(nullptr));
    EXPECT_TRUE(merged.IsNodeModified(g));
    EXPECT_EQ(merged.GetRootTree(), &bottom);
}

TEST_F(MergedStateTreeTest, AppendOfOneDiffFollowsTheSameRule) {
    const Tree first = Layer(parent);
    const Tree second = Layer(parent);
    Set(first, a, Int(10));
    Set(second, b, Int(21));
    StateTree target(*first);
    target.GetDiffTree().Append(second->GetDiffTree());
    // The second tree never edited a and shows the bottom's 1 against 10. For b it is the other
    // way round, 2 against 21. An edit on either side is enough to have the values compared.
    EXPECT_EQ(Read(target, a), Undefined());
    EXPECT_EQ(Read(target, b), Undefined());
    EXPECT_EQ(CheckInvariant(target.GetDiffTree()), "");
}

TEST_F(MergedStateTreeTest, AVisibilityFlagThatIsNoBoolStopsTheMergeBeforeAnyChange) {
    const Tree first = Layer(parent);
    const Tree second = Layer(parent);
    Set(second, c, Int(33));
    // An integer in the visibility flag cannot be read as a bool. The edit of c in the same diff
    // is there to show that nothing is carried over before the exception: the target, a copy of an
    // unedited tree, must still have no records.
    Set(second, hVisible, Int(0));
    EXPECT_THROW(StateTree({first, second}), std::runtime_error);
    StateTree target(*first);
    EXPECT_THROW(target.GetDiffTree().Append(second->GetDiffTree()), std::runtime_error);
    EXPECT_TRUE(target.GetDiffTree().GetRecords().empty());
}

// The merge rule written out plainly over maps, applied one diff at a time.
class ModelLayer {
public:
    // Bottom and base are referred to, not copied, and must outlive the model. A null base means
    // that the layer stands directly on the bottom tree. A later change of the base shows through
    // here.
    ModelLayer(const CVariantTree& bottom, const ModelLayer* base) : m_bottom(bottom), m_base(base) {}
    ModelLayer(const ModelLayer&) = default;

    static ModelLayer Of(const StateTree& tree, const CVariantTree& bottom, const ModelLayer* base) {
        ModelLayer model(bottom, base);
        // Takes only the edits recorded in this layer's own diff; those of its parent are reached
        // through the base.
        for (const auto& record : tree.GetDiffTree().GetRecords())
            for (const auto& [attribute, value] : record.second.attributes) model.entries.emplace(attribute, value);
        return model;
    }

    CVariant Value(IAttr* attribute) const {
        // The nearest value wins: this layer's entry, then the base's, then the bottom tree's.
        if (auto entry = entries.find(attribute); entry != entries.end()) return entry->second;
        return m_base ? m_base->Value(attribute) : m_bottom.GetAttributeValue(attribute);
    }

    // One hidden ancestor hides the whole subtree. A node without the flag counts as visible, and
    // so does the null root, for which the loop does not run. Flags are read through Value, so an
    // edit in the base also hides.
    bool Visible(INode* node) const {
        for (; node; node = m_bottom.GetParent(node)) {
            IAttr* flag = m_bottom.GetAttributeByName(node, "_is-visible");
            if (flag && !Value(flag).Get<bool>()) return false;
        }
        return true;
    }

    void Append(const ModelLayer& other) {
        std::set<IAttr*> edited;
        for (const auto& entry : entries) edited.insert(entry.first);
        for (const auto& entry : other.entries) edited.insert(entry.first);
        // Results are gathered in a copy because Value and Visible read entries. Writing in place
        // would let a flag merged early change the visibility of attributes handled after it.
        std::map<IAttr*, CVariant> result = entries;
        for (IAttr* attribute : edited) {
            INode* owner = m_bottom.GetParent(attribute);
            if (!other.Visible(owner)) continue;
            if (!Visible(owner)) {
                result[attribute] = other.Value(attribute);
            } else if (Value(attribute) == other.Value(attribute)) {
                // The agreed value is stored even if this layer had no entry, because its base is
                // merged separately and may show something else afterwards.
                result[attribute] = Value(attribute);
            } else {
                result[attribute] = Conflict(attribute);
            }
        }
        entries = std::move(result);
    }

    std::map<IAttr*, CVariant> entries;

private:
    CVariant Conflict(IAttr* attribute) const {
        const std::string& name = m_bottom.GetAttributeName(attribute).GetText();
        // Disagreement leaves a node visible but not editable; other attributes have no preferred
        // side and become undefined.
        if (name == "_is-visible") return Bool(true);
        if (name == "_is-editable") return Bool(false);
        return Undefined();
    }

    const CVariantTree& m_bottom;
    const ModelLayer* m_base;
};

class RandomMerge {
public:
    // The seed fixes the random sequence, and its remainder by 3 sets the depth of the bottom
    // tree, so small and large trees take turns.
    explicit RandomMerge(unsigned seed) : m_random(seed), m_depth(static_cast<int>(seed % 3)) {
        BuildBottom(nullptr, 0);
        for (int i = 0; i < 3; ++i) parents.push_back(std::make_shared<StateTree>(&bottom));
        for (const Tree& tree : parents) Mutate(*tree);
        const int layerCount = Pick(2, 8);
        for (int i = 0; i < layerCount; ++i) {
            parentOf.push_back(Pick(0, 2));
            // About one layer in five is a copy of the layer before it, later edited further. A
            // copy keeps the parent of its source, so the number drawn above is replaced by the
            // source's; otherwise the model would be given the wrong base.
            if (i > 0 && Pick(0, 4) == 0) {
                parentOf.back() = parentOf[i - 1];
                layers.push_back(std::make_shared<StateTree>(*layers.back()));
            } else {
                layers.push_back(std::make_shared<StateTree>(parents[parentOf.back()]));
            }
            Mutate(*layers.back());
        }
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Random edits and resets, with the record invariants checked after each.
    void Mutate(StateTree& tree) {
        const int count = Pick(0, 16);
        for (int i = 0; i < count; ++i) {
            // Out of twenty draws, on average one resets a node, one resets an attribute and
            // eighteen set a value.
            const int kind = Pick(0, 19);
            if (kind == 0) {
                tree.ResetNode(nodes[Pick(0, static_cast<int>(nodes.size()) - 1)]);
            } else if (kind == 1) {
                tree.ResetAttribute(RandomAttribute());
            } else {
                IAttr* attribute = RandomAttribute();
                tree.GetModifiedTree()->SetAttributeValue(attribute, RandomValueFor(attribute));
            }
            // A failed assertion leaves only this function, which is why the test asks for a fatal
            // failure once the setup is built.
            ASSERT_EQ(CheckInvariant(tree.GetDiffTree()), "");
        }
    }

    IAttr* RandomAttribute() { return attributes[Pick(0, static_cast<int>(attributes.size()) - 1)]; }

    // Only three integers are used, so that trees often agree and often disagree. Bool attributes
    // get bools, since a visibility flag of another type makes the merge throw.
    CVariant RandomValueFor(IAttr* attribute) {
        if (bottom.GetAttributeValue(attribute).CompareType<bool>()) return Bool(Pick(0, 1) != 0);
        return Int(Pick(0, 2));
    }

    CVariantTree bottom;
    std::vector<INode*> nodes;
    std::vector<IAttr*> attributes;
    std::vector<Tree> parents;
    std::vector<Tree> layers;
    std::vector<int> parentOf;

private:
    void BuildBottom(INode* parent, int depth) {
        // With a depth limit of 0, 1 or 2 the tree has 3, 3 + 6 = 9 or 3 + 6 + 12 = 21 nodes.
        const int children = depth == 0 ? 3 : 2;  // 21 nodes, so that edits of different trees meet
        for (int i = 0; i < children; ++i) {
            INode* node = bottom.CreateNode(IVariantTree::LastChild, parent, "node");
            nodes.push_back(node);
            attributes.push_back(bottom.AddAttribute(node, "v", Int(Pick(0, 2))));
            attributes.push_back(bottom.AddAttribute(node, "w", Int(Pick(0, 2))));
            // Half of the nodes have a visibility flag, and about one in five of those flags
            // starts out as false.
            if (Pick(0, 1)) attributes.push_back(bottom.AddAttribute(node, "_is-visible", Bool(Pick(0, 4) != 0)));
            if (Pick(0, 2) == 0) attributes.push_back(bottom.AddAttribute(node, "_is-editable", Bool(Pick(0, 1))));
            if (depth < m_depth) BuildBottom(node, depth + 1);
        }
        // Only the outermost call has a null parent, so the root gets this single attribute once,
        // after all the nodes.
        if (!parent) attributes.push_back(bottom.AddAttribute(nullptr, "r", Int(0)));
    }

    std::mt19937 m_random;
    int m_depth;
};

void ExpectMatchesModel(StateTree& tree, const ModelLayer& model, const RandomMerge& setup, const char* what) {
    for (IAttr* attribute : setup.attributes) {
        EXPECT_EQ(tree.GetModifiedTree()->GetAttributeValue(attribute), model.Value(attribute))
            << what << ": " << setup.bottom.GetAttributeName(attribute).GetText();
        // Besides the values, the set of edited attributes must match, so a missing or needless
        // record is found even where the shown value is right.
        EXPECT_EQ(tree.IsAttributeModified(attribute), model.entries.contains(attribute)) << what;
    }
    EXPECT_EQ(CheckInvariant(tree.GetDiffTree()), "") << what;
}

TEST(MergeRuleTest, RandomMergesMatchTheModelOfTheRule) {
    for (unsigned seed = 0; seed < 1000; ++seed) {
        SCOPED_TRACE(seed);
        RandomMerge setup(seed);
        if (::testing::Test::HasFatalFailure()) return;

        std::vector<ModelLayer> parentModels;
        // This vector must be complete before the next loop takes pointers to its elements;
        // growing it afterwards could move them.
        for (const Tree& tree : setup.parents) parentModels.push_back(ModelLayer::Of(*tree, setup.bottom, nullptr));
        std::vector<ModelLayer> layerModels;
        for (std::size_t i = 0; i < setup.layers.size(); ++i)
            layerModels.push_back(ModelLayer::Of(*setup.layers[i], setup.bottom, &parentModels[setup.parentOf[i]]));
        // The merged model stands on a copy of the first layer's parent. This copy changes as
        // parents are merged, while the layer models keep reading the unchanged originals.
        ModelLayer parentCopy = parentModels[setup.parentOf[0]];
        ModelLayer merged(setup.bottom, &parentCopy);
        merged.entries = layerModels[0].entries;
        std::set<int> mergedParents;
        for (std::size_t i = 1; i < setup.layers.size(); ++i) {
            // The layer is appended before its parent, so the comparison sees the merged parent as
            // it was before this layer's parent joined it.
            merged.Append(layerModels[i]);
            // Each parent is appended once, at the first later layer that stands on it. The first
            // layer's parent is not entered in the set beforehand, so it is appended as well if a
            // later layer shares it.
            if (mergedParents.insert(setup.parentOf[i]).second) parentCopy.Append(parentModels[setup.parentOf[i]]);
        }

        StateTree tree(setup.layers);
        ExpectMatchesModel(tree, merged, setup, "merged tree");
        ExpectMatchesModel(*tree.GetParent(), parentCopy, setup, "merged parent");
    }
}

TEST(MergeRuleTest, EditsThroughAMergerKeepEveryDiffSound) {
    for (unsigned seed = 0; seed < 100; ++seed) {
        SCOPED_TRACE(seed);
        RandomMerge setup(seed);
        Tolk::Merger merger;
        const Tree merged = merger.Merge(setup.layers);
        for (int i = 0; i < 20; ++i) {
            // About one step in ten resets a node; the others set a value.
            if (setup.Pick(0, 9) == 0) {
                merged->ResetNode(setup.nodes[setup.Pick(0, static_cast<int>(setup.nodes.size()) - 1)]);
            } else {
                IAttr* attribute = setup.RandomAttribute();
                merged->GetModifiedTree()->SetAttributeValue(attribute, setup.RandomValueFor(attribute));
            }
            ASSERT_EQ(CheckInvariant(merged->GetDiffTree()), "");
            // After each edit of the merged tree the diffs of all source layers are checked too,
            // not just the merged one.
            for (const Tree& layer : setup.layers) ASSERT_EQ(CheckInvariant(layer->GetDiffTree()), "");
        }
    }
}

}  // namespace
}  // namespace StateTreeTest
