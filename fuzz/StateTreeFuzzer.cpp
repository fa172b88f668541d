// Tree operations decoded from the input, each followed by a comparison with
// a plain model. First a variant tree is built and pruned (nodes, links,
// attributes, removals); then state trees are layered over it, copied,
// edited, reset and merged through mergers, while the tree below keeps
// growing, and now and then looked up by paths. After every step each tree
// must show what the model holds: its structure, values and own-attribute
// lookups; per state tree its edits, the values through its modified view,
// which nodes count as modified, what its diff view lists, and the changes
// its listener was told about.

#include "Utils/VariantTree/Merger.h"
#include "Utils/VariantTree/PathIndex.h"
#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/VariantTree.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Tolk::CVariant;
using Tolk::CVariantTree;
using Tolk::Merger;
using Tolk::StateTree;
using INode = Tolk::IVariantTreeNavigator::INode;
using IAttr = Tolk::IVariantTreeNavigator::IAttr;

// Node and attribute counts include removed ones, because entries stay in the model's lists after
// removal. An input can therefore make at most 39 nodes besides the root, however many it prunes.
constexpr std::size_t kNodes = 40;
constexpr std::size_t kAttributes = 80;
// Trees made by layering and copying, and made by merges.
constexpr std::size_t kMadeTrees = 8;
// CanMake stops layering and copying at 8 trees, with merge results counted among them, while
// merging goes on to 24. Each successful merge adds two trees, so the last one starts from at most
// 22.
constexpr std::size_t kTrees = 24;
constexpr std::size_t kMergers = 3;
// The limit holds for each of the two phases on its own, the building of the variant tree and the
// work on the forest.
constexpr std::size_t kSteps = 120;
constexpr int kRoot = 0;
// Nodes, attributes, trees and mergers are named by their index in the model's lists. This one
// value stands for no parent, no link, no attribute found and no merger, and as a state tree's
// parent it means the variant tree itself.
constexpr int kNone = -1;

// Returns a reference into a static array, so callers may hold it. kNameCount has to match the
// array's length: a smaller count would leave the last names undrawn and their lookups unchecked.
const TName& NameNumber(std::size_t i) {
    static const TName names[] = {
        TName("a"),         TName("b"), Tolk::Names().id, Tolk::Names().isVisible, Tolk::Names().isEditable,
        Tolk::Names().empty};
    return names[i % std::size(names)];
}
constexpr std::size_t kNameCount = 6;

bool IsVisibilityFlag(const TName& name) { return name == Tolk::Names().isVisible; }

// Values of every kind the trees compare, NaN (never equal to itself) and the
// undefined marker among them. Visibility flags are kept bools: other flags
// throw on the first check, which the merge decides in its own order.
CVariant ConsumeValue(FuzzedDataProvider& input, const TName& name) {
    // Visible reads these flags with Get<bool>, so every value that reaches one has to be a bool.
    // Conflict keeps to the same rule when a merge decides a flag.
    if (IsVisibilityFlag(name)) return CVariant(input.ConsumeBool());
    switch (input.ConsumeIntegralInRange(0, 8)) {
        case 0: return CVariant();
        case 1: return CVariant(true);
        case 2: return CVariant(false);
        // The few small choices make equal values turn up often, which is what exercises edits
        // dropped for equalling the value below and merges without a conflict.
        case 3: return CVariant(input.ConsumeIntegralInRange<std::uint32_t>(0, 2));
        case 4: return CVariant(std::int64_t{-1});
        case 5: return CVariant(std::string("x"));
        case 6: return CVariant(std::string());
        case 7: return CVariant(std::nanf(""));
        default: return CVariant(StateTree::Undefined{});
    }
}

