#pragma once

#include "PixelFormats/Core/PlaneDesc.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Fuzz {

// A plane over bytes of its own with guard bytes before and after them. With
// no guard after, the plane ends where its allocation ends, so AddressSanitizer
// catches any read past it; guards catch writes.
class GuardedPlane {
public:
    GuardedPlane(std::span<const std::uint8_t> bytes, std::size_t guardBefore, std::size_t guardAfter,
                 Tolk::Dimensions size, std::uint64_t rowPitch)
        : m_owner(std::make_shared<std::vector<std::uint8_t>>(guardBefore + bytes.size() + guardAfter)),
          m_before(guardBefore),
          m_length(bytes.size()) {
        std::vector<std::uint8_t>& all = *m_owner;
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = GuardByte(i);
        std::copy(bytes.begin(), bytes.end(), all.begin() + static_cast<std::ptrdiff_t>(m_before));
        m_plane.data = SharedByteRange(all.data() + m_before, m_length, m_owner);
        m_plane.size = size;
        m_plane.rowPitch = rowPitch;
    }

    const Tolk::PlaneDesc& Plane() const { return m_plane; }
    std::span<std::uint8_t> Bytes() { return {m_owner->data() + m_before, m_length}; }
    std::span<const std::uint8_t> Bytes() const { return {m_owner->data() + m_before, m_length}; }

    void CheckGuards() const {
        const std::vector<std::uint8_t>& all = *m_owner;
        for (std::size_t i = 0; i < m_before; ++i) FUZZ_CHECK(all[i] == GuardByte(i));
        for (std::size_t i = m_before + m_length; i < all.size(); ++i) FUZZ_CHECK(all[i] == GuardByte(i));
    }

private:
    static std::uint8_t GuardByte(std::size_t at) { return static_cast<std::uint8_t>(0xA5 ^ (at * 13)); }

    std::shared_ptr<std::vector<std::uint8_t>> m_owner;
    std::size_t m_before;
    std::size_t m_length;
    Tolk::PlaneDesc m_plane;
};

}  // namespace Fuzz
