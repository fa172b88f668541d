/*
 * Writes pixel values through output streams into small byte ranges and checks which bytes change
 * and which writes are refused. A value carries its own x and y, so the stream picks the target
 * from the value rather than from call order. A table of single writes pins down the edges of a
 * plane, then long pseudo-random walks compare every byte against an independently computed model.
 * The remaining tests cover reported properties, channel order, copying from an input stream,
 * whole-image streams and an overridden Pack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

namespace Tolk {
namespace {

using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::ValueAt;

struct WriteCase {
    // Used as the suffix of the generated test name, so it must be unique in the table and made of
    // characters gtest accepts in names.
    const char* label;
    std::uint64_t width;
    std::uint64_t height;
    // 0 asks for the derived pitch, which is width times 4 for the format under test.
    std::uint64_t rowPitch;
    // Size of the range behind the plane, set independently of the extents so that a plane can
    // reach past its memory.
    std::size_t bytes;
    // Signed, so that positions left of and above the plane can be expressed.
    std::int64_t x;
    std::int64_t y;
    bool stored;
    std::size_t storedAt;  // byte offset of the pixel when stored
};

class OutputWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Scans the whole range after one write, so a refused write that changed any byte fails as well as
// a store at the wrong offset. Untouched bytes are expected to be 0, which relies on the buffer
// starting out zeroed.
TEST_P(OutputWriteTest, StoresInsideThePlaneAndRefusesTheRest) {
    const WriteCase& c = GetParam();
    GuardedBytes buffer(c.bytes);
    const PlaneDesc plane = MakePlane(buffer.Range(), c.width, c.height, c.rowPitch);
    const OutputPixelStreamPtr stream = PixelFormat::R8G8B8A8_UNORM->CreatePlaneOutputStream(plane);
    EXPECT_EQ(stream->Write(ValueAt(c.x, c.y, 11, 22, 33, 44)), c.stored);
    for (std::size_t i = 0; i < c.bytes; ++i) {
        const bool inPixel = c.stored && i >= c.storedAt && i < c.storedAt + 4;
        // The channels 11, 22, 33, 44 are multiples of 11, so the byte at distance n from storedAt
        // must hold 11 * (n + 1); a swapped channel shows up.
        const std::uint8_t expected = inPixel ? static_cast<std::uint8_t>(11 * (i - c.storedAt + 1)) : 0;
        EXPECT_EQ(buffer.Bytes()[i], expected) << "byte " << i;
    }
    EXPECT_TRUE(buffer.GuardsIntact());
}

// Offsets are y * pitch + x * 4. With the derived pitch, (2, 1) gives 12 + 8 = 20 and ends at 24,
// so 24 bytes suffice and 23 do not. With pitch 16, (1, 1) also gives 16 + 4 = 20.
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

// Where a write of (x, y) lands by the plane's rules, worked out without
// the stream's shortcuts: nowhere unless it is inside the plane and its
// bytes end inside the range, an offset beyond 64 bits being past the end.
std::optional<std::uint64_t> ModelTarget(std::uint64_t width, std::uint64_t height, std::uint64_t pitch,
                                         std::uint64_t bytes, std::uint64_t size, std::int64_t x, std::int64_t y) {
    const auto inside = [](std::int64_t at, std::uint64_t extent) {
        // An extent above the signed 64-bit maximum turns negative in the cast and counts as
        // empty. The sign of at is tested first because a negative value would become huge when
        // made unsigned.
        return at >= 0 && static_cast<std::int64_t>(extent) > 0 && static_cast<std::uint64_t>(at) < extent;
    };
    if (!inside(x, width) || !inside(y, height)) return std::nullopt;
    // 128 bits keep the sum exact. With a pitch of 2^62, row 4 starts at 2^64, which would wrap to
    // 0 in 64 bits and look like a valid offset.
    const unsigned __int128 offset = static_cast<unsigned __int128>(y) * pitch + static_cast<unsigned __int128>(x) * size;
    if (offset + size > bytes) return std::nullopt;
    return static_cast<std::uint64_t>(offset);
}

// Long runs of writes along rows, with jumps anywhere (row ends, outside the
// plane, far away) over pitches with gaps, overlaps and overflowing rows and
// ranges that end inside a row: every write stores where the model says, or
// is refused and stores nothing.
TEST(OutputStreamTest, WalksOfWritesFollowThePlaneModel) {
    // The fixed seed makes a failing walk repeatable with the same standard library.
    std::mt19937 random(16);
    constexpr std::uint64_t kHugePitch = std::uint64_t{1} << 62;
    for (const char* name : {"R8G8B8A8UintPixel", "R8G8B8UintPixel"}) {
        const Testing::StructSpec& spec = Testing::SpecOf(name);
        const std::uint64_t size = spec.bytes;
        for (const std::uint64_t width : {0u, 1u, 2u, 5u}) {
            for (const std::uint64_t height : {0u, 1u, 3u, 6u}) {
                // In order: derived pitch, rows with a 5-byte gap, rows that overlap for all but
                // the narrowest planes, and rows whose offsets overflow 64 bits from row 4 on.
                for (const std::uint64_t givenPitch : {std::uint64_t{0}, size * width + 5, std::uint64_t{2}, kHugePitch}) {
                    const std::uint64_t pitch = givenPitch != 0 ? givenPitch : size * width;
                    for (const std::int64_t extra : {0, -1, -4, 7}) {
                        // Capping the pitch at 64 and the total at 192 keeps the huge pitch from
                        // asking for a huge buffer. The extra then ends the range short of, at or
                        // past that size, and an empty plane with a negative extra is clamped to 0
                        // bytes.
                        const auto covered = static_cast<std::int64_t>(std::min<std::uint64_t>(height * std::min(pitch, std::uint64_t{64}), 192));
                        const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, covered + extra));
                        GuardedBytes buffer(bytes);
                        std::vector<std::uint8_t> model(bytes, 0);
                        const OutputPixelStreamPtr stream =
                            spec.format->CreatePlaneOutputStream(MakePlane(buffer.Range(), width, height, givenPitch));
                        // One draw in eight gives the largest int64 and one gives the smallest or
                        // its neighbour; the rest fall from -2 to extent + 1, just around the
                        // plane.
                        const auto coordinate = [&random](std::uint64_t extent) -> std::int64_t {
                            switch (random() % 8) {
                            case 0: return std::numeric_limits<std::int64_t>::max();
                            case 1: return std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(random() % 2);
                            default: return std::uniform_int_distribution<std::int64_t>(-2, static_cast<std::int64_t>(extent) + 1)(random);
                            }
                        };
                        std::int64_t x = 0;
                        std::int64_t y = 0;
                        for (int step = 0; step < 200; ++step) {
                            SCOPED_TRACE(::testing::Message() << name << " " << width << "x" << height << " pitch " << givenPitch
                                                              << " bytes " << bytes << " step " << step << " at " << x << "," << y);
                            // Runs from 1 to 200, so it fits a byte, is never 0 and differs at
                            // each step, which keeps a stale pixel from passing for a new one.
                            const auto red = static_cast<std::uint8_t>(step + 1);
                            const std::optional<std::uint64_t> target = ModelTarget(width, height, pitch, bytes, size, x, y);
                            ASSERT_EQ(stream->Write(ValueAt(x, y, red, red ^ 0x55, red ^ 0xAA, red ^ 0xFF)), target.has_value());
                            if (target) {
                                const std::uint8_t pixel[4] = {red, static_cast<std::uint8_t>(red ^ 0x55), static_cast<std::uint8_t>(red ^ 0xAA),
                                                               static_cast<std::uint8_t>(red ^ 0xFF)};
                                // Copies only the struct's size, so the 3-byte format drops alpha.
                                // Overlapping rows overwrite each other in the same order as in
                                // the buffer.
                                std::memcpy(model.data() + *target, pixel, size);
                            }
                            ASSERT_TRUE(std::equal(model.begin(), model.end(), buffer.Bytes()));
                            if (random() % 4 != 0) {
                                // On along the row, or to the start of the next one.
                                if (x >= 0 && x < static_cast<std::int64_t>(width) - 1) {
                                    ++x;
                                } else {
                                    x = 0;
                                    // Guards against signed overflow, since a jump may have left y
                                    // at the int64 maximum.
                                    y = y < std::numeric_limits<std::int64_t>::max() ? y + 1 : 0;
                                }
                            } else {
                                x = coordinate(width);
                                y = coordinate(height);
                            }
                        }
                        ASSERT_TRUE(buffer.GuardsIntact());
                    }
                }
            }
        }
    }
}

TEST(OutputStreamTest, ReportsItsFormatAndSize) {
    const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(8), 2, 1, 0);
    const OutputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneOutputStream(plane);
    EXPECT_EQ(stream->GetFormat(), PixelFormat::R32_UINT->GetInternal());
    EXPECT_EQ(stream->GetDimensions().width, 2u);
    EXPECT_EQ(stream->GetDimensions().height, 1u);
}

// The destination decides the layout: red 1, green 2, blue 3 are stored blue first as 3, 2, 1, and
// the value's own format label has no effect.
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
    // Prefilled with -1, which the source does not contain, so a float left unwritten is noticed.
    // The numbers arrive unscaled: byte 1 becomes 1.0, not 1/255.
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
    // The low byte of 0x1234 comes first.
    EXPECT_EQ(buffer.Bytes()[0], 0x34);
    EXPECT_EQ(buffer.Bytes()[1], 0x12);
    EXPECT_TRUE(buffer.GuardsIntact());
}

// A pixel-pair style stream: its Pack replaces the struct's own and reads the
// parity of the value's x.
class ParityOutputStream : public SimplePixelFormatBase<R8UintPixel>::OutputPixelStream {
public:
    using OutputPixelStream::OutputPixelStream;
    // Ignores the channel values, so the stored byte depends on position alone.
    void Pack(std::uint8_t* bytes, const PixelValue& value) const override {
        bytes[0] = static_cast<std::uint8_t>(value.x & 1 ? 0xBB : 0xAA);
    }
};

// Every value has red 1, so 0xAA and 0xBB can only come from the override. The refusal at x = 3
// shows that Write still checks bounds when Pack is replaced.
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