// Floats are compared by their bytes, so a NaN that was stored and read back counts as the same
// value, while 0 and -0 differ. This is for checking results only: ModelEdit and MergeInto use ==,
// under which a NaN differs even from itself.
bool SameValue(const CVariant& a, const CVariant& b) {
    if (a.CompareType<float>() && b.CompareType<float>()) {
        const float x = a.Get<float>(), y = b.Get<float>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

// ---- The variant tree below ----------------------------------------------

class TreeModel {
public:
    // Children and attributes are indices in the order the tree lists them. A link node may own
    // children and attributes too, but walks show its content's lists instead until the link is
    // cut.
    struct Node {
        int parent = kNone;
        int link = kNone;
        std::vector<int> children;
        std::vector<int> attributes;
        TName name;
        // Removal clears this flag and keeps the entry, so indices held elsewhere keep their
        // meaning. The handle of a dead node must not be passed to the tree again.
        bool alive = true;
        // Stays null for the root, which the tree addresses by a null handle.
        INode* handle = nullptr;
    };
    // AddAttribute fills this as an aggregate, so the order of the fields matters.
    struct Attribute {
        int owner;
        TName name;
        CVariant value;
        bool alive = true;
        IAttr* handle = nullptr;
    };

    TreeModel() { m_nodes.push_back(Root()); }

    CVariantTree& Tree() { return m_tree; }
    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<Attribute>& Attributes() const { return m_attributes; }
    // Both limits have to leave room, so once either list is full neither nodes nor attributes are
    // added.
    bool CanGrow() const { return m_nodes.size() < kNodes && m_attributes.size() < kAttributes; }

    // Follows a chain of links to the node whose lists are shown. It ends because a link is set
    // only when its node is made and points at an entry made earlier: if node 7 links to 5 and 5
    // links to 2, the content of 7 is 2.
    int Content(int node) const {
        while (m_nodes[node].link != kNone) node = m_nodes[node].link;
        return node;
    }
    INode* Handle(int node) const { return m_nodes[node].handle; }

    // True when a walk through the target's content, following links, meets the node.
    bool Reaches(int target, int node) const {
        // Contents rather than nodes are remembered, so a subtree shared by several links is
        // expanded once.
        std::vector<int> pending{Content(target)};
        std::set<int> seen{pending.front()};
        while (!pending.empty()) {
            const int content = pending.back();
            pending.pop_back();
            if (content == node) return true;
            for (int child : m_nodes[content].children)
                if (seen.insert(Content(child)).second) pending.push_back(Content(child));
        }
        return false;
    }

    // Where a node placed at the position lands: its parent and where in its
    // children; none for siblings of the root.
    std::optional<std::pair<int, std::size_t>> Placement(std::uint32_t position, int relative) const {
        // Any position other than LastChild and PreviousSibling means right after the relative
        // node. With siblings 4, 6, 9 and relative 6, PreviousSibling gives index 1 and the others
        // give index 2; LastChild under a parent with three children gives index 3.
        if (position == CVariantTree::LastChild) return std::pair{relative, m_nodes[relative].children.size()};
        if (relative == kRoot) return std::nullopt;
        const int parent = m_nodes[relative].parent;
        const std::vector<int>& siblings = m_nodes[parent].children;
        const auto at =
            static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), relative) - siblings.begin());
        return std::pair{parent, position == CVariantTree::PreviousSibling ? at : at + 1};
    }

    // The tree acts first, then the model predicts whether it should have refused: there is no
    // place beside the root, and a null name makes no node. The model changes only when a node was
    // made, so both stay in step after a refusal.
    void CreateNode(std::uint32_t position, int relative, const TName& name) {
        Fuzz::Trace("node %zu: CreateNode(%u, %d, '%s')\n", m_nodes.size(), position, relative, name.GetText().c_str());
        INode* made = m_tree.CreateNode(position, Handle(relative), name);
        const auto placement = Placement(position, relative);
        FUZZ_CHECK((made != nullptr) == (placement && !name.IsNull()));
        if (made) Place(*placement, kNone, name, made);
    }

    void CreateLinkNode(std::uint32_t position, int relative, int target) {
        Fuzz::Trace("node %zu: CreateLinkNode(%u, %d, %d)\n", m_nodes.size(), position, relative, target);
        INode* made = m_tree.CreateLinkNode(position, Handle(relative), Handle(target));
        const auto placement = Placement(position, relative);
        // A link is refused when its parent can be reached from the target, since following it
        // would lead back to the parent without end. Content, Reaches and PathsOfTree walk links
        // and count on this. The placement is tested first because Reaches needs the parent from
        // it.
        FUZZ_CHECK((made != nullptr) == (placement && !Reaches(target, placement->first)));
        // A link node takes the name of its target at this moment.
        if (made) Place(*placement, target, m_nodes[target].name, made);
    }

    void RemoveNode(int node) {
        Fuzz::Trace("RemoveNode(%d)\n", node);
        m_tree.RemoveNode(Handle(node));
        // Removing the root empties the tree but leaves a root behind. All entries die and index 0
        // is filled anew, so node 0 is alive at every step and PickNode has something to choose.
        if (node == kRoot) {
            for (Node& n : m_nodes) n.alive = false;
            for (Attribute& a : m_attributes) a.alive = false;
            m_nodes.front() = Root();
            return;
        }
        // The list grows while it is walked, hence the loop by index. It follows owned children
        // only: a link inside the removed subtree goes, but the target it points at stays unless
        // it is owned there as well.
        std::vector<int> removed{node};
        for (std::size_t i = 0; i < removed.size(); ++i)
            for (int child : m_nodes[removed[i]].children) removed.push_back(child);
        for (int n : removed) {
            m_nodes[n].alive = false;
            for (int a : m_nodes[n].attributes) m_attributes[a].alive = false;
        }
        // Links from elsewhere into the removed nodes show only what they own.
        for (Node& n : m_nodes)
            if (n.alive && n.link != kNone && !m_nodes[n.link].alive) n.link = kNone;
        // The dead entry still holds its parent's index, which is how the list to erase from is
        // found.
        std::erase(m_nodes[m_nodes[node].parent].children, node);
    }

    // A null name is refused. The same name may be added twice to one node; both entries are kept,
    // in the order they were added.
    void AddAttribute(int node, const TName& name, const CVariant& value) {
        Fuzz::Trace("attribute %zu: AddAttribute(%d, '%s')\n", m_attributes.size(), node, name.GetText().c_str());
        IAttr* made = m_tree.AddAttribute(Handle(node), name, value);
        FUZZ_CHECK((made != nullptr) == !name.IsNull());
        if (!made) return;
        m_nodes[node].attributes.push_back(static_cast<int>(m_attributes.size()));
        m_attributes.push_back({node, name, value, true, made});
    }

    void RemoveAttribute(int attribute) {
        Fuzz::Trace("RemoveAttribute(%d)\n", attribute);
        m_tree.RemoveAttribute(m_attributes[attribute].handle);
        m_attributes[attribute].alive = false;
        std::erase(m_nodes[m_attributes[attribute].owner].attributes, attribute);
    }

    // State trees above may hold an edit of this attribute. Their edits are left as they are, even
    // when the new value equals one of them; an edit is dropped for equality only when it is made.
    void SetValue(int attribute, const CVariant& value) {
        Fuzz::Trace("SetValue(%d)\n", attribute);
        FUZZ_CHECK(m_tree.SetAttributeValue(m_attributes[attribute].handle, value));
        m_attributes[attribute].value = value;
    }

    // The first attribute of that name in the node's own list, or in its
    // content's list (which is what navigators other than the tree search).
    int FindAttribute(int node, const TName& name, bool throughLinks) const {
        // With two attributes of the same name the earlier one wins, and the later one shows up
        // only in walks over the list.
        for (int a : m_nodes[throughLinks ? Content(node) : node].attributes)
            if (m_attributes[a].name == name) return a;
        return kNone;
    }

    // Whether the node lies in the subtree of `top` it owns (the root owns every node).
    bool OwnedBy(int node, int top) const {
        // Climbs by parent and never through links, so a node shown under a link still belongs
        // only to the place where it was created.
        for (; node != kNone; node = m_nodes[node].parent)
            if (node == top) return true;
        return false;
    }

    // Compares handles, not just names, so the order and identity of children and attributes must
    // match the model. After each list the walk has to end in null, which catches entries the
    // model does not hold.
    void Check() const {
        for (int n = 0; n < static_cast<int>(m_nodes.size()); ++n) {
            const Node& node = m_nodes[n];
            if (!node.alive) continue;
            INode* handle = node.handle;
            FUZZ_CHECK(m_tree.GetName(handle) == node.name);
            FUZZ_CHECK(m_tree.GetParent(handle) == (node.parent == kNone ? nullptr : Handle(node.parent)));
            const Node& content = m_nodes[Content(n)];
            INode* child = m_tree.GetFirstChild(handle);
            for (int expected : content.children) {
                FUZZ_CHECK(child == Handle(expected));
                child = m_tree.GetNext(child);
            }
            FUZZ_CHECK(child == nullptr);
            IAttr* attribute = m_tree.GetFirstAttribute(handle);
            for (int expected : content.attributes) {
                const Attribute& a = m_attributes[expected];
                FUZZ_CHECK(attribute == a.handle);
                FUZZ_CHECK(m_tree.GetAttributeName(attribute) == a.name);
                FUZZ_CHECK(SameValue(m_tree.GetAttributeValue(attribute), a.value));
                FUZZ_CHECK(m_tree.GetParent(attribute) == (a.owner == kRoot ? nullptr : Handle(a.owner)));
                attribute = m_tree.GetNext(attribute);
            }
            FUZZ_CHECK(attribute == nullptr);
            for (std::size_t i = 0; i < kNameCount; ++i) {
                // Lookup by name differs from the walk above: for a link, the walk shows the
                // target's attributes, while the lookup finds only what the link node itself owns.
                const int own = FindAttribute(n, NameNumber(i), false);
                FUZZ_CHECK(m_tree.GetAttributeByName(handle, NameNumber(i)) ==
                           (own == kNone ? nullptr : m_attributes[own].handle));
            }
        }
    }

    // A path index over the tree finds, from the root, every key the tree
    // holds and a few it may not, as the model does.
    void LookUpPaths() {
        // An index over a tree whose links share content takes thousands of
        // paths to build; a few lookups per input keep each input quick.
        if (m_lookupsLeft == 0) return;
        --m_lookupsLeft;
        const std::optional<Paths> paths = PathsOfTree();
        // These keys are tried even when nothing matches them. A slash never begins a modelled
        // key, so "/x" must find nothing.
        std::vector<std::string> keys{"", "x", "x/", "/x", "x/x"};
        if (paths)
            for (const auto& level : paths->levels)
                for (const auto& entry : level) keys.push_back(entry.first);
        Tolk::PathIndex index(&m_tree, Tolk::Names().id);
        for (const std::string& key : keys) {
            std::vector<INode*> found;
            try {
                index.FindNodes(&found, nullptr, Tolk::PathSearcher(key));
            } catch (const std::length_error&) {
                // Giving up for length is accepted only when the model gave up too, that is,
                // beyond kPathsModelled paths. Below that limit the index has to answer.
                FUZZ_CHECK(!paths);
                return;
            } catch (const std::runtime_error&) {
                // An id that is neither empty nor a string must make the lookup throw, whatever
                // key is asked for. When the model has no paths it cannot tell whether such an id
                // exists, so the exception is accepted.
                FUZZ_CHECK(!paths || paths->idNotAString);
                return;
            }
            if (!paths) continue;
            FUZZ_CHECK(!paths->idNotAString);
            std::vector<INode*> expected;
            // The empty key stands for the root, reported as a null handle. If nodes directly
            // below the root have no id, they carry the empty key as well, and the lookup in the
            // first level then replaces the root with them.
            if (key.empty()) expected.push_back(nullptr);
            // The number of slashes picks the level: "x" is looked up among the root's children,
            // "x/x" one level below. A key stored at a deeper level than its slashes suggest is
            // not expected to be found.
            const auto depth = static_cast<std::size_t>(std::count(key.begin(), key.end(), '/'));
            if (depth < paths->levels.size())
                if (auto entry = paths->levels[depth].find(key); entry != paths->levels[depth].end())
                    expected = entry->second;
            FUZZ_CHECK(found == expected);
        }
    }

