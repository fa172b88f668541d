#include "Utils/VariantTree/PathIndex.h"

#include <deque>
#include <utility>

namespace Tolk {

PathIndex::PathIndex(const IVariantTreeNavigator* navigator, const TName& idName)
    : m_idName(idName), m_navigator(navigator) {}

std::string PathIndex::IdOf(INode* node) const {
    const CVariant& id = m_navigator->GetAttributeValue(node, m_idName);
    return id.IsEmpty() ? std::string() : id.Get<std::string>();
}

void PathIndex::Build() {
    if (!m_levels.empty()) return;
    // Built aside, so that a failure leaves no half-built index behind.
    std::vector<Level> levels;
    std::deque<std::pair<INode*, std::string>> current{{nullptr, std::string()}};
    std::deque<std::pair<INode*, std::string>> next;
    while (!current.empty()) {
        Level level;
        for (const auto& [node, prefix] : current) {
            for (INode* child = m_navigator->GetFirstChild(node); child; child = m_navigator->GetNext(child)) {
                std::string key = prefix + IdOf(child);
                level[key].push_back(child);
                if (!key.empty()) key += '/';
                next.emplace_back(child, std::move(key));
            }
        }
        if (!level.empty()) levels.push_back(std::move(level));
        current = std::move(next);
        next.clear();
    }
    m_levels = std::move(levels);
}

void PathIndex::FindNodes(std::vector<INode*>* result, INode* start, const PathSearcher& searcher) {
    Build();
    result->clear();
    if (!start && searcher.GetPath().empty()) result->push_back(nullptr);
    std::string prefix;
    std::uint64_t depth = 0;
    for (INode* node = start; node; node = m_navigator->GetParent(node), ++depth) prefix = IdOf(node) + "/" + prefix;
    const std::uint64_t levelIndex = searcher.GetSeparatorCount() + depth;
    if (levelIndex >= m_levels.size()) return;
    const Level& level = m_levels[levelIndex];
    if (auto found = level.find(prefix + searcher.GetPath()); found != level.end()) *result = found->second;
}

}  // namespace Tolk
