/*
 * Pins how input streams walk a plane and what a read returns. Most planes hold offset-marked
 * bytes, so a value read through R32_UINT tells which byte it came from. A table of short walks
 * and a small reference model, driven at random beside the real stream, fix the rules for row
 * ends, Seek, Rewind and ranges that stop early. Further tests cover the reused record, the
 * lifetime of the bytes and a derived stream. The last part feeds the processor-specific stream
 * forms the same walks as the portable one and compares their bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <typeinfo>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/ProcessorFeatures.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

namespace Tolk {
namespace {

using Testing::MakePlane;
using Testing::OffsetMarkedBytes;

// One Read as observed: position stamped, whether it carried stored bytes
// (then red is the byte offset it came from, through the offset markers).
struct Observed {
    std::int64_t x;
    std::int64_t y;
    bool stored;
    // Has a meaning only if stored is true; a read at the end has no source byte.
    std::uint32_t offset;
};

// The offset is left out of the comparison for reads at the end, so Zero can fill in 0 there
// without claiming a source.
bool operator==(const Observed& a, const Observed& b) {
    return a.x == b.x && a.y == b.y && a.stored == b.stored && (!a.stored || a.offset == b.offset);
}

std::ostream& operator<<(std::ostream& out, const Observed& o) {
    return out << "(" << o.x << "," << o.y << (o.stored ? " @" + std::to_string(o.offset) : std::string(" end")) << ")";
}

constexpr Observed Pixel(std::int64_t x, std::int64_t y, std::uint32_t offset) { return {x, y, true, offset}; }
constexpr Observed Zero(std::int64_t x, std::int64_t y) { return {x, y, false, 0}; }

// One walk: a plane, an optional Seek, the reads expected in order, and the state after the last
// of them. The range size is given apart from the geometry so that it can be shorter or longer
// than the plane, and seekTo is ignored unless seek is set.
struct CursorCase {
    const char* label;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t rowPitch;
    std::size_t bytes;
    bool seek;
    PixelPosition seekTo;
    std::vector<Observed> reads;
    bool endAfter;
    PixelPosition positionAfter;
};

class InputCursorTest : public ::testing::TestWithParam<CursorCase> {};

// Reads through R32_UINT over offset-marked bytes: every stored pixel reports
// the byte offset it was read from.
TEST_P(InputCursorTest, WalksThePlaneAsTheCursorRulesSay) {
    const CursorCase& c = GetParam();
    const PlaneDesc plane = MakePlane(OffsetMarkedBytes(c.bytes), c.width, c.height, c.rowPitch);
    const InputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneInputStream(plane);
    if (c.seek) stream->Seek(c.seekTo);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        // The stream is asked before the read because the record itself does not say whether it
        // came from bytes. A red of 0 is ambiguous: it is the marker of offset 0 and also what a
        // read at the end returns.
        const bool atEnd = stream->IsAtEnd();
        const PixelValue* value = stream->Read();
        const Observed seen{value->x, value->y, !atEnd, static_cast<std::uint32_t>(value->values[1])};
        EXPECT_EQ(seen, c.reads[i]) << "read " << i;
        if (atEnd) {
            for (double v : value->values) EXPECT_EQ(v, 0.0) << "read " << i;
        }
    }
    EXPECT_EQ(stream->IsAtEnd(), c.endAfter);
    EXPECT_EQ(stream->GetPosition().x, c.positionAfter.x);
    EXPECT_EQ(stream->GetPosition().y, c.positionAfter.y);
}

// Two rules stand behind most cases. First, the readable bytes are the smaller of the range and
// height times pitch: overlappingRows has 64 bytes, but 2 * 8 = 16 count, so (1, 1) at byte 12 is
// read and (2, 1) at byte 16 is not. Second, a Seek outside the plane stays without bytes until
// the row changes: from (-1, 0) the reads of columns 0 to 3 still give zeros, and pixels return at
// (0, 1).
INSTANTIATE_TEST_SUITE_P(
    Cursor, InputCursorTest,
    ::testing::Values(
        CursorCase{"pitch12", 2, 2, 12, 24, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(0, 1, 12), Pixel(1, 1, 16)}, true, {0, 2}},
        CursorCase{"derivedPitchThenPastTheEnd", 3, 2, 0, 24, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(2, 0, 8), Pixel(0, 1, 12), Pixel(1, 1, 16), Pixel(2, 1, 20),
                    Zero(0, 2), Zero(1, 2), Zero(2, 2), Zero(0, 3)},
                   true, {1, 3}},
        CursorCase{"pitchTailNotRead", 3, 2, 16, 28, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(2, 0, 8), Pixel(0, 1, 16), Pixel(1, 1, 20), Pixel(2, 1, 24)},
                   true, {0, 2}},
        CursorCase{"shortRange", 3, 2, 12, 20, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(2, 0, 8), Pixel(0, 1, 12), Pixel(1, 1, 16), Zero(2, 1)},
                   true, {0, 2}},
        CursorCase{"endAtThreeFive", 4, 5, 0, 80, true, {3, 5}, {Zero(3, 5)}, true, {0, 6}},
        CursorCase{"seekLeftOfTheRow", 4, 2, 0, 32, true, {-1, 0},
                   {Zero(-1, 0), Zero(0, 0), Zero(1, 0), Zero(2, 0), Zero(3, 0), Pixel(0, 1, 16)}, false, {1, 1}},
        CursorCase{"seekRightOfTheRow", 3, 2, 0, 24, true, {3, 0}, {Zero(3, 0), Pixel(0, 1, 12)}, false, {1, 1}},
        CursorCase{"seekBelow", 3, 2, 0, 24, true, {0, 2}, {Zero(0, 2)}, true, {1, 2}},
        CursorCase{"seekAboveComesBackAtRowZero", 2, 2, 0, 16, true, {1, -1}, {Zero(1, -1), Pixel(0, 0, 0)}, false,
                   {1, 0}},
        CursorCase{"seekInside", 3, 2, 0, 24, true, {1, 1}, {Pixel(1, 1, 16), Pixel(2, 1, 20)}, true, {0, 2}},
        CursorCase{"seekInsideButShortRange", 3, 2, 0, 16, true, {2, 1}, {Zero(2, 1)}, true, {0, 2}},
        CursorCase{"widthZero", 0, 3, 0, 16, false, {}, {Zero(0, 0), Zero(0, 1), Zero(0, 2)}, true, {0, 3}},
        CursorCase{"heightZero", 2, 0, 0, 16, false, {}, {Zero(0, 0), Zero(1, 0)}, true, {0, 1}},
        CursorCase{"clippedToHeightTimesPitch", 4, 2, 0, 100, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(2, 0, 8), Pixel(3, 0, 12), Pixel(0, 1, 16), Pixel(1, 1, 20),
                    Pixel(2, 1, 24), Pixel(3, 1, 28), Zero(0, 2)},
                   true, {1, 2}},
        CursorCase{"lastRowWithoutPitchTail", 4, 2, 20, 36, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(2, 0, 8), Pixel(3, 0, 12), Pixel(0, 1, 20), Pixel(1, 1, 24),
                    Pixel(2, 1, 28), Pixel(3, 1, 32)},
                   true, {0, 2}},
        CursorCase{"overlappingRows", 4, 2, 8, 64, false, {},
                   {Pixel(0, 0, 0), Pixel(1, 0, 4), Pixel(2, 0, 8), Pixel(3, 0, 12), Pixel(0, 1, 8), Pixel(1, 1, 12),
                    Zero(2, 1), Zero(3, 1)},
                   true, {0, 2}},
        CursorCase{"lessThanOnePixel", 1, 1, 0, 3, false, {}, {Zero(0, 0)}, true, {0, 1}}),
    [](const auto& info) { return info.param.label; });

// The cursor rules as a plain model over R32_UINT: the walk reads a pixel's
// bytes while it stays on them; a Seek outside the plane leaves them until
// the walk changes row.
class CursorModel {
public:
    // The byte limit is the smaller of the range and height times pitch. A range of 100 bytes
    // under 2 rows of pitch 16 therefore counts as 32, and a height of 0 leaves nothing to read.
    CursorModel(std::uint64_t width, std::uint64_t height, std::uint64_t pitch, std::uint64_t bytes)
        : m_width(static_cast<std::int64_t>(width)), m_height(static_cast<std::int64_t>(height)), m_pitch(pitch),
          m_bytes(std::min(bytes, height * pitch)) {}

    // The flag is tested first: after a Seek to a negative position the casts below it would give
    // huge numbers. The + 4 asks for the whole pixel, so one that starts inside the bytes and ends
    // beyond them is not stored.
    bool Stored() const {
        return m_onBytes && static_cast<std::uint64_t>(m_y) * m_pitch + static_cast<std::uint64_t>(m_x) * 4 + 4 <= m_bytes;
    }
    // Has a meaning only while Stored is true, since a negative position would wrap here.
    std::uint64_t Offset() const { return static_cast<std::uint64_t>(m_y) * m_pitch + static_cast<std::uint64_t>(m_x) * 4; }
    PixelPosition Position() const { return {m_x, m_y}; }

    void Seek(PixelPosition p) {
        m_x = p.x;
        m_y = p.y;
        // This is where a column outside the row takes the cursor off the bytes; Advance looks at
        // the row alone.
        m_onBytes = p.x >= 0 && p.x < m_width && p.y >= 0 && p.y < m_height;
    }
    void Rewind() {
        m_x = m_y = 0;
        // Set without a look at width or height, as in a fresh cursor. The byte limit in Stored
        // still applies, so a plane without bytes is at its end at once.
        m_onBytes = true;
    }
    void Advance() {
        // Within a row the flag stays as it is. That keeps a walk from column -1 without bytes
        // even when it reaches column 0.
        if (m_x + 1 < m_width) {
            ++m_x;
            return;
        }
        m_x = 0;
        ++m_y;
        // A row change decides anew from the row number alone, so a cursor sent outside the plane
        // comes back here. From (1, -1) on a plane of width 2 the next position is (0, 0), which
        // is on the bytes again.
        m_onBytes = m_y >= 0 && m_y < m_height;
    }

private:
    std::int64_t m_width;
    std::int64_t m_height;
    std::uint64_t m_pitch;
    // Already limited to height times pitch, so Stored needs no separate test against the plane's
    // end.
    std::uint64_t m_bytes;
    std::int64_t m_x = 0;
    std::int64_t m_y = 0;
    bool m_onBytes = true;
};

// Long walks of reads with Seeks and Rewinds anywhere (row ends, outside,
// mid-row) over pitches with gaps and overlaps and ranges that end inside a
// row: every read, position and end test is the model's.
TEST(InputStreamTest, WalksWithSeeksAndRewindsFollowTheCursorModel) {
    // The fixed seed gives the generator the same sequence in each run, so a failing step can be
    // reached again.
    std::mt19937 random(16);
    for (const std::uint64_t width : {0u, 1u, 2u, 5u}) {
        for (const std::uint64_t height : {0u, 1u, 3u}) {
            // In turn: a pitch left for the stream to derive, the same pitch given outright, rows
            // with 8 bytes of gap, and a pitch of 8, which makes the 20-byte rows of width 5
            // overlap.
            for (const std::uint64_t givenPitch : {std::uint64_t{0}, 4 * width, 4 * width + 8, std::uint64_t{8}}) {
                const std::uint64_t pitch = givenPitch != 0 ? givenPitch : 4 * width;
                // Without gaps, one byte less costs the last pixel and five bytes less cost the
                // last two. Eight bytes more must go unread, because the plane ends before them.
                for (const std::int64_t extra : {0, -1, -5, 8}) {
                    const std::int64_t covered = static_cast<std::int64_t>(height * pitch);
                    // A plane with no rows or a pitch of 0 covers 0 bytes, and a negative extra
                    // would turn into a huge unsigned size without the limit at 0.
                    const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, covered + extra));
                    const PlaneDesc plane = MakePlane(OffsetMarkedBytes(bytes), width, height, givenPitch);
                    const InputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneInputStream(plane);
                    CursorModel model(width, height, pitch, bytes);
                    const auto coordinate = [&random](std::uint64_t size) {
                        // From -2 to size + 1: the coordinates inside the plane and two more on
                        // either side.
                        return std::uniform_int_distribution<std::int64_t>(-2, static_cast<std::int64_t>(size) + 1)(random);
                    };
                    for (int step = 0; step < 200; ++step) {
                        SCOPED_TRACE(::testing::Message() << width << "x" << height << " pitch " << givenPitch << " bytes "
                                                          << bytes << " step " << step);
                        // Of 16 outcomes one rewinds, three seek and twelve read, so the walk
                        // usually crosses some row ends between two jumps.
                        const unsigned operation = random() % 16;
                        if (operation == 0) {
                            stream->Rewind();
                            model.Rewind();
                        } else if (operation < 4) {
                            const PixelPosition to{coordinate(width), coordinate(height)};
                            stream->Seek(to);
                            model.Seek(to);
                        } else {
                            const PixelValue* value = stream->Read();
                            ASSERT_EQ(value->x, model.Position().x);
                            ASSERT_EQ(value->y, model.Position().y);
                            // At the end the expected red is 0, and Offset is not consulted there
                            // because the position may be negative.
                            ASSERT_EQ(value->values[1], model.Stored() ? static_cast<double>(model.Offset()) : 0.0);
                            model.Advance();
                        }
                        // Compared after Seek and Rewind as well as after Read, so a wrong end
                        // flag is caught before the next read acts on it.
                        ASSERT_EQ(stream->IsAtEnd(), !model.Stored());
                        ASSERT_EQ(stream->GetPosition().x, model.Position().x);
                        ASSERT_EQ(stream->GetPosition().y, model.Position().y);
                    }
                }
            }
        }
    }
}

TEST(InputStreamTest, RewindLeavesTheEnd) {
    const PlaneDesc plane = MakePlane(OffsetMarkedBytes(16), 2, 2, 0);
    const InputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneInputStream(plane);
    for (int i = 0; i < 4; ++i) stream->Read();
    ASSERT_TRUE(stream->IsAtEnd());
    stream->Rewind();
    // This has to be checked before the value below: red 0 is right for offset 0, but a stream
    // still at its end would return 0 too.
    EXPECT_FALSE(stream->IsAtEnd());
    EXPECT_EQ(stream->GetPosition().x, 0);
    EXPECT_EQ(stream->GetPosition().y, 0);
    const PixelValue* value = stream->Read();
    EXPECT_EQ(value->x, 0);
    EXPECT_EQ(value->y, 0);
    EXPECT_EQ(value->values[1], 0.0);
}

TEST(InputStreamTest, RewindKeepsTheLastValue) {
    const PlaneDesc plane = MakePlane(OffsetMarkedBytes(16), 2, 2, 0);
    const InputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneInputStream(plane);
    stream->Read();
    const PixelValue* value = stream->Read();
    stream->Rewind();
    // The pointer leads into the stream's own record. Rewind moves the cursor but must not clear
    // or restamp that record, so it still shows pixel (1, 0) from byte 4.
    EXPECT_EQ(value->values[1], 4.0);
    EXPECT_EQ(value->x, 1);
}

TEST(InputStreamTest, FreshStreamReportsFormatSizeAndOrigin) {
    const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(24), 3, 2, 0);
    const InputPixelStreamPtr stream = PixelFormat::R8G8B8A8_UNORM->CreatePlaneInputStream(plane);
    EXPECT_EQ(stream->GetFormat(), PixelFormat::R8G8B8A8_UNORM->GetInternal());
    EXPECT_EQ(stream->GetDimensions().width, 3u);
    EXPECT_EQ(stream->GetDimensions().height, 2u);
    EXPECT_EQ(stream->GetPosition().x, 0);
    EXPECT_EQ(stream->GetPosition().y, 0);
    EXPECT_FALSE(stream->IsAtEnd());
}

TEST(InputStreamTest, ReadReusesOneRecordAndLeavesAbsentChannelsZero) {
    const std::vector<std::uint8_t> bytes = {7, 9};
    const PlaneDesc plane = MakePlane(Testing::ExactBytes(bytes), 2, 1, 0);
    const InputPixelStreamPtr stream = PixelFormat::R8_UINT->CreatePlaneInputStream(plane);
    const PixelValue* first = stream->Read();
    EXPECT_EQ(first->values[1], 7.0);
    const PixelValue* second = stream->Read();
    // Both reads return the same address, so the first value is gone after the second read. A
    // caller that needs an earlier pixel has to copy the record, as the comparison of stream forms
    // below does.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->values[1], 9.0);
    for (std::size_t id = 2; id < kChannelCount; ++id) EXPECT_EQ(second->values[id], 0.0);
    EXPECT_EQ(second->format, PixelFormat::R8_UINT->GetInternal());
}

TEST(InputStreamTest, ImageStreamReadsAsTheCalledFormat) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    // The image says R8 but the stream is made by B8G8R8A8, and the called format decides how
    // bytes are read. The pitch of 4 matters: reads stop at height times pitch, so the single row
    // has to be four bytes long to hold such a pixel.
    const Image image(*PixelFormat::R8_UINT, Testing::ExactBytes(bytes), Dimensions{1, 1}, 4, false);
    const InputPixelStreamPtr stream = PixelFormat::B8G8R8A8_UNORM->CreateInputStream(image);
    const PixelValue* value = stream->Read();
    EXPECT_EQ(stream->GetFormat(), PixelFormat::B8G8R8A8_UNORM->GetInternal());
    // Blue is stored first, so red is the third byte.
    EXPECT_EQ(value->values[1], 3.0);
    EXPECT_EQ(value->values[2], 2.0);
    EXPECT_EQ(value->values[3], 1.0);
    EXPECT_EQ(value->values[4], 4.0);
}

TEST(InputStreamTest, StreamKeepsItsBytesAliveAfterTheImage) {
    InputPixelStreamPtr stream;
    {
        const Image image(*PixelFormat::R8_UINT, Testing::ExactBytes({42}), Dimensions{1, 1}, 0, false);
        stream = PixelFormat::R8_UINT->CreateInputStream(image);
    }
    // The image is gone by now, so the stream itself must hold a reference to the bytes.
    EXPECT_EQ(stream->Read()->values[1], 42.0);
}

TEST(InputStreamTest, StreamsHoldOneOwnerReferenceWhileTheyLive) {
    const SharedByteRange bytes = SharedByteRange::Allocate(64);
    const long before = bytes.owner().use_count();
    // 2 x 2 of R32 covers 16 of the 64 bytes, so the input stream clips them.
    const PlaneDesc plane = MakePlane(bytes, 2, 2, 0);
    {
        const InputPixelStreamPtr clipped = PixelFormat::R32_UINT->CreatePlaneInputStream(plane);
        const InputPixelStreamPtr whole = PixelFormat::R8_UINT->CreatePlaneInputStream(MakePlane(bytes, 64, 1, 0));
        const OutputPixelStreamPtr out = PixelFormat::R32_UINT->CreatePlaneOutputStream(plane);
        // One more reference for the plane and one for each of the three streams. The clipped
        // stream works on a part of the range and still may not hold a second reference; the
        // temporary plane given to the R8 stream has already released its own.
        EXPECT_EQ(bytes.owner().use_count(), before + 1 + 3);
    }
    // The streams are destroyed and the plane remains, so exactly one reference more than at the
    // start is left.
    EXPECT_EQ(bytes.owner().use_count(), before + 1);
}

TEST(InputStreamTest, UndefinedStreamsStepOneByteWithoutChannels) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({5, 6, 7, 8}), 2, 2, 0);
    const InputPixelStreamPtr in = PixelFormat::UNDEFINED->CreatePlaneInputStream(plane);
    for (std::int64_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(in->IsAtEnd());
        const PixelValue* value = in->Read();
        // Pixels are one byte wide, so the four bytes fill the 2 x 2 plane, two to a row.
        EXPECT_EQ(value->x, i % 2);
        EXPECT_EQ(value->y, i / 2);
        for (double v : value->values) EXPECT_EQ(v, 0.0);
    }
    EXPECT_TRUE(in->IsAtEnd());

    const OutputPixelStreamPtr out = PixelFormat::UNDEFINED->CreatePlaneOutputStream(plane);
    // Write reports success because the position lies in the plane, but with no channels it has
    // nothing to store, so the byte stays 8 below. The next call is refused because column 2 lies
    // outside the width.
    EXPECT_TRUE(out->Write(Testing::ValueAt(1, 1, 200)));
    EXPECT_FALSE(out->Write(Testing::ValueAt(2, 1, 200)));
    EXPECT_EQ(plane.data.begin()[3], 8);
}

// A pixel-pair style stream: its Unpack replaces the struct's own and reads
// the parity of the pixel being read from the stream's position.
class ParityStream : public SimplePixelFormatBase<R8UintPixel>::InputPixelStream {
public:
    using InputPixelStream::InputPixelStream;
    // Relies on Read calling this before it moves the cursor. If the position advanced first, the
    // parity would be that of the next pixel.
    void Unpack(PixelValue& value, const std::uint8_t* bytes) const override {
        value.values[1] = bytes[0];
        value.values[2] = static_cast<double>(m_position.x & 1);
    }
};

TEST(InputStreamTest, DerivedStreamsReplaceUnpackAndSeeTheCurrentPosition) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({10, 11, 12, 13, 14, 15}), 3, 2, 0);
    // Built directly on the plane, because a format's own factory would return its own stream type
    // and not this one.
    ParityStream stream(PixelFormat::R8_UINT->GetInternal(), plane);
    for (std::int64_t i = 0; i < 6; ++i) {
        const PixelValue* value = stream.Read();
        EXPECT_EQ(value->values[1], 10.0 + static_cast<double>(i)) << i;
        // The column and not the running index decides: index 3 is column 0 of row 1, so its
        // parity is 0 although 3 is odd.
        EXPECT_EQ(value->values[2], static_cast<double>((i % 3) & 1)) << i;
    }
}

}  // namespace
}  // namespace Tolk

namespace Tolk {
namespace {

// Every form of a layout's stream that this processor runs, made directly:
// the portable one, the F16C one where the layout has it and the 256-bit one
// where it has that.
template <class P>
std::vector<InputPixelStreamPtr> StreamFormsOf(const IPixelFormatInternal& format, const PlaneDesc& plane) {
    using Base = SimplePixelFormatBase<P>;
    std::vector<InputPixelStreamPtr> forms;
    // The portable form must come first: the caller takes the front element as the reference for
    // the others.
    forms.push_back(std::make_unique<typename Base::LayoutInputPixelStream>(&format, plane));
    // The nested requires makes a layout without this member count as false instead of failing to
    // compile. The processor is asked at run time on top, because executing the instructions where
    // they are missing would stop the program.
    if constexpr (requires { requires P::Layout::kUnpacksWithF16C; })
        if (ProcessorHasF16C()) forms.push_back(std::make_unique<typename Base::F16CLayoutInputPixelStream>(&format, plane));
    // Independent of the test above, so a layout can contribute one, two or three forms, depending
    // also on the processor.
    if constexpr (requires { requires P::Layout::kUnpacksWide; })
        if (ProcessorHasAvx2AndF16C()) forms.push_back(std::make_unique<typename Base::WideLayoutInputPixelStream>(&format, plane));
    return forms;
}

void ExpectSameReads(const PixelValue& expected, const PixelValue& read) {
    // Bit patterns are compared because the random pixels contain NaNs, which are unequal to
    // themselves, and because a lost sign on zero would pass a comparison of doubles.
    for (std::size_t id = 0; id < kChannelCount; ++id)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read.values[id]), std::bit_cast<std::uint64_t>(expected.values[id])) << "channel " << id;
    ASSERT_EQ(read.x, expected.x);
    ASSERT_EQ(read.y, expected.y);
    ASSERT_EQ(read.format, expected.format);
}

// The format makes the 256-bit form exactly where the processor has AVX2
// and F16C and the layout converts in such vectors; every form reads the
// same bits, positions and ends as the portable one over the same walk of
// reads, Seeks and Rewinds, on geometries whose rows end early, have gaps or
// stop inside the bytes.
template <class P>
void ExpectEveryStreamFormReadsAsThePortable(const char* name, bool wide, const std::vector<std::uint8_t>& pixels) {
    SCOPED_TRACE(name);
    const PixelFormat& format = *Testing::SpecOf(name).format;
    // The reference form of the cast throws if the format lacks this interface, so no null check
    // is needed.
    const auto& internal = dynamic_cast<const IPixelFormatInternal&>(format);
    const InputPixelStreamPtr made = format.CreatePlaneInputStream(MakePlane(Testing::ExactBytes(pixels), 1, 1, 0));
    // Compares the exact dynamic type. With wide false the check works the other way round: the
    // format must not pick the 256-bit form even on a processor that could run it.
    EXPECT_EQ(typeid(*made) == typeid(typename SimplePixelFormatBase<P>::WideLayoutInputPixelStream), wide && ProcessorHasAvx2AndF16C());
    const std::uint64_t count = pixels.size() / sizeof(P);
    std::mt19937 random(16);
    struct Geometry {
        std::uint64_t width;
        std::uint64_t gap;  // between rows
        std::uint64_t cut;  // bytes short of the last row
    };
    // In turn: one pixel per row, so each step changes row; short rows with gaps; three long tight
    // rows with a cut end; and long rows with gaps. For 300 four-byte pixels the third has width
    // 100 and loses 5 of 1200 bytes, so pixels 298 and 299 can no longer be read whole.
    for (const Geometry& geometry : {Geometry{1, 0, 0}, Geometry{5, 3, sizeof(P) + 1}, Geometry{count / 3, 0, sizeof(P) + 1},
                                     Geometry{count / 3, 3, 0}}) {
        const auto [width, gap, cut] = geometry;
        const std::uint64_t pitch = width * sizeof(P) + gap;
        // The last row needs no gap after it, so one gap is added before dividing. At pitch 23
        // with a gap of 3, 43 bytes hold two rows: 46 / 23 = 2, where 43 / 23 would give 1.
        const std::uint64_t height = (pixels.size() + gap) / pitch;
        // Cut after the height is computed, so the plane still claims rows that its bytes do not
        // fill.
        const std::vector<std::uint8_t> bytes(pixels.begin(), pixels.end() - static_cast<std::ptrdiff_t>(cut));
        // Tight rows pass 0, which has the streams derive the pitch themselves.
        const PlaneDesc plane = MakePlane(Testing::ExactBytes(bytes), width, height, gap != 0 ? pitch : 0);
        std::vector<InputPixelStreamPtr> forms = StreamFormsOf<P>(internal, plane);
        const InputPixelStreamPtr& portable = forms.front();
        for (int step = 0; step < 2 * static_cast<int>(count); ++step) {
            SCOPED_TRACE(::testing::Message() << width << " wide, pitch " << pitch << ", cut " << cut << ", step " << step);
            // Jumps are rare here, 3 of 64 outcomes, so that long runs of plain reads occur
            // between them.
            const unsigned operation = random() % 64;
            if (operation == 0) {
                for (const InputPixelStreamPtr& stream : forms) stream->Rewind();
            } else if (operation < 3) {
                // Gives -1 to width, one column outside on either side. The cast comes before the
                // subtraction because the remainder is unsigned and 0 - 1 would wrap.
                const PixelPosition to{static_cast<std::int64_t>(random() % (width + 2)) - 1,
                                       static_cast<std::int64_t>(random() % (height + 2)) - 1};
                for (const InputPixelStreamPtr& stream : forms) stream->Seek(to);
            } else {
                const PixelValue expected = *portable->Read();
                // All forms take this step together with the portable one. If one of them skipped
                // a read, its position would differ in the loop below.
                for (std::size_t form = 1; form < forms.size(); ++form)
                    ASSERT_NO_FATAL_FAILURE(ExpectSameReads(expected, *forms[form]->Read())) << "form " << form;
            }
            for (const InputPixelStreamPtr& stream : forms) {
                ASSERT_EQ(stream->IsAtEnd(), portable->IsAtEnd());
                ASSERT_EQ(stream->GetPosition().x, portable->GetPosition().x);
                ASSERT_EQ(stream->GetPosition().y, portable->GetPosition().y);
            }
        }
    }
}

// Pixels of random bits (NaNs, infinities and subnormals among the floats),
// then the given words, each in every lane where a word is one lane.
template <class P>
std::vector<std::uint8_t> PixelsWith(const std::vector<std::uint64_t>& words, std::size_t randomPixels) {
    // Seeded with the pixel size, so a struct gets the same bytes in each run.
    std::mt19937_64 random(sizeof(P));
    std::vector<std::uint8_t> bytes(randomPixels * sizeof(P));
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    for (const std::uint64_t word : words) {
        // A lane is 8 bytes, or the whole pixel if that is smaller. A 32-byte pixel has four lanes
        // and a 24-byte one has three.
        constexpr std::size_t kWordBytes = std::min<std::size_t>(sizeof(P), 8);
        for (std::size_t lane = 0; lane < sizeof(P) / kWordBytes; ++lane) {
            // One pixel per word and lane: the word sits in that lane and the others keep the
            // filler. A conversion that mixes up lanes then shows a wrong channel. Twelve words
            // give 48 extra pixels for four lanes.
            std::vector<std::uint8_t> pixel(sizeof(P), 0x5A);
            std::memcpy(pixel.data() + lane * kWordBytes, &word, kWordBytes);
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        }
    }
    return bytes;
}

// Every code of the packed floats' fields in each of them, as the stream
// reads them: R11G11B10's small floats, RGB9E5's mantissas under every exponent.
std::vector<std::uint8_t> PackedFloatWords() {
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](std::uint32_t word) {
        // Lowest byte first, as the packed word lies in memory on a little-endian machine.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    };
    for (std::uint32_t code = 0; code < 2048; ++code) {
        // Red and green take bits 0 to 10 and 11 to 21 and run through their 2048 codes in
        // opposite directions. Blue has 10 bits and passes through its 1024 codes twice.
        put(code | (2047 - code) << 11 | (code % 1024) << 22);
        // Since 7 is odd, code * 7 mod 2048 visits each red code once, in another order, so the
        // fields meet in other combinations than in the word above.
        put((code * 7 % 2048) | code << 11 | (1023 - code % 1024) << 22);
    }
    return bytes;
}

std::vector<std::uint8_t> SharedExponentWords() {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t exponent = 0; exponent < 32; ++exponent) {
        // Steps of 3 take 171 mantissas from 0 to 510 for each of the 32 exponents, 5472 words in
        // all, which keeps the walk short.
        for (std::uint32_t mantissa = 0; mantissa < 512; mantissa += 3) {
            // Three 9-bit mantissas with the shared exponent from bit 27 on. For mantissa 3 they
            // are 3, 508 and 15, so an exchange of two channels would be visible.
            const std::uint32_t word = mantissa | (511 - mantissa) << 9 | (mantissa * 5 % 512) << 18 | exponent << 27;
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// A fourth lane that holds bits but no channel would put them in the entry
// after the last channel: such a layout keeps the portable store.
using ThreeBytesAndUnused = FieldLayout<4, UintField<ChannelId::Red, 0, 8>, UintField<ChannelId::Green, 8, 8>,
                                        UintField<ChannelId::Blue, 16, 8>, UnusedField<24, 8>>;
static_assert(!ThreeBytesAndUnused::kUnpacksWide);
// The same three channels without the unused field do convert in wide vectors, so it is the fourth
// lane and not the number of channels that rules the layout above out.
static_assert(FieldLayout<3, UintField<ChannelId::Red, 0, 8>, UintField<ChannelId::Green, 8, 8>, UintField<ChannelId::Blue, 16, 8>>::kUnpacksWide);

TEST(InputStreamTest, EveryStreamFormReadsTheBitsOfThePortableOne) {
    // Chosen around the limits of a double, which holds integers exactly up to 2^53. 2^53 + 1 is a
    // tie and rounds to 2^53. Near 2^63 doubles are 2048 apart: 2^63 + 1025 is just past the
    // middle and must round up to 2^63 + 2048, while 2^64 - 1025 is just short of it and must
    // round down to 2^64 - 2048. A conversion in two halves that rounds twice or drops low bits
    // would differ here.
    const std::vector<std::uint64_t> kWideIntegers = {
        0, 1, (std::uint64_t{1} << 53) - 1, (std::uint64_t{1} << 53) + 1, (std::uint64_t{1} << 63) - 1, std::uint64_t{1} << 63,
        0x8000000000000401u, ~std::uint64_t{0}, ~std::uint64_t{0} - 1024, 0xFFFFFFFFu, 0x100000000u, 0x1FFFFFFFFFFFFFu};
    // The name has to match the struct, since it selects the format from the catalogue while the
    // type selects the stream classes. The flag says whether that format is expected to pick the
    // 256-bit form where the processor allows it.
    ExpectEveryStreamFormReadsAsThePortable<R8G8B8A8UintPixel>("R8G8B8A8UintPixel", true, PixelsWith<R8G8B8A8UintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<R8G8B8A8SintPixel>("R8G8B8A8SintPixel", true, PixelsWith<R8G8B8A8SintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<R8G8B8UintPixel>("R8G8B8UintPixel", true, PixelsWith<R8G8B8UintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<R8G8B8SintPixel>("R8G8B8SintPixel", true, PixelsWith<R8G8B8SintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<R16G16B16A16UintPixel>("R16G16B16A16UintPixel", true, PixelsWith<R16G16B16A16UintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<R16G16B16SintPixel>("R16G16B16SintPixel", true, PixelsWith<R16G16B16SintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<R32G32B32A32FloatPixel>("R32G32B32A32FloatPixel", true, PixelsWith<R32G32B32A32FloatPixel>({}, 300));
    // The chosen words follow 100 random pixels; random 64-bit values alone would hardly ever hit
    // the rounding limits.
    ExpectEveryStreamFormReadsAsThePortable<R64G64B64A64UintPixel>("R64G64B64A64UintPixel", true, PixelsWith<R64G64B64A64UintPixel>(kWideIntegers, 100));
    ExpectEveryStreamFormReadsAsThePortable<R64G64B64UintPixel>("R64G64B64UintPixel", true, PixelsWith<R64G64B64UintPixel>(kWideIntegers, 100));
    // These words are built field by field instead of at random, because the fields share bytes
    // and are small enough to run through their codes.
    ExpectEveryStreamFormReadsAsThePortable<R11G11B10FloatPixel>("R11G11B10FloatPixel", true, PackedFloatWords());
    ExpectEveryStreamFormReadsAsThePortable<R9G9B9E5FloatPixel>("R9G9B9E5FloatPixel", true, SharedExponentWords());
    // Halves take the F16C form; channels out of lane order and two channels
    // keep the portable store.
    ExpectEveryStreamFormReadsAsThePortable<R16G16B16A16FloatPixel>("R16G16B16A16FloatPixel", false, PixelsWith<R16G16B16A16FloatPixel>({}, 300));
    // False here concerns the 256-bit form alone; the F16C form is still compared with the
    // portable one where the processor has it.
    ExpectEveryStreamFormReadsAsThePortable<R16G16B16FloatPixel>("R16G16B16FloatPixel", false, PixelsWith<R16G16B16FloatPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<B8G8R8X8UintPixel>("B8G8R8X8UintPixel", false, PixelsWith<B8G8R8X8UintPixel>({}, 300));
    ExpectEveryStreamFormReadsAsThePortable<B8G8R8A8UintPixel>("B8G8R8A8UintPixel", false, PixelsWith<B8G8R8A8UintPixel>({}, 300));
    // For these layouts the list of forms may hold just the portable stream. The check on the type
    // the format makes still counts then.
    ExpectEveryStreamFormReadsAsThePortable<R32G32FloatPixel>("R32G32FloatPixel", false, PixelsWith<R32G32FloatPixel>({}, 300));
}

}  // namespace
}  // namespace Tolk
