#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolk {
class PixelFormat;
}

// The host's pixel-history request; the engine request's elements have the
// same shape. Only `resource_id` and `ergs` are the module's: the rest goes
// to the engine unchanged.
struct PixelHistoryRequest {
    std::uint32_t value0 = 0;
    std::uint64_t resource_id = 0;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::uint32_t value3 = 0;
    std::uint32_t value4 = 0;
    // From the host: one API index inside the wanted erg. To the engine: the
    // API indices of every erg that uses the resource through an equal view.
    std::vector<std::uint32_t> ergs;
};
static_assert(sizeof(PixelHistoryRequest) == 56 && offsetof(PixelHistoryRequest, value0) == 0 &&
              offsetof(PixelHistoryRequest, resource_id) == 8 && offsetof(PixelHistoryRequest, value1) == 16 &&
              offsetof(PixelHistoryRequest, value2) == 20 && offsetof(PixelHistoryRequest, value3) == 24 &&
              offsetof(PixelHistoryRequest, value4) == 28 && offsetof(PixelHistoryRequest, ergs) == 32);

// One entry of the engine's; copied byte for byte.
struct PixelHistoryEntry {
    alignas(8) std::uint8_t bytes[24] = {};
};
static_assert(sizeof(PixelHistoryEntry) == 24);

struct PixelHistoryResult {
    // The format of the DXGI number the engine reported; never null once filled.
    const Tolk::PixelFormat* format = nullptr;
    std::vector<PixelHistoryEntry> history_entries;
    std::vector<std::uint8_t> history_bytes;
};
static_assert(offsetof(PixelHistoryResult, format) == 0 && offsetof(PixelHistoryResult, history_entries) == 8 &&
              offsetof(PixelHistoryResult, history_bytes) == 32);
