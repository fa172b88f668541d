#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "PlaneFixtures.h"

namespace Tolk {
namespace {

using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::ValueAt;

struct WriteCase {
    const char* label;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t rowPitch;
    std::size_t bytes;
    std::int64_t x;
    std::int64_t y;
    bool stored;
    std::size_t storedAt;  // byte offset of the pixel when stored
};

class OutputWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(OutputWriteTest, StoresInsideThePlaneAndRefusesTheRest) {
    const WriteCase& c = GetParam();
    GuardedBytes buffer(c.bytes);
    const PlaneDesc plane = MakePlane(buffer.Range(), c.width, c.height, c.rowPitch);
    const OutputPixelStreamPtr stream = PixelFormat::R8G8B8A8_UNORM->CreatePlaneOutputStream(plane);
    EXPECT_EQ(stream->Write(ValueAt(c.x, c.y, 11, 22, 33, 44)), c.stored);
    for (std::size_t i = 0; i < c.bytes; ++i) {
        const bool inPixel = c.stored && i >= c.storedAt && i < c.storedAt + 4;
        const std::uint8_t expected = inPixel ? static_cast<std::uint8_t>(11 * (i - c.storedAt + 1)) : 0;
        EXPECT_EQ(buffer.Bytes()[i], expected) << "byte " << i;
    }
    EXPECT_TRUE(buffer.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OutputWriteTest,
    ::testing::Values(WriteCase{"derivedPitch", 3, 2, 0, 24, 2, 1, true, 20},
                      WriteCase{"explicitPitch", 3, 2, 16, 32, 1, 1, true, 20},
                      WriteCase{"lastPixelExactRange", 3, 2, 0, 24, 2, 1, true, 20},
                      WriteCase{"lastPixelRangeOneShort", 3, 2, 0, 23, 2, 1, false, 0},
                      WriteCase{"rightOfThePlane", 3, 2, 0, 24, 3, 0, false, 0},
                      WriteCase{"leftOfThePlane", 3, 2, 0, 24, -1, 0, false, 0},
                      WriteCase{"belowThePlane", 3, 2, 0, 24, 0, 2, false, 0},
                      WriteCase{"abovethePlane", 3, 2, 0, 24, 0, -1, false, 0},
                      WriteCase{"emptyRange", 3, 2, 0, 0, 0, 0, false, 0}),
    [](const auto& info) { return info.param.label; });

TEST(OutputStreamTest, ReportsItsFormatAndSize) {
    const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(8), 2, 1, 0);
    const OutputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneOutputStream(plane);
    EXPECT_EQ(stream->GetFormat(), PixelFormat::R32_UINT->GetInternal());
    EXPECT_EQ(stream->GetDimensions().width, 2u);
    EXPECT_EQ(stream->GetDimensions().height, 1u);
}

TEST(OutputStreamTest, ValueOfAnotherFormatIsStoredAsThisFormat) {
    GuardedBytes buffer(4);
    const PlaneDesc plane = MakePlane(buffer.Range(), 1, 1, 0);
    PixelValue value = ValueAt(0, 0, 1, 2, 3, 4);
    value.format = PixelFormat::R32G32B32A32_FLOAT->GetInternal();
    ASSERT_TRUE(PixelFormat::B8G8R8A8_UNORM->CreatePlaneOutputStream(plane)->Write(value));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + 4), (std::vector<std::uint8_t>{3, 2, 1, 4}));
}

TEST(OutputStreamTest, ReadValueCopiesToAnotherFormatAtTheSamePosition) {
    const PlaneDesc source = MakePlane(Testing::ExactBytes({1, 2, 3, 4, 5, 6, 7, 8}), 2, 1, 0);
    std::vector<float> target(8, -1.0f);
    const PlaneDesc destination =
        MakePlane(SharedByteRange::View(target.data(), target.size() * sizeof(float)), 2, 1, 0);
    const InputPixelStreamPtr in = PixelFormat::R8G8B8A8_UNORM->CreatePlaneInputStream(source);
    const OutputPixelStreamPtr out = PixelFormat::R32G32B32A32_FLOAT->CreatePlaneOutputStream(destination);
    while (!in->IsAtEnd()) ASSERT_TRUE(out->Write(*in->Read()));
    EXPECT_EQ(target, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(OutputStreamTest, WholeImageStreamWritesPlaneZero) {
    GuardedBytes buffer(2);
    const Image image(*PixelFormat::R16_UINT, buffer.Range(), Dimensions{1, 1}, 0, false);
    const OutputPixelStreamPtr stream = PixelFormat::R16_UINT->CreateOutputStream(image);
    ASSERT_TRUE(stream->Write(ValueAt(0, 0, 0x1234)));
    EXPECT_EQ(buffer.Bytes()[0], 0x34);
    EXPECT_EQ(buffer.Bytes()[1], 0x12);
    EXPECT_TRUE(buffer.GuardsIntact());
}

// A pixel-pair style stream: its Pack replaces the struct's own and reads the
// parity of the value's x.
class ParityOutputStream : public SimplePixelFormatBase<R8UintPixel>::OutputPixelStream {
public:
    using OutputPixelStream::OutputPixelStream;
    void Pack(std::uint8_t* bytes, const PixelValue& value) const override {
        bytes[0] = static_cast<std::uint8_t>(value.x & 1 ? 0xBB : 0xAA);
    }
};

TEST(OutputStreamTest, DerivedStreamsReplacePack) {
    GuardedBytes buffer(3);
    ParityOutputStream stream(PixelFormat::R8_UINT->GetInternal(), MakePlane(buffer.Range(), 3, 1, 0));
    for (std::int64_t x = 0; x < 3; ++x) ASSERT_TRUE(stream.Write(ValueAt(x, 0, 1)));
    EXPECT_FALSE(stream.Write(ValueAt(3, 0, 1)));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + 3), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xAA}));
    EXPECT_TRUE(buffer.GuardsIntact());
}

}  // namespace
}  // namespace Tolk