private:
    // Per depth below the root, each key of ids with the nodes that carry it
    // in breadth-first order, through links.
    using PathLevels = std::vector<std::map<std::string, std::vector<INode*>>>;
    struct Paths {
        PathLevels levels;
        bool idNotAString = false;
    };
    // Paths the index surely walks within its budget; beyond, only that it ends is checked.
    static constexpr std::size_t kPathsModelled = 512;

    // None when the tree holds more paths than are modelled.
    std::optional<Paths> PathsOfTree() const {
        // Walks the tree one level at a time. Each entry in `current` is a path, not a node, so
        // content reached through two links is walked twice and listed under both keys.
        Paths paths;
        std::vector<std::pair<int, std::string>> current{{kRoot, std::string()}};
        std::size_t walked = 0;
        while (!current.empty()) {
            std::map<std::string, std::vector<INode*>> level;
            std::vector<std::pair<int, std::string>> next;
            for (const auto& [node, prefix] : current) {
                for (int child : m_nodes[Content(node)].children) {
                    if (++walked > kPathsModelled) return std::nullopt;
                    // The id comes from the node's own attributes. A link without an id of its own
                    // counts as having none, even if its target has one.
                    const int id = FindAttribute(child, Tolk::Names().id, false);
                    const CVariant& value = id == kNone ? CVariant::Empty() : m_attributes[id].value;
                    if (!value.IsEmpty() && !value.CompareType<std::string>()) paths.idNotAString = true;
                    std::string key = prefix + (value.CompareType<std::string>() ? value.Get<std::string>() : "");
                    level[key].push_back(Handle(child));
                    // The slash is added only after a non-empty key. A child "x" below a node with
                    // the key "x" gets "x/x", but below a first-level node without an id it gets
                    // "x" in the second level.
                    if (!key.empty()) key += '/';
                    next.emplace_back(child, std::move(key));
                }
            }
            if (!level.empty()) paths.levels.push_back(std::move(level));
            current = std::move(next);
        }
        return paths;
    }

    static Node Root() {
        Node root;
        root.name = Tolk::Names().empty;
        return root;
    }

    // The new node's index is the list's length before the push. `siblings` refers into m_nodes,
    // so the insertion has to come before push_back, which may move the nodes.
    void Place(std::pair<int, std::size_t> placement, int link, const TName& name, INode* handle) {
        Node node;
        node.parent = placement.first;
        node.link = link;
        node.name = name;
        node.handle = handle;
        std::vector<int>& siblings = m_nodes[placement.first].children;
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(placement.second),
                        static_cast<int>(m_nodes.size()));
        m_nodes.push_back(std::move(node));
    }

    CVariantTree m_tree;
    std::vector<Node> m_nodes;
    std::vector<Attribute> m_attributes;
    int m_lookupsLeft = 8;
};

