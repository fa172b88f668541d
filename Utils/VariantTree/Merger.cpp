/*
 * Combines component trees into one tree and fans changes on it back out. Merge stores the
 * component list and lets go of the previous result before building the next. The listener
 * callbacks loop over that same list, and Remerge runs Merge on it again.
 */
#include "Utils/VariantTree/Merger.h"

#include "Utils/Log/Alert.h"

#include <exception>
#include <string>

namespace Tolk {

Merger::~Merger() { Detach(); }

void Merger::Detach() {
    if (m_merged) m_merged->SetListener(nullptr);
    m_merged.reset();
}

std::shared_ptr<StateTree> Merger::Merge(const std::vector<std::shared_ptr<StateTree>>& trees) {
    if (&trees != &m_trees) m_trees = trees;
    Detach();
    if (m_trees.empty()) return nullptr;
    // A lone tree gets no listener, since edits on it already land in the component itself.
    if (m_trees.size() == 1) return m_trees.front();
    // If this throws, m_merged is already empty and m_trees holds the new list, so Remerge would
    // try the same trees.
    m_merged = std::make_shared<StateTree>(m_trees);
    m_merged->SetListener(this);
    return m_merged;
}

std::shared_ptr<StateTree> Merger::Remerge() { return Merge(m_trees); }

void Merger::OnAttributeChanged(IAttr* attribute, const CVariant& value) {
    for (const auto& tree : m_trees) {
        // A component that cannot take the edit is skipped so the others still get it.
        try {
            tree->GetModifiedTree()->SetAttributeValue(attribute, value);
        } catch (const std::exception& failure) {
            TOLK_UNCONDITIONAL_ALERT(std::string("a component tree refused an edit: ") + failure.what());
        }
    }
}

void Merger::OnNodeReset(INode* node) {
    for (const auto& tree : m_trees) tree->ResetNode(node);
}

void Merger::OnAttributeReset(IAttr* attribute) {
    for (const auto& tree : m_trees) tree->ResetAttribute(attribute);
}

}  // namespace Tolk
