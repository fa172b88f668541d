#pragma once

#include "Utils/VariantTree/StateTree.h"

#include <cstddef>

namespace Fuzz {

// Equal values; floats and doubles by their bits, so that NaNs compare.
bool SameVariant(const Tolk::CVariant& a, const Tolk::CVariant& b);

// Walks the tree from the root through links, at most `budget` nodes, reading
// every name and value, and checks that the children one node shows share a
// parent, as do its attributes.
void CheckNavigation(const Tolk::IVariantTreeNavigator& tree, std::size_t budget);

// Checks a state tree against the tree below it, over the nodes and
// attributes each node owns (links are not followed): an unedited attribute
// reads as below, an edited one as its diff holds; a node counts as modified
// exactly when it owns an edited attribute or a modified child; the diff view
// lists only modified nodes and edited attributes.
void CheckStateTree(Tolk::StateTree& tree, std::size_t budget);

}  // namespace Fuzz