// ---- State trees over it -------------------------------------------------

enum class Event { Changed, NodeReset, AttributeReset };

// The handle is an INode for NodeReset and an IAttr for the other two events. The event has to be
// looked at before NodeOf or AttributeOf turns it back into an index.
struct Told {
    Event event;
    void* handle;
    CVariant value;
};

// Only appends, and the list is never cleared: CheckTree compares the whole history after each
// step, so a report that is late, doubled or out of order shows up at once.
class RecordingListener final : public StateTree::Listener {
public:
    void OnAttributeChanged(IAttr* attribute, const CVariant& value) override {
        told.push_back({Event::Changed, attribute, value});
    }
    void OnNodeReset(INode* node) override { told.push_back({Event::NodeReset, node, CVariant()}); }
    void OnAttributeReset(IAttr* attribute) override { told.push_back({Event::AttributeReset, attribute, CVariant()}); }

    std::vector<Told> told;
};

// Holds the state trees and their models by index. No tree is taken out before the end, so parent
// and component indices stay valid. Edits are keyed by attribute index, which requires that
// nothing is removed from the tree below while a forest stands over it.
class Forest {
public:
    explicit Forest(TreeModel& below) : m_below(below) {}
    // The mergers go first, then the trees, then the listeners they told.
    ~Forest() {
        m_mergers.clear();
        for (Model& model : m_trees) model.tree.reset();
    }

    std::size_t TreeCount() const { return m_trees.size(); }
    std::vector<int> LayeredTrees() const {
        std::vector<int> layered;
        for (std::size_t t = 0; t < m_trees.size(); ++t)
            if (m_trees[t].parent != kNone) layered.push_back(static_cast<int>(t));
        return layered;
    }
    bool CanMake() const { return m_trees.size() < kMadeTrees; }
    bool CanMerge() const { return m_trees.size() + 2 <= kTrees; }

    void AddBottomLayer() {
        Fuzz::Trace("tree %zu: over the variant tree\n", m_trees.size());
        Add(std::make_shared<StateTree>(&m_below.Tree()), kNone, {});
    }

    void AddLayer(int parent) {
        Fuzz::Trace("tree %zu: layer over %d\n", m_trees.size(), parent);
        Add(std::make_shared<StateTree>(m_trees[parent].tree), parent, {});
    }

    // A copy starts with the source's parent and edits, but with neither its listener nor its tie
    // to a merger. Later edits to either one leave the other unchanged.
    void AddCopy(int source) {
        Fuzz::Trace("tree %zu: copy of %d\n", m_trees.size(), source);
        const Model& copied = m_trees[source];
        Add(std::make_shared<StateTree>(*copied.tree), copied.parent, copied.edits);
    }

    void Listen(int tree) {
        Fuzz::Trace("Listen(%d)\n", tree);
        Model& model = m_trees[tree];
        // A tree tied to a merger gets no recorder; Tell passes its changes on to the merged
        // components instead. A second call for the same tree does nothing.
        if (model.listener || model.merger != kNone) return;
        // The tree keeps a plain pointer to the listener. Owning it through a unique_ptr keeps its
        // address fixed when m_trees grows and moves the models.
        model.listener = std::make_unique<RecordingListener>();
        model.tree->SetListener(model.listener.get());
    }

