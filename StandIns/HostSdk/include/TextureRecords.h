#pragma once

#include "PixelFormats/Core/Image.h"
#include "Utils/Errors/Errors.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One texture the host wants to read as it is at the erg of an API index.
struct TextureRequest {
    std::uint32_t api_index = 0;
    std::uint64_t resource_id = 0;
    std::uint32_t selector = 0;
    // Also the subresource number that picks the returned bytes.
    std::uint32_t subresource = 0;
    std::uint32_t reserved = 0;  // not read; carried into the result
    std::uint32_t bound_a = 0;
    std::uint32_t bound_b = 0;
    std::uint32_t kind = 0;
};
static_assert(sizeof(TextureRequest) == 40 && offsetof(TextureRequest, api_index) == 0 &&
              offsetof(TextureRequest, resource_id) == 8 && offsetof(TextureRequest, selector) == 16 &&
              offsetof(TextureRequest, subresource) == 20 && offsetof(TextureRequest, reserved) == 24 &&
              offsetof(TextureRequest, bound_a) == 28 && offsetof(TextureRequest, bound_b) == 32 &&
              offsetof(TextureRequest, kind) == 36);

// The answer to one TextureRequest: the request itself, this result's own
// error chain (empty on success) and the images of the requested subresource.
struct TextureResult : TextureRequest {
    error::container_t error;
    std::vector<Tolk::Image> images;
};

// The error container has virtual operations, so the result is not
// standard-layout; its offsets are still fixed by the single base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(TextureResult) == 88 && offsetof(TextureResult, error) == 40 &&
              offsetof(TextureResult, images) == 64);
#pragma GCC diagnostic pop
