#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Tolk::testing {

// Builds a 16-byte block as one 128-bit little-endian number, field by field.
class BlockWriter {
public:
    // Writes the low `width` bits of `value` at `position`, lowest bit first.
    BlockWriter& Put(unsigned position, unsigned width, std::uint64_t value) {
        for (unsigned i = 0; i < width; ++i) {
            const unsigned bit = position + i;
            const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
            if ((value >> i) & 1)
                m_bytes.at(bit / 8) |= mask;
            else
                m_bytes.at(bit / 8) &= static_cast<std::uint8_t>(~mask);
        }
        return *this;
    }

    // Writes the field right after the one appended last.
    BlockWriter& Append(unsigned width, std::uint64_t value) {
        Put(m_next, width, value);
        m_next += width;
        return *this;
    }

    unsigned NextBit() const { return m_next; }
    std::span<const std::uint8_t, 16> Bytes() const { return m_bytes; }

private:
    std::array<std::uint8_t, 16> m_bytes{};
    unsigned m_next = 0;
};

}  // namespace Tolk::testing