    void Edit(int tree, int attribute, const CVariant& value) {
        Fuzz::Trace("Edit(%d, %d)\n", tree, attribute);
        IAttr* handle = attribute == kNone ? nullptr : m_below.Attributes()[attribute].handle;
        const bool set = m_trees[tree].tree->GetModifiedTree()->SetAttributeValue(handle, value);
        // ModelEdit both predicts the answer and applies the edit to the model, so this condition
        // must be evaluated for the model to keep up. A null handle has to be refused.
        FUZZ_CHECK(set == (attribute != kNone && ModelEdit(tree, attribute, value)));
    }

    void ResetAttribute(int tree, int attribute) {
        Fuzz::Trace("ResetAttribute(%d, %d)\n", tree, attribute);
        m_trees[tree].tree->ResetAttribute(m_below.Attributes()[attribute].handle);
        ModelResetAttribute(tree, attribute);
    }

    void ResetNode(int tree, int node) {
        Fuzz::Trace("ResetNode(%d, %d)\n", tree, node);
        m_trees[tree].tree->ResetNode(m_below.Handle(node));
        ModelResetNode(tree, node);
    }

    // Runs the real merge, then checks its outcome. No components give null, a single one gives
    // back the same tree, and two or more give a new tree over a new parent, or throw if a
    // component lies directly over the variant tree.
    void Merge(std::size_t merger, const std::vector<int>& trees) {
        Fuzz::Trace("merger %zu: Merge of %zu trees, first %d\n", merger, trees.size(), trees.empty() ? -1 : trees[0]);
        // The list may grow here, so the reference to the entry is taken afterwards.
        if (m_mergers.size() <= merger) m_mergers.resize(merger + 1);
        MergerModel& model = m_mergers[merger];
        if (!model.merger) model.merger = std::make_unique<Merger>();
        std::vector<std::shared_ptr<StateTree>> components;
        for (int t : trees) components.push_back(m_trees[t].tree);
        std::shared_ptr<StateTree> merged;
        bool threw = false;
        try {
            merged = model.merger->Merge(components);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        model.trees = trees;
        // Whatever the outcome, the merger lets go of its earlier result. That tree remains in the
        // forest with its edits but no longer passes changes to the components.
        if (model.merged != kNone) m_trees[model.merged].merger = kNone;
        model.merged = kNone;
        const bool withoutParent =
            std::any_of(trees.begin(), trees.end(), [&](int t) { return m_trees[t].parent == kNone; });
        FUZZ_CHECK(threw == (trees.size() >= 2 && withoutParent));
        if (trees.size() < 2) {
            FUZZ_CHECK(merged == (trees.empty() ? nullptr : m_trees[trees.front()].tree));
            return;
        }
        if (threw) return;
        FUZZ_CHECK(merged && merged->GetParent());
        // The result is modelled as a pair of layers. For components 3 and 5 over 1 and 2, the
        // copy starts with the edits of 1 and takes in 2, and the result over it starts with the
        // edits of 3 and takes in 5.
        const int copy = Add(merged->GetParent(), m_trees[m_trees[trees.front()].parent].parent,
                             m_trees[m_trees[trees.front()].parent].edits);
        const int result = Add(merged, copy, m_trees[trees.front()].edits);
        std::set<int> parents;
        for (std::size_t i = 1; i < trees.size(); ++i) {
            // The order matters: the result's values show through the copy below it, so each
            // component is merged in before its parent changes that copy. Each parent is merged
            // once. The first component's parent is not in the set at the start, so if a later
            // component shares it, it is merged into its own copy too.
            MergeInto(result, trees[i]);
            if (parents.insert(m_trees[trees[i]].parent).second) MergeInto(copy, m_trees[trees[i]].parent);
        }
        // From here on, changes to the result are passed to the components. They all have lower
        // indices than the result, so the passing on ends even when a component is itself the
        // result of another merger.
        m_trees[result].merger = static_cast<int>(merger);
        model.merged = result;
    }

    void Remerge(std::size_t merger) {
        // The component list is passed as a copy because Merge assigns to the very field it came
        // from.
        if (merger < m_mergers.size() && m_mergers[merger].merger) Merge(merger, std::vector(m_mergers[merger].trees));
    }

    void DropMerger(std::size_t merger) {
        Fuzz::Trace("DropMerger(%zu)\n", merger);
        if (merger >= m_mergers.size() || !m_mergers[merger].merger) return;
        // The tie is cut before the entry is replaced, since afterwards the index of the merged
        // tree would be gone. The merged tree itself lives on in the forest.
        if (m_mergers[merger].merged != kNone) m_trees[m_mergers[merger].merged].merger = kNone;
        m_mergers[merger] = MergerModel{};
    }

    void Check() const {
        for (std::size_t t = 0; t < m_trees.size(); ++t) CheckTree(static_cast<int>(t));
    }

private:
    struct Model {
        std::shared_ptr<StateTree> tree;
        // The tree whose modified view this one is over; none: the variant tree.
        int parent = kNone;
        // Only this tree's own edits, by attribute index; the values of lower layers are found
        // through `parent`.
        std::map<int, CVariant> edits;
        int merger = kNone;
        std::unique_ptr<RecordingListener> listener;
        std::vector<Told> expectedTold;
    };
    struct MergerModel {
        std::unique_ptr<Merger> merger;
        // Kept after a merge that threw as well, so Remerge repeats exactly the last request.
        std::vector<int> trees;
        int merged = kNone;
    };

    // Takes its arguments by value because callers hand in edits from m_trees, which push_back may
    // move.
    int Add(std::shared_ptr<StateTree> tree, int parent, std::map<int, CVariant> edits) {
        Model model;
        model.tree = std::move(tree);
        model.parent = parent;
        model.edits = std::move(edits);
        m_trees.push_back(std::move(model));
        return static_cast<int>(m_trees.size()) - 1;
    }

    // Together with View this goes down the layers until one has an edit. If tree 1 sets an
    // attribute to 2 and tree 4 over it has no edit, View(4) is 2; with no edit in either, it is
    // the variant tree's value.
    const CVariant& BaseValue(int tree, int attribute) const {
        const int parent = m_trees[tree].parent;
        return parent == kNone ? m_below.Attributes()[attribute].value : View(parent, attribute);
    }

    const CVariant& View(int tree, int attribute) const {
        const auto edit = m_trees[tree].edits.find(attribute);
        return edit != m_trees[tree].edits.end() ? edit->second : BaseValue(tree, attribute);
    }

    // No "_is-visible" on the node or an ancestor (the root aside) reads false
    // through the tree. Over the variant tree the flag is looked up in the
    // node's own attributes, over a view in what the node shows.
    bool Visible(int tree, int node) const {
        const bool overViews = m_trees[tree].parent != kNone;
        for (; node != kRoot && node != kNone; node = m_below.Nodes()[node].parent) {
            // Only the first flag of a node counts. The climb goes by owning parents, so hiding a
            // link does not hide the nodes it shows from elsewhere.
            const int flag = m_below.FindAttribute(node, Tolk::Names().isVisible, overViews);
            if (flag != kNone && !View(tree, flag).Get<bool>()) return false;
        }
        return true;
    }

    bool Modified(int tree, int node) const {
        for (const auto& [attribute, value] : m_trees[tree].edits)
            if (m_below.OwnedBy(m_below.Attributes()[attribute].owner, node)) return true;
        return false;
    }

    // Per node, whether an attribute it or a node below it owns was edited.
    std::vector<bool> ModifiedNodes(int tree) const {
        std::vector<bool> modified(m_below.Nodes().size());
        // Gives the same answer as Modified for all nodes at once. The climb may stop at a node
        // already marked, because whoever marked it went on to mark its ancestors.
        for (const auto& [attribute, value] : m_trees[tree].edits)
            for (int n = m_below.Attributes()[attribute].owner; n != kNone && !modified[n];
                 n = m_below.Nodes()[n].parent)
                modified[n] = true;
        return modified;
    }

    void Tell(int tree, Told told) {
        Model& model = m_trees[tree];
        if (model.listener) model.expectedTold.push_back(told);
        if (model.merger == kNone) return;
        // A change to a merged tree is repeated on each component under that component's own
        // rules. One may refuse it because the node is hidden there, or drop it because it equals
        // the value below, while another stores it and tells its own listener.
        const std::vector<int> components = m_mergers[model.merger].trees;
        for (int c : components) {
            switch (told.event) {
                case Event::Changed: ModelEdit(c, AttributeOf(told.handle), told.value); break;
                case Event::NodeReset: ModelResetNode(c, NodeOf(told.handle)); break;
                case Event::AttributeReset: ModelResetAttribute(c, AttributeOf(told.handle)); break;
            }
        }
    }

    int AttributeOf(void* handle) const {
        const auto& all = m_below.Attributes();
        // Dead entries are skipped because the address of a removed attribute may be in use again
        // by a newer one.
        for (std::size_t a = 0; a < all.size(); ++a)
            if (all[a].alive && all[a].handle == handle) return static_cast<int>(a);
        FUZZ_CHECK(false);
        return kNone;
    }

    int NodeOf(void* handle) const {
        const auto& all = m_below.Nodes();
        // A null handle finds the root here, as the root is alive and has no handle of its own.
        for (std::size_t n = 0; n < all.size(); ++n)
            if (all[n].alive && all[n].handle == handle) return static_cast<int>(n);
        FUZZ_CHECK(false);
        return kNone;
    }

    // An edit through the modified view: refused inside a hidden subtree
    // (unless it is a visibility flag), dropped when it equals the value
    // below, and told to the listener when the edit changed.
    bool ModelEdit(int tree, int attribute, const CVariant& value) {
        const auto& a = m_below.Attributes()[attribute];
        // Flags are exempt, or a hidden subtree could not be shown again through the view. False
        // means refused; an edit that changes nothing still returns true.
        if (!IsVisibilityFlag(a.name) && !Visible(tree, a.owner)) return false;
        std::map<int, CVariant>& edits = m_trees[tree].edits;
        const auto edit = edits.find(attribute);
        bool changed = false;
        // With 1 below, setting 2 stores an edit and tells 2, setting 2 again does nothing, and
        // setting 1 erases the edit and tells 1. A NaN equals nothing, so each time it is set it
        // is stored and told again.
        if (value == BaseValue(tree, attribute)) {
            changed = edit != edits.end();
            if (changed) edits.erase(edit);
        } else if (edit == edits.end() || !(edit->second == value)) {
            edits[attribute] = value;
            changed = true;
        }
        if (changed) Tell(tree, {Event::Changed, a.handle, value});
        return true;
    }

    void ModelResetAttribute(int tree, int attribute) {
        if (m_trees[tree].edits.erase(attribute))
            Tell(tree, {Event::AttributeReset, m_below.Attributes()[attribute].handle, CVariant()});
    }

    // Tells one event for the node however many edits it drops, and none when there was nothing to
    // drop. Unlike an edit, a reset is not held back by hidden nodes.
    void ModelResetNode(int tree, int node) {
        if (!Modified(tree, node)) return;
        std::erase_if(m_trees[tree].edits,
                      [&](const auto& edit) { return m_below.OwnedBy(m_below.Attributes()[edit.first].owner, node); });
        Tell(tree, {Event::NodeReset, m_below.Handle(node), CVariant()});
    }

    // The merge rule: every attribute either tree edited, decided from both
    // as they were before; hidden in the other tree keeps ours, hidden here
    // takes theirs, else equal values stay and different ones conflict.
    void MergeInto(int target, int other) {
        std::set<int> candidates;
        for (const auto& edit : m_trees[target].edits) candidates.insert(edit.first);
        for (const auto& edit : m_trees[other].edits) candidates.insert(edit.first);
        // Outcomes are gathered first and written at the end. Writing a visibility flag halfway
        // would change what Visible says for the attributes still to come.
        std::vector<std::pair<int, CVariant>> outcomes;
        for (int attribute : candidates) {
            const int owner = m_below.Attributes()[attribute].owner;
            if (!Visible(other, owner)) continue;
            const CVariant& theirs = View(other, attribute);
            // If both show 2, the value 2 stays; if the target shows 1 and the other 2, Conflict
            // decides. Two NaN values differ and so conflict.
            const bool take = !Visible(target, owner) || View(target, attribute) == theirs;
            outcomes.emplace_back(attribute, take ? theirs : Conflict(m_below.Attributes()[attribute].name));
        }
        // Stored as edits even when they equal the value below, where ModelEdit would drop them.
        for (auto& [attribute, value] : outcomes) m_trees[target].edits[attribute] = std::move(value);
    }

    static CVariant Conflict(const TName& name) {
        if (name == Tolk::Names().isVisible) return CVariant(true);
        if (name == Tolk::Names().isEditable) return CVariant(false);
        return CVariant(StateTree::Undefined{});
    }

    void CheckTree(int t) const {
        const Model& model = m_trees[t];
        StateTree& tree = *model.tree;
        Tolk::IVariantTreeNavigator& view = *tree.GetModifiedTree();
        const StateTree::DiffTree& diff = tree.GetDiffTree();
        const auto& attributes = m_below.Attributes();
        const auto& nodes = m_below.Nodes();
        FUZZ_CHECK(tree.GetRootTree() == &m_below.Tree());
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            if (!attributes[a].alive) continue;
            const int attribute = static_cast<int>(a);
            // Checked for every live attribute, so an edit that leaks into another layer or copy
            // is noticed and not only one that is lost.
            FUZZ_CHECK(tree.IsAttributeModified(attributes[a].handle) == model.edits.contains(attribute));
            FUZZ_CHECK(SameValue(view.GetAttributeValue(attributes[a].handle), View(t, attribute)));
        }
        const std::vector<bool> modifiedNodes = ModifiedNodes(t);
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            if (!nodes[n].alive) continue;
            const int node = static_cast<int>(n);
            const bool modified = modifiedNodes[n];
            FUZZ_CHECK(tree.IsNodeModified(nodes[n].handle) == modified);
            // The diff view lists the modified children of what the node
            // shows, and the node's own edited attributes unless it is a link.
            INode* child = diff.GetFirstChild(nodes[n].handle);
            // The expected children are the modified ones in their usual order. Whether a child
            // counts depends on edits to what it owns, so a link is not listed merely because its
            // target was edited.
            for (int c : nodes[m_below.Content(node)].children) {
                if (!modifiedNodes[c]) continue;
                FUZZ_CHECK(child == nodes[c].handle);
                child = diff.GetNext(child);
            }
            FUZZ_CHECK(child == nullptr);
            IAttr* edited = diff.GetFirstAttribute(nodes[n].handle);
            if (nodes[n].link == kNone && modified) {
                for (int a : nodes[n].attributes) {
                    if (!model.edits.contains(a)) continue;
                    FUZZ_CHECK(edited == attributes[a].handle);
                    edited = diff.GetNext(edited);
                }
            }
            FUZZ_CHECK(edited == nullptr);
        }
        if (model.listener) {
            const std::vector<Told>& told = model.listener->told;
            // Equal lengths are established first, so the loop can index both lists.
            FUZZ_CHECK(told.size() == model.expectedTold.size());
            for (std::size_t i = 0; i < told.size(); ++i) {
                FUZZ_CHECK(told[i].event == model.expectedTold[i].event);
                FUZZ_CHECK(told[i].handle == model.expectedTold[i].handle);
                FUZZ_CHECK(SameValue(told[i].value, model.expectedTold[i].value));
            }
        }
    }

    TreeModel& m_below;
    std::vector<Model> m_trees;
    std::vector<MergerModel> m_mergers;
};

