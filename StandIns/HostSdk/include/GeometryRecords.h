#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The host's geometry query; the engine request carries the same shape.
struct GeometryRequest {
    std::vector<std::uint32_t> ids;
    std::uint64_t selector = 0;
};
static_assert(sizeof(GeometryRequest) == 32 && offsetof(GeometryRequest, ids) == 0 &&
              offsetof(GeometryRequest, selector) == 24);

// Extracted geometry; the engine response carries the same shape.
struct GeometryResult {
    std::vector<std::uint32_t> ids;
    std::uint64_t selector = 0;
    std::uint32_t first_value = 0;
    std::vector<std::uint8_t> data;
    float second_value = 0.0f;
};
static_assert(sizeof(GeometryResult) == 72 && offsetof(GeometryResult, ids) == 0 &&
              offsetof(GeometryResult, selector) == 24 && offsetof(GeometryResult, first_value) == 32 &&
              offsetof(GeometryResult, data) == 40 && offsetof(GeometryResult, second_value) == 64);
