/*
 * Sorts a text against one stored path by characters, not whole ids: for path "12/34", the text
 * "12/3" gives 2.
 */
#include "Utils/VariantTree/PathSearcher.h"

#include <algorithm>
#include <utility>

namespace Tolk {

PathSearcher::PathSearcher(std::string path)
    : m_path(std::move(path)),
      m_separatorCount(static_cast<std::uint64_t>(std::count(m_path.begin(), m_path.end(), '/'))) {}

std::int32_t PathSearcher::Match(const void*, const std::string& text) const {
    // Tested first, because a path also starts with itself.
    if (text == m_path) return 0;
    return m_path.starts_with(text) ? 2 : 1;
}

}  // namespace Tolk