// ---- Decoding the steps --------------------------------------------------

int PickNode(FuzzedDataProvider& input, const TreeModel& model) {
    std::vector<int> alive;
    for (std::size_t n = 0; n < model.Nodes().size(); ++n)
        if (model.Nodes()[n].alive) alive.push_back(static_cast<int>(n));
    // The root is alive at all times, so the list is not empty and the upper bound cannot wrap
    // around.
    return alive[input.ConsumeIntegralInRange<std::size_t>(0, alive.size() - 1)];
}

// Now and then a visibility flag on purpose: they decide what edits and merges do.
int PickAttribute(FuzzedDataProvider& input, const TreeModel& model) {
    // One draw in four asks for a flag; without live flags the choice falls back to all live
    // attributes. With none at all kNone is returned, which callers have to test before using it
    // as an index.
    const bool flag = input.ConsumeIntegralInRange(0, 3) == 3;
    std::vector<int> alive, flags;
    for (std::size_t a = 0; a < model.Attributes().size(); ++a) {
        if (!model.Attributes()[a].alive) continue;
        alive.push_back(static_cast<int>(a));
        if (IsVisibilityFlag(model.Attributes()[a].name)) flags.push_back(static_cast<int>(a));
    }
    if (flag && !flags.empty()) alive = std::move(flags);
    if (alive.empty()) return kNone;
    return alive[input.ConsumeIntegralInRange<std::size_t>(0, alive.size() - 1)];
}

