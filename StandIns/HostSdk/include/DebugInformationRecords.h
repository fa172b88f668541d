#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One debug record of the engine's, handed to the host unchanged.
struct DebugInformationRecord {
    std::uint64_t key = 0;
    std::string text;
};
static_assert(sizeof(DebugInformationRecord) == 40 && offsetof(DebugInformationRecord, key) == 0 &&
              offsetof(DebugInformationRecord, text) == 8);
