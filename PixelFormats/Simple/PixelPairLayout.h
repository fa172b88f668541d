#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Simple/FieldKinds.h"

// The packed 4:2:2 layouts: two neighbouring pixels share one 4-byte group.
// Each pixel's 2-byte element holds its own green byte and one shared byte:
// red in the element of the even pixel, blue in that of the odd pixel.
// SharedByte and GreenByte are the bytes' places within an element.
namespace Tolk {

template <unsigned SharedByte, unsigned GreenByte>
struct PixelPairLayout {
    static_assert(SharedByte + GreenByte == 1);
    static constexpr std::size_t kBytes = 2;
    // Elements read alike lie a whole number of pairs apart.
    static constexpr std::size_t kPeriodBytes = 4;
    static constexpr std::uint64_t kChannelMask = 0xE;
    static constexpr std::uint64_t kFloatChannelMask = 0;
    static constexpr std::array<std::uint64_t, kChannelCount> kChannels = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    static constexpr std::array<double, kChannelCount> kMinValues = {};
    static constexpr std::array<double, kChannelCount> kMaxValues = {0, 255.0, 255.0, 255.0, 0, 0, 0, 0, 0};
    static constexpr std::array<std::uint8_t, kBytes> kPackedBits = {0xFF, 0xFF};

    // An element read alone, without its pair: the shared byte gives red and blue alike.
    static void Unpack(PixelValue& value, const std::uint8_t* element) noexcept {
        value.values[1] = value.values[3] = element[SharedByte];
        value.values[2] = element[GreenByte];
    }
    // An element written alone: the shared byte takes blue, red is not stored.
    static void Pack(std::uint8_t* element, const PixelValue& value) noexcept {
        element[SharedByte] = ByteOf(value.values[3]);
        element[GreenByte] = ByteOf(value.values[2]);
    }

    // A pixel with its partner's element (null when the pair is cut): a
    // missing shared byte reads 0.
    static void UnpackPair(PixelValue& value, const std::uint8_t* own, const std::uint8_t* partner, bool odd) noexcept {
        const double shared = partner != nullptr ? partner[SharedByte] : 0.0;
        value.values[1] = odd ? shared : own[SharedByte];
        value.values[2] = own[GreenByte];
        value.values[3] = odd ? own[SharedByte] : shared;
    }
    // Stores the pixel's green and the pair's red and blue.
    static void PackPair(std::uint8_t* own, std::uint8_t* partner, const PixelValue& value, bool odd) noexcept {
        std::uint8_t* const even = odd ? partner : own;
        std::uint8_t* const oddElement = odd ? own : partner;
        even[SharedByte] = ByteOf(value.values[1]);
        own[GreenByte] = ByteOf(value.values[2]);
        oddElement[SharedByte] = ByteOf(value.values[3]);
    }

    // Each element measures its own bytes: green, and red at even x or blue
    // at odd x. A blue that no scanned element holds reads 0, as the streams
    // read a missing shared byte.
    class Extremes {
    public:
        explicit Extremes(const std::uint8_t* seed) noexcept
            : m_min{seed[SharedByte], seed[GreenByte], 0}, m_max{m_min} {}

        void Visit(const std::uint8_t* first, std::uint64_t count, std::uint64_t firstX) noexcept {
            for (std::uint64_t i = 0; i < count; ++i, first += kBytes) {
                Update(1, first[GreenByte]);
                const bool odd = ((firstX + i) & 1) != 0;
                if (odd && !m_hasBlue) {
                    m_hasBlue = true;
                    m_min[2] = m_max[2] = first[SharedByte];
                }
                Update(odd ? 2 : 0, first[SharedByte]);
            }
        }

        void StoreInto(ChannelStats& stats) const noexcept {
            for (std::size_t c = 0; c < 3; ++c) {
                stats.min[c + 1] = m_min[c];
                stats.max[c + 1] = m_max[c];
            }
        }

    private:
        void Update(std::size_t channel, std::uint8_t value) noexcept {
            if (value < m_min[channel]) m_min[channel] = value;
            if (m_max[channel] < value) m_max[channel] = value;
        }

        std::array<std::uint8_t, 3> m_min;  // red, green, blue
        std::array<std::uint8_t, 3> m_max;
        bool m_hasBlue = false;
    };

private:
    static std::uint8_t ByteOf(double value) noexcept {
        return static_cast<std::uint8_t>(TruncateForField<PackIntermediate::Int32>(value));
    }
};

}  // namespace Tolk
