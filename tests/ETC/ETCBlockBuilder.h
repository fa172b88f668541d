#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

// Builds ETC and EAC blocks field by field, by the bit ranges of the
// published block layouts (bit 63 is the top bit of byte 0).
namespace Tolk::Testing {

class ETCBlockBuilder {
public:
    ETCBlockBuilder& Set(unsigned msb, unsigned lsb, std::uint64_t value) {
        const unsigned width = msb - lsb + 1;
        if (msb > 63 || lsb > msb || (width < 64 && value >> width != 0)) throw std::invalid_argument("field");
        const std::uint64_t mask = (width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1) << lsb;
        m_word = (m_word & ~mask) | (value << lsb);
        return *this;
    }
    ETCBlockBuilder& Set(unsigned bit, std::uint64_t value) { return Set(bit, bit, value); }

    // The 2-bit pixel index of every texel of a colour block, texel t's msb at bit 16 + t, lsb at bit t.
    ETCBlockBuilder& ColourIndices(const std::array<unsigned, 16>& indices) {
        for (unsigned t = 0; t < 16; ++t) Set(16 + t, indices[t] >> 1).Set(t, indices[t] & 1);
        return *this;
    }

    // The 3-bit pixel index of every texel of an EAC block, texel t at bits 47 - 3t..45 - 3t.
    ETCBlockBuilder& ChannelIndices(const std::array<unsigned, 16>& indices) {
        for (unsigned t = 0; t < 16; ++t) Set(47 - 3 * t, 45 - 3 * t, indices[t]);
        return *this;
    }

    std::uint64_t Word() const { return m_word; }

    std::array<std::uint8_t, 8> Bytes() const {
        std::array<std::uint8_t, 8> bytes{};
        for (unsigned i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(m_word >> (56 - 8 * i));
        return bytes;
    }

private:
    std::uint64_t m_word = 0;
};

}  // namespace Tolk::Testing