const TName& PickName(FuzzedDataProvider& input) {
    static const TName kNull;
    // One draw in sixteen gives a null name, which must be refused for nodes and attributes alike.
    if (input.ConsumeIntegralInRange(0, 15) == 0) return kNull;
    return NameNumber(input.ConsumeIntegralInRange<std::size_t>(0, kNameCount - 1));
}

// Adds to the variant tree; `pruning` also removes from it.
void ChangeTree(FuzzedDataProvider& input, TreeModel& model, bool pruning) {
    const std::uint32_t position = input.PickValueInArray<std::uint32_t>({0, 1, 2, 7});
    // Without pruning the choice stops at 3, leaving out both removals. State trees hold edits by
    // attribute, so removals end before the first one is made.
    switch (input.ConsumeIntegralInRange(0, pruning ? 5 : 3)) {
        case 0:
            if (model.CanGrow()) model.CreateNode(position, PickNode(input, model), PickName(input));
            break;
        case 1:
            if (model.CanGrow()) model.CreateLinkNode(position, PickNode(input, model), PickNode(input, model));
            break;
        case 2:
            if (model.CanGrow()) {
                // The name is drawn before the value because it decides whether the value has to
                // be a bool.
                const int node = PickNode(input, model);
                const TName& name = PickName(input);
                model.AddAttribute(node, name, ConsumeValue(input, name));
            }
            break;
        case 3:
            if (const int a = PickAttribute(input, model); a != kNone)
                model.SetValue(a, ConsumeValue(input, model.Attributes()[a].name));
            break;
        case 4:
            if (const int a = PickAttribute(input, model); a != kNone) model.RemoveAttribute(a);
            break;
        default: model.RemoveNode(PickNode(input, model));
    }
}

