#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "PixelFormats/Simple/FieldLayout.h"

namespace Tolk {
namespace {

TEST(BitFieldTest, LoadsAndStoresFieldsAcrossByteBoundaries) {
    // 5 bytes: a 12-bit field at bit 24 spans bytes 3 and 4; a 6-bit one at bit 5 spans bytes 0 and 1.
    std::array<std::uint8_t, 5> pixel = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BitField<24, 12>::Store(pixel.data(), 0xABC);
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 5>{0xFF, 0xFF, 0xFF, 0xBC, 0xFA}));
    EXPECT_EQ((BitField<24, 12>::Load(pixel.data())), 0xABCu);
    BitField<5, 6>::Store(pixel.data(), 0);
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 5>{0x1F, 0xF8, 0xFF, 0xBC, 0xFA}));
    EXPECT_EQ((BitField<5, 6>::Load(pixel.data())), 0u);
    EXPECT_EQ((BitField<0, 5>::Load(pixel.data())), 0x1Fu);
    // Bits above the field's width are not stored.
    BitField<0, 5>::Store(pixel.data(), 0xE2);
    EXPECT_EQ(pixel[0], 0x02);
    EXPECT_EQ((BitField<0, 64>::kMask), ~std::uint64_t{0});
}

// A packed 5-6-5 layout, blue first, to exercise the generic routines on
// fields that share bytes and are listed out of channel order.
using Packed565 = FieldLayout<2, UintField<ChannelId::Blue, 0, 5>, UintField<ChannelId::Green, 5, 6>,
                              UintField<ChannelId::Red, 11, 5>>;

TEST(FieldLayoutTest, DescribesChannelsInIdOrder) {
    EXPECT_EQ(Packed565::kChannelMask, 0xEu);
    EXPECT_EQ(Packed565::kFloatChannelMask, 0u);
    EXPECT_EQ(Packed565::kChannels, (std::array<std::uint64_t, kChannelCount>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Packed565::kMaxValues[1], 31.0);
    EXPECT_EQ(Packed565::kMaxValues[2], 63.0);
    EXPECT_EQ(Packed565::kMaxValues[4], 0.0);
}

TEST(FieldLayoutTest, PacksAndUnpacksSharedBytes) {
    std::array<std::uint8_t, 2> pixel = {0, 0};
    PixelValue value;
    value.values[1] = 31;   // red, bits 11-15
    value.values[2] = 65;   // green keeps 65 mod 64 = 1
    value.values[3] = -1;   // blue keeps the low 5 bits of -1
    value.values[4] = 200;  // not a channel of the layout
    Packed565::Pack(pixel.data(), value);
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 2>{0x3F, 0xF8}));
    PixelValue read;
    read.values[4] = 7;
    Packed565::Unpack(read, pixel.data());
    EXPECT_EQ(read.values[1], 31.0);
    EXPECT_EQ(read.values[2], 1.0);
    EXPECT_EQ(read.values[3], 31.0);
    EXPECT_EQ(read.values[4], 7.0);
}

TEST(FieldLayoutTest, ExtremesTrackEachFieldOnItsOwn) {
    const std::vector<std::array<std::uint8_t, 2>> pixels = {{0x21, 0x08}, {0x1F, 0x00}, {0xE0, 0xFF}};
    Packed565::Extremes extremes(pixels[0].data());
    for (const auto& pixel : pixels) extremes.Visit(pixel.data(), 1, 0);
    ChannelStats stats;
    stats.min[4] = stats.max[4] = 5;
    extremes.StoreInto(stats);
    EXPECT_EQ(stats.min[3], 0.0);
    EXPECT_EQ(stats.max[3], 31.0);
    EXPECT_EQ(stats.min[2], 0.0);
    EXPECT_EQ(stats.max[2], 63.0);
    EXPECT_EQ(stats.min[1], 0.0);
    EXPECT_EQ(stats.max[1], 31.0);
    EXPECT_EQ(stats.min[4], 5.0);
}

}  // namespace
}  // namespace Tolk
