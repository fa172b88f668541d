#pragma once

#include <cstdint>
#include <cstring>

// ETC and EAC blocks are read as one 64-bit word whose most significant byte
// is stored first; every field is named by its bit range in that word.
namespace Tolk {

inline std::uint64_t LoadETCBlockWord(const std::uint8_t* bytes) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return __builtin_bswap64(word);
}

// Bits msb..lsb of `word` as an unsigned number.
constexpr unsigned BlockBits(std::uint64_t word, unsigned msb, unsigned lsb) noexcept {
    return static_cast<unsigned>((word >> lsb) & ((std::uint64_t{2} << (msb - lsb)) - 1));
}

constexpr unsigned BlockBit(std::uint64_t word, unsigned bit) noexcept { return BlockBits(word, bit, bit); }

}  // namespace Tolk
