/*
 * Shows the edits of a state tree as a navigator over its base, skipping nodes and attributes
 * without an edit. Records are read from a frozen form while there is one, otherwise from a
 * mutable map; storing or removing a value first thaws them into the map. A new edit is counted on
 * its node and upwards through ancestors that had no record yet, and removing it undoes those
 * counts. Visibility queries read the base's flags through the edits and can keep recent answers
 * in a memo.
 */
#include "Utils/Log/Alert.h"
#include "Utils/VariantTree/MergedStateTree.h"
#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/VariantTree.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Tolk {

const TName& StateTree::DiffTree::GetName(INode* node) const { return m_base->GetName(node); }

const CVariant* StateTree::DiffTree::Found::Find(IAttr* attribute) const {
    if (!record) return frozen.Find(attribute);
    const auto entry = record->attributes.find(attribute);
    return entry == record->attributes.end() ? nullptr : &entry->second;
}

// Copies the map itself, so later edits in either diff stay apart, and does not take over the
// visibility memo.
StateTree::DiffTree::DiffTree(const DiffTree& other)
    : m_base(other.m_base),
      m_nodes(other.m_nodes ? std::make_unique<Records>(*other.m_nodes) : nullptr),
      m_frozen(other.m_frozen) {}

StateTree::DiffTree::Found StateTree::DiffTree::FindRecord(INode* node) const {
    if (m_frozen) return {nullptr, m_frozen->Find(node)};
    if (!m_nodes) return {};
    const auto record = m_nodes->find(node);
    return {record == m_nodes->end() ? nullptr : &record->second, {}};
}

bool StateTree::DiffTree::HasRecord(INode* node) const {
    if (m_frozen) return static_cast<bool>(m_frozen->Find(node));
    return m_nodes && m_nodes->contains(node);
}

StateTree::DiffTree::Records& StateTree::DiffTree::Nodes() const {
    if (!m_nodes) m_nodes = std::make_unique<Records>();
    return *m_nodes;
}

// Must run before m_nodes is changed or read directly, because FindRecord and HasRecord ignore the
// map while m_frozen is set.
void StateTree::DiffTree::Thaw() const {
    if (!m_frozen) return;
    Records& nodes = Nodes();
    m_frozen->Thaw(nodes);
    m_frozen.reset();
}

const StateTree::DiffTree::Records& StateTree::DiffTree::GetRecords() const {
    Thaw();
    return Nodes();
}

