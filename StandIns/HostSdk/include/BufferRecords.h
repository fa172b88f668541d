#pragma once

#include "Utils/Errors/Errors.h"
#include "Utils/PAL/SharedByteRange.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A 12-byte entry of the host's that a buffer request carries unread.
struct BufferRequestEntry {
    std::uint32_t words[3] = {0, 0, 0};
};
static_assert(sizeof(BufferRequestEntry) == 12);

// One buffer the host wants to read as it is at the erg of an API index.
struct BufferRequest {
    std::uint32_t api_index = 0;
    std::vector<BufferRequestEntry> reserved_list;  // not read; carried into the result
    std::uint64_t resource_id = 0;
    std::uint64_t reserved_a = 0;  // not read; carried into the result
    std::uint64_t reserved_b = 0;  // not read; carried into the result
    std::uint32_t kind = 0;
};
static_assert(sizeof(BufferRequest) == 64 && offsetof(BufferRequest, api_index) == 0 &&
              offsetof(BufferRequest, reserved_list) == 8 && offsetof(BufferRequest, resource_id) == 32 &&
              offsetof(BufferRequest, reserved_a) == 40 && offsetof(BufferRequest, reserved_b) == 48 &&
              offsetof(BufferRequest, kind) == 56);

// The answer to one BufferRequest: the request, the buffer's bytes and this
// result's own error chain. A new result names no API index and no resource.
struct BufferResult : BufferRequest {
    BufferResult() {
        api_index = 0xFFFFFFFFu;
        resource_id = 0xFFFFFFFFu;
    }

    SharedByteRange bytes;
    error::container_t error;
};

// The error container has virtual operations, so the result is not
// standard-layout; its offsets are still fixed by the single base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(BufferResult) == 120 && offsetof(BufferResult, bytes) == 64 &&
              offsetof(BufferResult, error) == 96);
#pragma GCC diagnostic pop
