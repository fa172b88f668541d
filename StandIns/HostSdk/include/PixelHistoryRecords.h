#pragma once

// The request and its entries are the engine's records as well.
#include "brevane/DXPlayback.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolk {
class PixelFormat;
}

// The pixel history of a resource at an erg, as the host receives it.
struct PixelHistoryResult {
    // The format of the DXGI number the engine reported; never null once filled.
    const Tolk::PixelFormat* format = nullptr;
    std::vector<PixelHistoryEntry> history_entries;
    std::vector<std::uint8_t> history_bytes;
};
static_assert(offsetof(PixelHistoryResult, format) == 0 && offsetof(PixelHistoryResult, history_entries) == 8 &&
              offsetof(PixelHistoryResult, history_bytes) == 32);
