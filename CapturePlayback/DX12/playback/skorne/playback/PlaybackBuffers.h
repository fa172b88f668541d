#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IDXApiRange;

namespace ostrum::qel {

// The first erg region, in list order, whose call's API index (the end of
// its erg) is the key; null when none is. Null regions match nothing.
std::shared_ptr<IDXApiRange> FindObjectById(const std::vector<std::shared_ptr<IDXApiRange>>& regions,
                                            std::uint32_t key);

}  // namespace ostrum::qel
