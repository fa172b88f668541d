#pragma once

#include "Utils/VariantTree/PathSearcher.h"
#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Tolk {

// Every node of a tree under its full path of ids, one hash map per depth,
// built on the first lookup. It shows the tree as it was at that moment.
//
// A node's key joins the ids from the top level down with "/", leaving out the
// "/" while the key so far is empty; ids are strings, an absent id is empty.
class PathIndex {
public:
    using INode = IVariantTreeNavigator::INode;

    // The navigator is not owned and must outlive the index.
    PathIndex(const IVariantTreeNavigator* navigator, const TName& idName);

    // The nodes under the start node (null: the root) along the searcher's
    // path, in tree order; the empty path from the root finds the root. An id
    // that is not a string throws the variant's Get failure.
    void FindNodes(std::vector<INode*>* result, INode* start, const PathSearcher& searcher);
    // Builds the levels once. When it throws, the index stays empty.
    void Build();

private:
    using Level = std::unordered_map<std::string, std::vector<INode*>>;

    std::string IdOf(INode* node) const;

    TName m_idName;
    const IVariantTreeNavigator* m_navigator;
    std::vector<Level> m_levels;
};

}  // namespace Tolk
