#pragma once

#include "Utils/Errors/Errors.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One item of the host's, handed to the engine by address; its bytes are the
// host's and the engine's.
struct RequestItem {
    alignas(8) std::uint8_t bytes[160] = {};
};
static_assert(sizeof(RequestItem) == 160);

// The engine's answer to one RequestItem.
struct RequestItemResult {
    std::uint32_t first_word = 0;
    std::uint32_t second_word = 1;
    std::uint64_t key = ~std::uint64_t{0};
    std::string text;
    std::uint64_t value = 0;
    error::container_t error;
};

// The error container has virtual operations, so the result is not standard-layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(RequestItemResult) == 80 && offsetof(RequestItemResult, first_word) == 0 &&
              offsetof(RequestItemResult, second_word) == 4 && offsetof(RequestItemResult, key) == 8 &&
              offsetof(RequestItemResult, text) == 16 && offsetof(RequestItemResult, value) == 48 &&
              offsetof(RequestItemResult, error) == 56);
#pragma GCC diagnostic pop
