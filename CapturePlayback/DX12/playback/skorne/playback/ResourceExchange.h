#pragma once

// What texture and buffer requests share: the key of a resource's contents at
// an erg, per-result errors, and the hand-out of response bytes to results.

#include "Utils/Errors/Errors.h"
#include "Utils/PAL/SharedByteRange.h"

#include "brevane/DXPlayback.h"

#include <compare>
#include <cstdint>
#include <vector>

namespace ostrum::qel {

// A resource at an erg as one kind of request reads it. The kind is part of
// the key: contents of one kind never answer a request of another.
struct ResourceKey {
    std::uint64_t resource_id = 0;
    std::uint64_t erg_end = 0;
    std::uint32_t kind = 0;

    friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
};

inline ResourceKey KeyOf(const ResourceEntry& entry) { return {entry.resource_id, entry.erg_end, entry.kind}; }
inline ResourceKey KeyOf(const ResourceData& data) { return {data.resource_id, data.erg_end, data.kind}; }

// A container that holds the code, raised in the calling thread without
// function, file or line. Copies share the record, so one raise serves many results.
error::container_t RaisedContainer(const error::code_accessor_t& code);

// Stores the error of the handle in every result; returns the handle.
template <class Result>
error::result_t SetEveryError(std::vector<Result>& results, error::result_t handle) {
    error::container_t shared;
    shared.set(handle);
    for (Result& result : results) result.error = shared;
    return handle;
}

// `count` bytes from `offset`; the caller keeps them inside the bytes it hands out.
struct BytePiece {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
};

// One view per piece of `bytes`, in order. The vector itself becomes the
// owner of the views, without a copy, when the pieces it can serve cover at
// least half of it; a piece that overlaps an earlier one, and every piece of
// a vector left mostly unused, gets bytes of its own, so that no two views
// share bytes and no view keeps much more alive than it shows. `bytes` is
// left empty once a view owns it.
std::vector<SharedByteRange> HandOutBytes(std::vector<std::uint8_t>& bytes, const std::vector<BytePiece>& pieces);

}  // namespace ostrum::qel