void ChangeForest(FuzzedDataProvider& input, TreeModel& model, Forest& forest) {
    const auto tree = [&] { return input.ConsumeIntegralInRange<int>(0, static_cast<int>(forest.TreeCount()) - 1); };
    // With no trees yet the step is forced to 0, because `tree` needs at least one to choose from.
    const int step = forest.TreeCount() == 0 ? 0 : input.ConsumeIntegralInRange(0, 13);
    switch (step) {
        case 0:
            if (forest.CanMake()) forest.AddBottomLayer();
            break;
        case 1:
            if (forest.CanMake()) forest.AddLayer(tree());
            break;
        case 2:
            if (forest.CanMake()) forest.AddCopy(tree());
            break;
        case 3:
        case 4: {
            const int t = tree();
            // One draw in 21 edits through a null handle, as does any draw when no attribute is
            // alive.
            const int a = input.ConsumeIntegralInRange(0, 20) == 0 ? kNone : PickAttribute(input, model);
            forest.Edit(t, a, ConsumeValue(input, a == kNone ? TName("a") : model.Attributes()[a].name));
            break;
        }
        case 5:
            if (const int a = PickAttribute(input, model); a != kNone) forest.ResetAttribute(tree(), a);
            break;
        case 6: forest.ResetNode(tree(), PickNode(input, model)); break;
        case 7:
        case 12: {
            if (!forest.CanMerge()) break;
            // Mostly layered trees, which can be merged; now and then any tree.
            const std::vector<int> layered = forest.LayeredTrees();
            const bool any = layered.empty() || input.ConsumeIntegralInRange(0, 7) == 0;
            // From none to four components, and the same tree may be drawn more than once, so
            // merges of a tree with itself are covered too.
            std::vector<int> trees(input.ConsumeIntegralInRange(0, 4));
            for (int& t : trees)
                t = any ? tree() : layered[input.ConsumeIntegralInRange<std::size_t>(0, layered.size() - 1)];
            forest.Merge(input.ConsumeIntegralInRange<std::size_t>(0, kMergers - 1), trees);
            break;
        }
        case 8:
            // Merging again adds two trees like a first merge, so it needs the same room.
            if (forest.CanMerge()) forest.Remerge(input.ConsumeIntegralInRange<std::size_t>(0, kMergers - 1));
            break;
        case 9: forest.Listen(tree()); break;
        case 10: forest.DropMerger(input.ConsumeIntegralInRange<std::size_t>(0, kMergers - 1)); break;
        case 13: model.LookUpPaths(); break;
        // The tree below may grow or change values under the standing forest. Its own check runs
        // here because the forest's check after each step does not cover its structure.
        default: ChangeTree(input, model, false); model.Check();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TreeModel model;
    // The first number drawn sets how many steps go into the tree, from 0 to 120. Running out of
    // input ends either loop early, so a short input is still a valid one.
    for (std::size_t i = input.ConsumeIntegralInRange<std::size_t>(0, kSteps); i > 0 && input.remaining_bytes(); --i) {
        ChangeTree(input, model, true);
        model.Check();
    }
    // Declared after the model so that it is destroyed first: its state trees lie over the variant
    // tree the model owns.
    Forest forest(model);
    for (std::size_t i = 0; i < kSteps && input.remaining_bytes(); ++i) {
        ChangeForest(input, model, forest);
        forest.Check();
    }
    return 0;
}
