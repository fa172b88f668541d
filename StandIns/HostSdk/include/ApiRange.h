#pragma once

#include <cstddef>
#include <cstdint>

// Kinds of API ranges. Only ergs (the draw, dispatch and clear events of a
// frame) have a name; the other kinds are plain numbers of the host's.
enum class RangeType : std::uint32_t {
    Erg = 2,
};

// A closed interval of API-call indices: both ends belong to the range.
struct ApiRange {
    std::uint32_t type = 0;  // a RangeType value
    std::uint32_t begin_api_index = 0;
    std::uint32_t end_api_index = 0;

    friend bool operator==(const ApiRange&, const ApiRange&) = default;
};
static_assert(sizeof(ApiRange) == 12 && offsetof(ApiRange, type) == 0 && offsetof(ApiRange, begin_api_index) == 4 &&
              offsetof(ApiRange, end_api_index) == 8);