// Returns the node itself when it has a record. A node edited only deep below is shown too, since
// the path to an edit has records all the way up.
IVariantTreeNavigator::INode* StateTree::DiffTree::NextRecorded(INode* node) const {
    while (node && !HasRecord(node)) node = m_base->GetNext(node);
    return node;
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetFirstChild(INode* node) const {
    return NextRecorded(m_base->GetFirstChild(node));
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetNext(INode* node) const {
    return NextRecorded(m_base->GetNext(node));
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::NextEdited(IAttr* attribute, const Found& record) const {
    while (attribute && !record.Find(attribute)) attribute = m_base->GetNext(attribute);
    return attribute;
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::GetNext(IAttr* attribute) const {
    // The owner's record is looked up once and then serves for each attribute skipped.
    const Found record = FindRecord(m_base->GetParent(attribute));
    return record ? NextEdited(m_base->GetNext(attribute), record) : nullptr;
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::GetFirstAttribute(INode* node) const {
    const Found record = FindRecord(node);
    return record ? NextEdited(m_base->GetFirstAttribute(node), record) : nullptr;
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetParent(IAttr* attribute) const {
    return m_base->GetParent(attribute);
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetParent(INode* node) const { return m_base->GetParent(node); }

bool StateTree::DiffTree::SetAttributeValue(IAttr*, const CVariant&) {
    throw std::runtime_error("Changing attributes is not supported, use IStateTree to do that!");
}

const TName& StateTree::DiffTree::GetAttributeName(IAttr* attribute) const {
    return m_base->GetAttributeName(attribute);
}

const CVariant& StateTree::DiffTree::GetAttributeValue(IAttr* attribute) {
    return static_cast<const DiffTree&>(*this).GetAttributeValue(attribute);
}

const CVariant& StateTree::DiffTree::GetAttributeValue(IAttr* attribute) const {
    const CVariant* edited = FindValue(attribute);
    return edited ? *edited : static_cast<const IVariantTreeNavigator&>(*m_base).GetAttributeValue(attribute);
}

const CVariant* StateTree::DiffTree::FindValue(IAttr* attribute) const {
    return attribute ? FindRecord(m_base->GetParent(attribute)).Find(attribute) : nullptr;
}

StateTree::DiffTree::NodeRecord& StateTree::DiffTree::GetRecord(INode* node) {
    Thaw();
    return Nodes()[node];
}

// Goes up only while a count rises from 0 to 1, since a parent already counts a child that had a
// record. With A under the root and B under A, the first edit on B gives B, A and the root a count
// of 1 each; a second edit on B raises B to 2 and stops there.
void StateTree::DiffTree::MarkPath(INode* node) {
    Thaw();
    bool becameModified = ++GetRecord(node).modified_children == 1;
    while (becameModified && node) {
        node = GetParent(node);
        becameModified = ++GetRecord(node).modified_children == 1;
    }
}

// Reverses MarkPath: a record is erased when its last entry goes, and that in turn takes one entry
// off its parent. With B at 2 and its ancestors A and the root at 1, one removal leaves B at 1 and
// stops; the next erases all three.
void StateTree::DiffTree::CleanupPath(Records::iterator child_it) {
    Records& nodes = Nodes();
    // A count of 0 would wrap around when lowered below. It is reported and treated as 1, so the
    // record is erased.
    if (child_it != nodes.end() && !child_it->second.modified_children) {
        TOLK_ALERT_SITE::fail(__PRETTY_FUNCTION__, __FILE__, __LINE__,
                              "child_it == m_nodes.end() || child_it->second.modified_children", "");
        child_it->second.modified_children = 1;
    }
    while (child_it != nodes.end()) {
        if (child_it->second.modified_children-- != 1) return;
        // Read before the erase, which makes the iterator invalid.
        INode* node = child_it->first;
        nodes.erase(child_it);
        if (!node) return;
        child_it = nodes.find(GetParent(node));
    }
}

bool StateTree::DiffTree::RemoveValue(IAttr* attribute) {
    // Tested before the thaw, so a miss leaves frozen records as they are and the find below is
    // sure to succeed.
    if (!attribute || !FindValue(attribute)) return false;
    Thaw();
    auto record = m_nodes->find(m_base->GetParent(attribute));
    record->second.attributes.erase(attribute);
    CleanupPath(record);
    return true;
}

bool StateTree::DiffTree::StoreValue(IAttr* attribute, const CVariant& value) {
    INode* owner = m_base->GetParent(attribute);
    // An existing edit is left alone by try_emplace, so inserted tells a new edit, which must be
    // counted, from a changed value, which must not. A record just made here has count 0 until
    // MarkPath raises it.
    auto [entry, inserted] = GetRecord(owner).attributes.try_emplace(attribute, value);
    if (inserted) {
        MarkPath(owner);
        return true;
    }
    if (entry->second == value) return false;
    entry->second = value;
    return true;
}

bool StateTree::DiffTree::EraseSubtree(INode* node) {
    const bool hadRecord = HasRecord(node);
    // Every record lies below the root.
    if (!node) {
        m_nodes.reset();
        m_frozen.reset();
        return hadRecord;
    }
    if (!hadRecord) return false;
    Thaw();
    // The records below the node are those whose parent chain meets it. They
    // are not found by walking its children: a link shows its target's
    // children (whose records count towards the target's path and stay), not
    // the children it owns. Each chain is climbed only up to a node already
    // decided, so a deep path costs linear, not quadratic, time.
    std::unordered_map<INode*, bool> below{{node, true}, {nullptr, false}};
    std::vector<INode*> climbed;
    std::erase_if(*m_nodes, [&](const Records::value_type& record) {
        INode* at = record.first;
        auto decided = below.find(at);
        for (; decided == below.end(); decided = below.find(at)) {
            climbed.push_back(at);
            // The parent comes from the base, so erasing records during the pass does not break
            // the climb.
            at = GetParent(at);
        }
        const bool erased = decided->second;
        // The nodes climbed share the answer of the decided node above them. With B under the
        // erased node and C under B, once B has been climbed and marked, C stops at B after one
        // step.
        for (INode* step : climbed) below.emplace(step, erased);
        climbed.clear();
        return erased;
    });
    return true;
}

StateTree::DiffTree::FlagSource StateTree::DiffTree::FindFlagSource() const {
    // A modified view walks the attributes of the tree below; the bottom's
    // own lookup answers for the bottom alone.
    bool shown = false;
    // Steps down through modified views to the bottom tree. The types must match exactly, so
    // another navigator ends the search without a tree, and the flag is then looked up by name in
    // the base.
    for (const IVariantTreeNavigator* below = m_base;;) {
        if (typeid(*below) == typeid(CVariantTree)) return {static_cast<const CVariantTree*>(below), shown};
        if (typeid(*below) != typeid(ModifiedTree)) return {nullptr, false};
        below = static_cast<const ModifiedTree&>(*below).m_diff->m_base;
        shown = true;
    }
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::FindVisibilityFlag(INode* node, const FlagSource& source) const {
    return source.tree ? source.tree->FindVisibilityFlag(node, source.shown)
                       : m_base->GetAttributeByName(node, Names().isVisible);
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::FindVisibilityFlag(INode* node) const {
    return FindVisibilityFlag(node, FindFlagSource());
}

bool StateTree::DiffTree::IsVisible(INode* node, const TName& flag, bool recursive, bool defaultValue) const {
    // IsVisibleNode answers true when no flag hides the node, so it can stand in only for a
    // recursive query whose default is true.
    if (flag == Names().isVisible && recursive && defaultValue) return IsVisibleNode(node);
    for (; node; node = GetParent(node)) {
        if (IAttr* attribute = m_base->GetAttributeByName(node, flag)) {
            // The flag is found in the base but read through this diff, so an edited value
            // decides.
            if (!GetAttributeValue(attribute).Get<bool>()) return false;
        }
        if (!recursive) break;
    }
    return defaultValue;
}

// Climbs until a flag reads false, the memo knows the node, or the root is reached. With P and its
// parent Q in the memo, a query for C under P stops at P, takes its answer and leaves C, P and Q
// in the memo as far as there is room.
bool StateTree::DiffTree::IsVisibleNode(INode* node) const {
    std::optional<FlagSource> source;
    VisibilityMemo* memo = m_visibility;
    // The nodes met below a known one share its answer, unless one of them
    // hides itself and those below it.
    VisibilityMemo met;
    // The memo's size means that no known node was met, in which case nothing old is carried over
    // after the climb.
    std::size_t known = memo ? memo->size : 0;
    bool visible = true;
    for (; node; node = GetParent(node)) {
        if (memo) {
            const auto end = memo->path.begin() + memo->size;
            const auto hit =
                std::find_if(memo->path.begin(), end, [node](const auto& entry) { return entry.node == node; });
            if (hit != end) {
                known = static_cast<std::size_t>(hit - memo->path.begin());
                visible = hit->visible;
                break;
            }
            // Visible is a placeholder until the climb ends. When the room runs out, the nodes
            // nearest the start are the ones kept.
            if (met.size < met.path.size()) met.path[met.size++] = {node, true};
        }
        // Searched for at most once per query, and not at all when the memo knows the starting
        // node.
        if (!source) source = FindFlagSource();
        IAttr* flag = FindVisibilityFlag(node, *source);
        if (flag && !GetAttributeValue(flag).Get<bool>()) {
            visible = false;
            break;
        }
    }
    if (!memo) return visible;
    // What the memo keeps next: the nodes met, then the known one and those above it.
    for (std::size_t i = 0; i < met.size; ++i) met.path[i].visible = visible;
    for (std::size_t i = known; i < memo->size && met.size < met.path.size(); ++i)
        met.path[met.size++] = memo->path[i];
    // The new list is put together in met first, because the entries carried over come from the
    // array overwritten here.
    std::copy_n(met.path.begin(), met.size, memo->path.begin());
    memo->size = met.size;
    return visible;
}

CVariant StateTree::DiffTree::GetConflictValue(IAttr* attribute) const {
    const TName& name = GetAttributeName(attribute);
    if (name == Names().isVisible) return CVariant(true);
    if (name == Names().isEditable) return CVariant(false);
    return CVariant(StateTree::Undefined{});
}

void StateTree::DiffTree::Append(const DiffTree& other) { MergeSession(*this).Append(other); }

}  // namespace Tolk
