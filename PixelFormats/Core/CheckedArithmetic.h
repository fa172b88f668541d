#pragma once

#include <cstdint>
#include <limits>

// Unsigned 64-bit arithmetic for sizes, pitches and offsets that come from the
// host. Nothing here wraps: a result that does not fit is reported or saturated.
namespace Tolk {

// a * b, or false when the product does not fit.
constexpr bool CheckedMultiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product) noexcept {
    return !__builtin_mul_overflow(a, b, &product);
}

// a + b, or false when the sum does not fit.
constexpr bool CheckedAdd(std::uint64_t a, std::uint64_t b, std::uint64_t& sum) noexcept {
    return !__builtin_add_overflow(a, b, &sum);
}

constexpr std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t product = 0;
    return CheckedMultiply(a, b, product) ? product : std::numeric_limits<std::uint64_t>::max();
}

constexpr std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t sum = 0;
    return CheckedAdd(a, b, sum) ? sum : std::numeric_limits<std::uint64_t>::max();
}

// True when the `count` bytes at `offset` lie inside a range of `length` bytes.
constexpr bool FitsWithin(std::uint64_t offset, std::uint64_t count, std::uint64_t length) noexcept {
    return offset <= length && count <= length - offset;
}

// Byte offset of element (x, y) for a row pitch and an element size, or false
// when it does not fit in 64 bits. x and y must not be negative.
constexpr bool CheckedElementOffset(std::uint64_t rowPitch, std::int64_t y, std::int64_t x, std::uint64_t elementSize,
                                    std::uint64_t& offset) noexcept {
    std::uint64_t rowStart = 0;
    std::uint64_t inRow = 0;
    return CheckedMultiply(rowPitch, static_cast<std::uint64_t>(y), rowStart) &&
           CheckedMultiply(static_cast<std::uint64_t>(x), elementSize, inRow) && CheckedAdd(rowStart, inRow, offset);
}

}  // namespace Tolk
