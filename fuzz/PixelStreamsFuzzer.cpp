// Pixel streams over any geometry and any bytes, for every registered format:
// a format, width, height, row pitch, where the plane lies in its allocation
// and its bytes come from the input, then a run of Seek, Read, Rewind, Write,
// statistics and fill. Each is compared with a plain model of the cursor and
// of what the bytes read as, and the guard bytes around the plane must stay.

#include "PixelFormats/Core/Image.h"
#include "fuzz/FormatProfiles.h"
#include "fuzz/GuardedPlane.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

using Fuzz::FormatProfile;
using Fuzz::GuardedPlane;
using Tolk::ChannelStats;
using Tolk::Dimensions;
using Tolk::PixelPosition;
using Tolk::PixelValue;
using Kind = FormatProfile::Kind;

// Bounds the bytes drawn for a plane, not the size it claims: width, height and pitch may describe
// far more than these bytes hold, and the models must then find the end from the bytes.
constexpr std::size_t kLargestPlane = 4096;
constexpr std::size_t kOperations = 48;
// Elements the brute-force models may visit per input; beyond it they give up.
constexpr std::uint64_t kModelBudget = 1 << 17;
// Positions are signed and extents unsigned 64-bit, so the models clamp or saturate to this bound
// wherever one turns into the other.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

// An empty result means the true product exceeds 64 bits. Callers treat that as "not addressable"
// instead of carrying on with a wrapped, small and plausible offset.
std::optional<std::uint64_t> Product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t p = 0;
    if (__builtin_mul_overflow(a, b, &p)) return std::nullopt;
    return p;
}

// Turns an overflow into the largest value, so that a later std::min with the byte count yields
// the byte count.
std::uint64_t Saturated(std::optional<std::uint64_t> value) {
    return value.value_or(std::numeric_limits<std::uint64_t>::max());
}

// Offset of element (column, row), both not negative, or none when it does not fit.
std::optional<std::uint64_t> ElementOffset(std::uint64_t pitch, std::int64_t row, std::int64_t column,
                                           std::uint64_t element) {
    // The casts rely on row and column not being negative, which callers ensure first, mostly
    // through PlaneShape::Inside. With pitch 16, row 2, column 3 and 4-byte elements the offset is
    // 32 + 12 = 44.
    const auto start = Product(pitch, static_cast<std::uint64_t>(row));
    const auto inRow = Product(static_cast<std::uint64_t>(column), element);
    std::uint64_t sum = 0;
    if (!start || !inRow || __builtin_add_overflow(*start, *inRow, &sum)) return std::nullopt;
    return sum;
}

// The offset is compared first so that the subtraction cannot wrap. With 16 bytes, 4 bytes at
// offset 12 fit; at offset 13 only 3 remain and they do not. An offset that overflowed never fits.
bool Fits(std::optional<std::uint64_t> offset, std::uint64_t count, std::uint64_t length) {
    return offset && *offset <= length && count <= length - *offset;
}

// ---- The input ------------------------------------------------------------

struct Geometry {
    Dimensions size;
    std::uint64_t rowPitch;
};

// Mixes tiny extents, where edges and partial blocks are met often, with any 64-bit value, where
// products overflow. Zero is possible in each case, and is also what an exhausted input gives.
std::uint64_t Extent(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: return input.ConsumeIntegralInRange<std::uint64_t>(0, 9);
        case 1: return input.ConsumeIntegralInRange<std::uint64_t>(0, 70);
        case 2: return input.ConsumeIntegralInRange<std::uint64_t>(0, 1 << 20);
        default: return input.ConsumeIntegral<std::uint64_t>();
    }
}

// The bytes of one row of elements without gaps.
std::uint64_t NaturalPitch(const FormatProfile& profile, std::uint64_t width) {
    // Rounds up without adding blockWidth - 1 to the width, which would wrap for widths near 2^64.
    // A width of 10 with blocks 4 wide gives 2 + 1 = 3 elements.
    const std::uint64_t elements = width / profile.blockWidth + (width % profile.blockWidth != 0);
    return Saturated(Product(elements, profile.elementBytes));
}

Geometry ConsumeGeometry(FuzzedDataProvider& input, const FormatProfile& profile) {
    // The braces fix the order of the two calls from left to right, so the same input gives the
    // same size with any compiler.
    Geometry geometry{{Extent(input), Extent(input)}, 0};
    const std::uint64_t natural = NaturalPitch(profile, geometry.size.width);
    switch (input.ConsumeIntegralInRange(0, 3)) {
        // Leaves the pitch at 0, which the models read as rows without gaps.
        case 0: break;
        case 1: {
            const auto delta = input.ConsumeIntegralInRange<std::int64_t>(-3 * 16, 3 * 16);
            // A negative delta larger than the natural pitch would wrap, so the pitch becomes 1
            // instead: natural 12 with delta -20 gives 1, with delta -4 gives 8. When both cancel
            // out the result is 0, again rows without gaps.
            geometry.rowPitch = delta < 0 && natural < static_cast<std::uint64_t>(-delta) ? 1 : natural + delta;
            break;
        }
        // Often shorter than a row, so that rows overlap and one byte belongs to several elements.
        case 2: geometry.rowPitch = input.ConsumeIntegralInRange<std::uint64_t>(1, 64); break;
        default: geometry.rowPitch = input.ConsumeIntegral<std::uint64_t>();
    }
    return geometry;
}

// Half of the choices fall inside the plane; the others are the coordinate before the first, the
// one just past the last, the ends of the signed range, and anything at all.
std::int64_t Coordinate(FuzzedDataProvider& input, std::uint64_t extent) {
    switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0: return -1;
        case 1: return static_cast<std::int64_t>(std::min<std::uint64_t>(extent, kLargest));
        // The extent itself is the first coordinate outside. It is clamped because an extent above
        // 2^63 - 1 has no signed equivalent.
        case 2: return input.PickValueInArray({kSmallest, kLargest, kLargest - 1});
        case 3: return input.ConsumeIntegral<std::int64_t>();
        default: {
            // Staying within the first 80 keeps positions where a plane of at most 4096 bytes is
            // likely to have bytes. An extent of 0 has no inside, and within - 1 would wrap, hence
            // the separate 0.
            const std::uint64_t within = std::min<std::uint64_t>(extent, 80);
            return within == 0 ? 0
                               : static_cast<std::int64_t>(input.ConsumeIntegralInRange<std::uint64_t>(0, within - 1));
        }
    }
}

PixelPosition ConsumePosition(FuzzedDataProvider& input, const Dimensions& size) {
    const std::int64_t x = Coordinate(input, size.width);
    return {x, Coordinate(input, size.height)};
}

// A position whose element starts about where the last whole element of the
// bytes starts, in a row near the top: where a bounds check that is off by
// one would let a pixel end past the bytes. Elsewhere any position.
PixelPosition ConsumePositionNearTheEnd(FuzzedDataProvider& input, const FormatProfile& profile,
                                        const Geometry& geometry, std::uint64_t length) {
    if (profile.kind != Kind::Pixels || input.ConsumeBool()) return ConsumePosition(input, geometry.size);
    const std::uint64_t pitch = geometry.rowPitch ? geometry.rowPitch : NaturalPitch(profile, geometry.size.width);
    const auto row = input.ConsumeIntegralInRange<std::int64_t>(0, 3);
    const auto rowStart = Product(pitch, static_cast<std::uint64_t>(row));
    const std::int64_t step = input.ConsumeIntegralInRange<std::int64_t>(-1, 2);
    // When no whole element fits in the chosen row there is no last column to aim at, so the
    // position stays around the row's start.
    if (!rowStart || *rowStart + profile.elementBytes > length) return {step, row};
    // Column of the last element that ends within the bytes. With 100 bytes, 4-byte pixels, pitch
    // 32 and row 1 it is (100 - 4 - 32) / 4 = 16, at offset 96; step then gives columns 15 to 18.
    // The column may exceed the width, in which case the write has to be refused.
    const auto lastColumn = static_cast<std::int64_t>((length - profile.elementBytes - *rowStart) / profile.elementBytes);
    return {lastColumn + step, row};
}

// ConsumeFloatingPoint yields finite numbers, so the infinities and NaN can come from the table
// alone. Exact limits and their neighbours are also too rare among random doubles to be left to
// chance.
double ConsumeChannel(FuzzedDataProvider& input) {
    constexpr double kSpecial[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   0.5,
                                   255.0,
                                   256.0,
                                   65535.0,
                                   4294967295.0,
                                   -2147483648.0,
                                   9.2233720368547758e18,
                                   1.8446744073709552e19,
                                   3.4028234663852886e38,
                                   1e300,
                                   -1e300,
                                   5e-324,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    if (input.ConsumeBool()) return input.PickValueInArray(kSpecial);
    return input.ConsumeFloatingPoint<double>();
}

// ---- The models -----------------------------------------------------------

// Where a stream over the plane stands, and what its next Read delivers.
class StreamModel {
public:
    // Models are owned and destroyed through unique_ptr<StreamModel>.
    virtual ~StreamModel() = default;
    // Ask this before Offset: at the end a block model may have no offset to give.
    virtual bool AtEnd() const = 0;
    virtual PixelPosition Position() const = 0;
    // The position the next Read reports.
    virtual PixelPosition Stamp() const = 0;
    // The element's bytes offset and the texel inside it of the next Read.
    virtual std::uint64_t Offset() const = 0;
    // A pixel is an element with a single texel, so the pixel model keeps this default.
    virtual FormatProfile::Offset Texel() const { return {0, 0}; }
    // Whether the next Read shows the bytes as they are now: a block stream
    // keeps what it decoded when it entered the block.
    virtual bool Fresh() const { return true; }
    // Moves the cursor and delivers nothing. What the matching stream read should deliver has to
    // be taken from Stamp, Offset, Texel and Fresh before this call.
    virtual void Read() = 0;
    virtual void Seek(const PixelPosition& position) = 0;
    virtual void Rewind() = 0;
};

// The common part of both models: the plane's size, and its bytes cut at
// height x pitch (pitch 0: width x element bytes).
struct PlaneShape {
    PlaneShape(const FormatProfile& profile, const Geometry& geometry, std::uint64_t length)
        : size(geometry.size),
          element(profile.elementBytes),
          width(static_cast<std::int64_t>(geometry.size.width)),
          height(static_cast<std::int64_t>(geometry.size.height)) {
        // For blocks this multiplies texels, not blocks: a width of 10 with 8-byte blocks 4 wide
        // gives 80, while NaturalPitch gives 24. The cut is then looser than the real rows of
        // blocks, so a block walk can go on to blocks below the plane.
        const std::uint64_t cutPitch =
            geometry.rowPitch ? geometry.rowPitch : Saturated(Product(geometry.size.width, element));
        // With height 4, pitch 16 and 100 bytes a stream sees 64 bytes. A product that overflows
        // leaves the whole length.
        data = std::min(length, Saturated(Product(geometry.size.height, cutPitch)));
    }
    // Passing this check also proves both coordinates non-negative, which the casts to unsigned in
    // ElementOffset need.
    bool Inside(const PixelPosition& p) const { return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height; }

    Dimensions size;
    std::uint64_t element;
    // An extent above 2^63 - 1 becomes negative in the cast from the plane's size, so Inside then
    // refuses every position.
    std::int64_t width;
    std::int64_t height;
    // The end for streams. Writes, fills and pixel statistics are modelled against the full byte
    // count instead.
    std::uint64_t data;
};

// The cursor of an uncompressed input stream: row order, the offset growing
// by the element within a row and set from the row at a row change; rows and
// offsets that cannot be addressed count as past the end.
class PixelStreamModel final : public StreamModel {
public:
    PixelStreamModel(const FormatProfile& profile, const Geometry& geometry, std::uint64_t length)
        : m_shape(profile, geometry, length),
          m_pitch(geometry.rowPitch ? geometry.rowPitch
                                    : Saturated(Product(geometry.size.width, profile.elementBytes))) {}

    // Depends on the offset alone, not on the position: a cursor outside the plane is at the end
    // because Seek and Read set its offset to the end of the data. The first comparison keeps the
    // subtraction from wrapping.
    bool AtEnd() const override { return m_offset >= m_shape.data || m_shape.data - m_offset < m_shape.element; }
    PixelPosition Position() const override { return m_position; }
    PixelPosition Stamp() const override { return m_position; }
    std::uint64_t Offset() const override { return m_offset; }

    // Moves on even at the end, unlike the block model. After a Seek to (-1, 0) the offset is past
    // the data, yet the reads still walk along row 0, and the change to row 1 sets an addressable
    // offset again, from which pixels are delivered.
    void Read() override {
        std::uint64_t next = 0;
        // Saturating keeps an overflowing offset past the end, where a wrapped one would fall back
        // into the data.
        m_offset =
            __builtin_add_overflow(m_offset, m_shape.element, &next) ? std::numeric_limits<std::uint64_t>::max() : next;
        // The test against kLargest comes first because x + 1 would otherwise overflow, and x can
        // be any signed value after a Seek.
        if (m_position.x < kLargest && m_position.x + 1 < m_shape.width) {
            ++m_position.x;
            return;
        }
        // A row change replaces the offset just added up, which skips the padding: with width 3,
        // 4-byte pixels and pitch 16 the offsets run 0, 4, 8, 16.
        if (m_position.y < kLargest) ++m_position.y;
        m_position.x = 0;
        const bool rowInside = m_position.y >= 0 && m_position.y < m_shape.height;
        const auto start = rowInside ? Product(m_pitch, static_cast<std::uint64_t>(m_position.y)) : std::nullopt;
        // An offset equal to the data size leaves no room for an element and so counts as the end.
        m_offset = start.value_or(m_shape.data);
    }

    void Seek(const PixelPosition& p) override {
        m_position = p;
        // The position is kept as given even when it is outside; only the offset tells that
        // nothing can be read there.
        const auto offset = m_shape.Inside(p) ? ElementOffset(m_pitch, p.y, p.x, m_shape.element) : std::nullopt;
        m_offset = offset.value_or(m_shape.data);
    }

    void Rewind() override {
        m_position = {};
        m_offset = 0;
    }

private:
    PlaneShape m_shape;
    std::uint64_t m_pitch;
    PixelPosition m_position;
    std::uint64_t m_offset = 0;
};

// The walk of a block input stream, step by step as written: blocks in row
// order, the texels of each in the format's order, texels outside the plane
// passed over; the end at the first block whose bytes are not all there.
class BlockStreamModel final : public StreamModel {
public:
    // The budget and the version are held by reference and belong to the caller, so they must
    // outlive the model. The version has to be a reference for Fresh to notice changes made after
    // construction.
    BlockStreamModel(const FormatProfile& profile, const Geometry& geometry, std::uint64_t length,
                     std::uint64_t& budget, const std::uint64_t& bytesVersion)
        : m_profile(profile),
          m_shape(profile, geometry, length),
          m_blocksPerRow(static_cast<std::int64_t>(NaturalPitch(profile, geometry.size.width) / profile.elementBytes)),
          m_pitch(geometry.rowPitch ? geometry.rowPitch : NaturalPitch(profile, geometry.size.width)),
          m_budget(budget),
          m_bytesVersion(bytesVersion) {
        // Comes after the initialisers because it may already spend budget while passing over
        // texels, and records the current version for the first block.
        Rewind();
    }

    // Covers both ways to end: an offset that overflowed, and a block cut short by the end of the
    // data.
    bool AtEnd() const override { return !Fits(m_offset, m_shape.element, m_shape.data); }
    PixelPosition Position() const override { return m_position; }
    // At the end a block stream reports (-1, -1) with its empty value, although Position still
    // shows where the cursor stands.
    PixelPosition Stamp() const override { return AtEnd() ? PixelPosition{-1, -1} : m_position; }
    // Valid only while AtEnd is false, since the offset may be empty otherwise.
    std::uint64_t Offset() const override { return *m_offset; }
    FormatProfile::Offset Texel() const override { return m_profile.texelOrder[m_texel]; }
    bool Fresh() const override { return m_decodedVersion == m_bytesVersion; }

    // Stays where it is at the end, so further reads change nothing until a Seek or Rewind.
    void Read() override {
        if (AtEnd()) return;
        Advance();
    }

    void Seek(const PixelPosition& p) override {
        m_position = p;
        if (!m_shape.Inside(p)) {
            m_offset = m_shape.data;
            // No block has index -1, so the next Seek into the plane cannot be taken for one
            // within the current block, and computes its offset anew.
            m_column = m_row = -1;
            return;
        }
        // With 4 x 4 blocks, position (6, 5) lies in block (1, 1) at (2, 1) inside it.
        const std::int64_t column = p.x / m_profile.blockWidth;
        const std::int64_t row = p.y / m_profile.blockHeight;
        const FormatProfile::Offset inside{static_cast<std::uint32_t>(p.x % m_profile.blockWidth),
                                           static_cast<std::uint32_t>(p.y % m_profile.blockHeight)};
        // The search has no bound of its own: it relies on texelOrder holding each offset of the
        // block's footprint.
        for (m_texel = 0;
             m_profile.texelOrder[m_texel].dx != inside.dx || m_profile.texelOrder[m_texel].dy != inside.dy;)
            ++m_texel;
        // Within the same block nothing is decoded again, so the recorded version stays old after
        // a fill and Fresh keeps answering false.
        if (column == m_column && row == m_row) return;
        m_column = column;
        m_row = row;
        m_offset = BlockOffset();
        m_decodedVersion = m_bytesVersion;
    }

    // Enters the first block anew even when the cursor is already in it, so unlike a Seek there it
    // sees the current bytes.
    void Rewind() override {
        m_column = m_row = 0;
        Enter();
        Settle();
    }

private:
    std::optional<std::uint64_t> BlockOffset() const {
        // Needs an index that is not negative. The -1 left by a Seek outside never gets here,
        // because Read stops at the end before Advance.
        return ElementOffset(m_pitch, m_row, m_column, m_shape.element);
    }

    PixelPosition TexelPosition(std::uint32_t t) const {
        const FormatProfile::Offset at = m_profile.texelOrder[t];
        return {Coordinate(m_column, m_profile.blockWidth, at.dx), Coordinate(m_row, m_profile.blockHeight, at.dy)};
    }

    // index x footprint + within, saturated: blocks past the data may lie beyond every position.
    static std::int64_t Coordinate(std::int64_t index, std::uint32_t footprint, std::uint32_t within) {
        std::int64_t origin = 0;
        // The result kLargest is outside any plane, as Inside demands a coordinate below an extent
        // that is itself at most kLargest. Block 3 of width 4 with 2 inside it gives 14.
        if (__builtin_mul_overflow(index, std::int64_t{footprint}, &origin) || origin > kLargest - within)
            return kLargest;
        return origin + within;
    }

    // Places the cursor on the first texel even if that lies outside the plane. Callers run Settle
    // next to move it to one that can be delivered.
    void Enter() {
        m_texel = 0;
        m_position = TexelPosition(0);
        m_offset = BlockOffset();
        m_decodedVersion = m_bytesVersion;
    }

    // Past the texels outside the plane, while the bytes last.
    void Settle() {
        while (!AtEnd() && !m_shape.Inside(m_position) && Spend()) Advance();
    }

    void Advance() {
        // Looks through the rest of the current block first. With width 6 and blocks 4 wide, the
        // second block of a row yields only its texels with dx 0 and 1.
        for (auto t = m_texel + 1; t < m_profile.texelOrder.size(); ++t) {
            if (m_shape.Inside(TexelPosition(static_cast<std::uint32_t>(t)))) {
                m_texel = static_cast<std::uint32_t>(t);
                m_position = TexelPosition(m_texel);
                return;
            }
        }
        // Also right for a width of 0, where there are no blocks per row: each step then goes to
        // the next row.
        if (++m_column >= m_blocksPerRow) {
            m_column = 0;
            ++m_row;
        }
        Enter();
        // Settle calls Advance in turn, so a run of blocks without a texel inside nests these two,
        // one unit of budget per level.
        Settle();
    }

    // Taking the last unit already makes PlaneUnderTest::Modelled false, so a walk cut short here
    // is not compared with the stream.
    bool Spend() {
        if (m_budget == 0) return false;
        --m_budget;
        return true;
    }

    const FormatProfile& m_profile;
    PlaneShape m_shape;
    std::int64_t m_blocksPerRow;
    std::uint64_t m_pitch;
    // Shared with the other models of the same input and never refilled.
    std::uint64_t& m_budget;
    const std::uint64_t& m_bytesVersion;
    // The value of the version when the current block was entered; Fresh compares the two.
    std::uint64_t m_decodedVersion = 0;
    std::int64_t m_column = 0;
    std::int64_t m_row = 0;
    std::uint32_t m_texel = 0;
    PixelPosition m_position;
    // Empty when the block's offset does not fit in 64 bits.
    std::optional<std::uint64_t> m_offset;
};

// ---- One plane under test -------------------------------------------------

class PlaneUnderTest {
public:
    // Keeps references to the profile and the plane, which must both outlive this object.
    PlaneUnderTest(const FormatProfile& profile, const Geometry& geometry, GuardedPlane& plane)
        : m_profile(profile), m_geometry(geometry), m_plane(plane) {
        NewStream();
    }

    // False once a model ran out of budget: the rest is only run, not compared.
    bool Modelled() const { return m_budget > 0; }

    // Replaces stream and model together: both start at the first element and have seen the same
    // bytes, and any later step must be applied to both.
    void NewStream() {
        m_stream = m_profile.format->CreatePlaneInputStream(m_plane.Plane());
        FUZZ_CHECK(m_stream && m_stream->GetFormat() == m_profile.format->GetInternal());
        FUZZ_CHECK(m_stream->GetDimensions().width == m_geometry.size.width &&
                   m_stream->GetDimensions().height == m_geometry.size.height);
        m_model = MakeModel();
    }

    void Read() {
        CheckPosition();
        // Taken before either side reads, since the model's Read moves on and may enter a block,
        // which would change all of these, Fresh included.
        const bool delivers = !m_model->AtEnd();
        const PixelPosition stamp = m_model->Stamp();
        const std::uint64_t offset = delivers ? m_model->Offset() : 0;
        const FormatProfile::Offset texel = delivers ? m_model->Texel() : FormatProfile::Offset{};
        const bool fresh = m_model->Fresh();
        const PixelValue& value = *m_stream->Read();
        m_model->Read();
        // Asked again after the model moved, because that very step may have used up the budget
        // and left the model short of the stream's place.
        if (!Modelled()) return;
        FUZZ_CHECK(value.x == stamp.x && value.y == stamp.y);
        FUZZ_CHECK(value.format == m_profile.format->GetInternal());
        if (!delivers) {
            // The sign bit is tested because -0.0 == 0.0 holds.
            for (double v : value.values) FUZZ_CHECK(v == 0.0 && !std::signbit(v));
            return;
        }
        // A block decoded before the last fill shows the old bytes, which are gone, so only its
        // position and format could be checked.
        if (fresh) CheckDelivered(value, offset, texel);
    }

    void Seek(const PixelPosition& p) {
        m_stream->Seek(p);
        m_model->Seek(p);
        CheckPosition();
    }

    void Rewind() {
        m_stream->Rewind();
        m_model->Rewind();
        CheckPosition();
    }

    void Write(const PixelValue& value) {
        Tolk::OutputPixelStreamPtr output = m_profile.format->CreatePlaneOutputStream(m_plane.Plane());
        FUZZ_CHECK(static_cast<bool>(output) == m_profile.format->IsWritable());
        if (!output || m_profile.kind != Kind::Pixels) return;
        FUZZ_CHECK(output->GetFormat() == m_profile.format->GetInternal());
        const std::vector<std::uint8_t> before(m_plane.Bytes().begin(), m_plane.Bytes().end());
        ++m_bytesVersion;
        const bool stored = output->Write(value);
        if (!m_profile.elementLocal) return;
        // Used for Inside alone, so the length of 0, and the empty data that follows from it, do
        // not matter.
        const PlaneShape shape(m_profile, m_geometry, 0);
        const std::uint64_t pitch =
            m_geometry.rowPitch ? m_geometry.rowPitch : NaturalPitch(m_profile, shape.size.width);
        const auto offset =
            shape.Inside({value.x, value.y}) ? ElementOffset(pitch, value.y, value.x, shape.element) : std::nullopt;
        // Writes are bounded by the bytes, not by height x pitch. With size 10 x 2, 4-byte pixels,
        // pitch 4 and 100 bytes, pixel (5, 1) lies at 4 + 20 = 24 and is stored, though an input
        // stream ends after 8 bytes.
        FUZZ_CHECK(stored == Fits(offset, shape.element, before.size()));
        // A refused write must leave the bytes as they were; a stored one may change its own
        // element and nothing else, which includes row padding.
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!stored || i < *offset || i >= *offset + shape.element) FUZZ_CHECK(m_plane.Bytes()[i] == before[i]);
        if (!stored || !RoundTripsExactly()) return;
        // What the stored bytes read as is stored as the same bytes.
        const std::vector<std::uint8_t> once(m_plane.Bytes().begin(), m_plane.Bytes().end());
        PixelValue reread = Fuzz::ReadElementAlone(m_profile, once.data() + *offset, 0, 0);
        // The value was read through a plane of that one element, so its position has to be set
        // back to the pixel's place in this plane.
        reread.x = value.x;
        reread.y = value.y;
        FUZZ_CHECK(output->Write(reread));
        FUZZ_CHECK(std::equal(once.begin(), once.end(), m_plane.Bytes().begin()));
    }

    // A double holds every stored number exactly only up to 2^53.
    bool RoundTripsExactly() const {
        const double* max = m_profile.format->GetMaxValues();
        const double* min = m_profile.format->GetMinValues();
        // Float channels are exempt. A 64-bit integer channel fails the test, as 2^53 + 1 already
        // rounds to 2^53 in a double and could come back as other bytes.
        for (std::size_t c = 0; c < Tolk::kChannelCount; ++c)
            if (!((m_profile.FloatMask() >> c) & 1) && (max[c] > 0x1p53 || min[c] < -0x1p53)) return false;
        return true;
    }

    void Statistics() {
        ChannelStats stats;
        // The odd start values, with min above max, show what the call did. An untouched entry
        // keeps them, and a first value of 20000 must replace 12345.5 as the minimum, which a mere
        // comparison would not do.
        std::fill(std::begin(stats.min), std::end(stats.min), 12345.5);
        std::fill(std::begin(stats.max), std::end(stats.max), -6789.25);
        const ChannelStats untouched = stats;
        m_profile.format->ComputePlaneStats(stats, m_plane.Plane());
        ChannelStats fromZero;
        m_profile.format->ComputePlaneStats(fromZero, m_plane.Plane());
        const Tolk::Image image = ImageOfPlane();
        const ChannelStats whole = m_profile.format->ComputeStats(image);
        // Compared as bytes so that NaN entries count as equal too.
        FUZZ_CHECK(std::memcmp(&whole, &fromZero, sizeof whole) == 0);
        if (m_profile.kind == Kind::Other) return;
        if (const std::optional<ChannelStats> expected = ExpectedStatistics(untouched))
            CheckStatistics(stats, *expected);
    }

    void Fill(std::uint64_t mode) {
        // Taken before the fill because the pattern keeps the bits a tile does not write, so the
        // expected result depends on the old bytes.
        const std::vector<std::uint8_t> before(m_plane.Bytes().begin(), m_plane.Bytes().end());
        // Marks blocks that m_stream has already decoded as stale, so Read no longer compares them
        // with the new bytes.
        ++m_bytesVersion;
        // Sends some modes through the whole image and the rest through the plane, so both entry
        // points meet the same expectations.
        if (mode == 0 || mode == 1) {
            m_profile.format->Fill(ImageOfPlane(), mode);
        } else {
            m_profile.format->FillPlane(m_plane.Plane(), mode);
        }
        if (mode != Tolk::FillMode::TestPattern) {
            // Includes row padding and bytes beyond height x pitch.
            for (std::uint8_t byte : m_plane.Bytes()) FUZZ_CHECK(byte == 0);
            return;
        }
        if (m_profile.kind == Kind::Other || (m_profile.kind == Kind::Pixels && !m_profile.elementLocal)) return;
        if (const std::optional<std::vector<std::uint8_t>> expected = ExpectedFill(before))
            FUZZ_CHECK(std::equal(expected->begin(), expected->end(), m_plane.Bytes().begin()));
    }

private:
    std::unique_ptr<StreamModel> MakeModel() {
        const std::uint64_t length = m_plane.Bytes().size();
        if (m_profile.kind == Kind::Blocks)
            return std::make_unique<BlockStreamModel>(m_profile, m_geometry, length, m_budget, m_bytesVersion);
        return std::make_unique<PixelStreamModel>(m_profile, m_geometry, length);
    }

    // The descriptor is copied but must refer to the same bytes: Fill writes through this image
    // and then looks for the result in m_plane.
    Tolk::Image ImageOfPlane() const {
        Tolk::Image image;
        image.format = m_profile.format->GetInternal();
        image.planes[0] = m_plane.Plane();
        return image;
    }

    void CheckPosition() const {
        if (!Modelled() || m_profile.kind == Kind::Other) return;
        const PixelPosition expected = m_model->Position();
        const PixelPosition position = m_stream->GetPosition();
        FUZZ_CHECK(position.x == expected.x && position.y == expected.y);
        FUZZ_CHECK(m_stream->IsAtEnd() == m_model->AtEnd());
    }

    void CheckDelivered(const PixelValue& value, std::uint64_t offset, FormatProfile::Offset texel) const {
        if (m_profile.kind == Kind::Other) return;
        const std::uint64_t channels = m_profile.ChannelMask();
        const double* min = m_profile.format->GetMinValues();
        const double* max = m_profile.format->GetMaxValues();
        for (std::size_t c = 0; c < Tolk::kChannelCount; ++c) {
            const double v = value.values[c];
            if (!((channels >> c) & 1)) {
                FUZZ_CHECK(v == 0.0 && !std::signbit(v));
            } else if (!((m_profile.FloatMask() >> c) & 1)) {
                // A NaN fails both comparisons, so this also shows that an integer channel never
                // reads as NaN.
                FUZZ_CHECK(v >= min[c] && v <= max[c]);
            }
        }
        // Skipped for pixels whose value depends on more than their own bytes, as reading such an
        // element alone may give something else.
        if (m_profile.kind == Kind::Blocks || m_profile.elementLocal) {
            const PixelValue alone =
                Fuzz::ReadElementAlone(m_profile, m_plane.Bytes().data() + offset, texel.dx, texel.dy);
            FUZZ_CHECK(Fuzz::SameValues(value, alone));
        }
    }

    // Every element the stream delivers from the start, in walk order, with
    // its offset and texel; false when that takes more than the budget.
    template <class Visit>
    bool WalkDelivered(Visit&& visit) {
        // Walks with a model of its own, so the cursor paired with m_stream stays in place, though
        // both draw on the same budget.
        std::unique_ptr<StreamModel> walk = MakeModel();
        while (!walk->AtEnd()) {
            if (!Spend()) return false;
            visit(walk->Offset(), walk->Texel());
            walk->Read();
        }
        // The walk can arrive at the end with its last unit spent; that counts as incomplete.
        return Modelled();
    }

    // Every element of the plane whose bytes lie wholly inside the range (not
    // cut at height x pitch), rows in order; false beyond the budget.
    template <class Visit>
    bool ForEachElementInRange(Visit&& visit) {
        const std::uint64_t length = m_plane.Bytes().size();
        const std::uint64_t e = m_profile.elementBytes;
        const std::uint64_t columns = NaturalPitch(m_profile, m_geometry.size.width) / e;
        const std::uint64_t rows =
            m_geometry.size.height / m_profile.blockHeight + (m_geometry.size.height % m_profile.blockHeight != 0);
        const std::uint64_t pitch = m_geometry.rowPitch ? m_geometry.rowPitch : columns * e;
        // With no columns nothing is visited and no budget is spent, and a pitch of 0 would keep
        // each row start within the bytes, so a huge height would loop almost without end.
        if (columns == 0) return true;
        for (std::uint64_t row = 0; row < rows; ++row) {
            const auto start = Product(row, pitch);
            // Row starts grow with the row, so once one element no longer fits, none in later rows
            // does.
            if (!Fits(start, e, length)) break;
            // Limited by the bytes, not by the pitch, so elements may reach into the next row.
            // With 100 bytes, a start of 90 and 4-byte elements, 2 fit.
            const std::uint64_t count = std::min(columns, (length - *start) / e);
            for (std::uint64_t column = 0; column < count; ++column) {
                if (!Spend()) return false;
                visit(row, column, *start + column * e);
            }
        }
        return true;
    }

    bool Spend() {
        if (m_budget == 0) return false;
        --m_budget;
        return true;
    }

    // Pixels: every pixel in the range, whose channels only are written.
    // Blocks: the texels a stream delivers; the first seeds all nine entries.
    std::optional<ChannelStats> ExpectedStatistics(const ChannelStats& untouched) {
        // An empty plane, or one with less than a single element, must leave the caller's entries
        // as they were.
        if (m_plane.Bytes().size() < m_profile.elementBytes || m_geometry.size.width == 0 ||
            m_geometry.size.height == 0)
            return untouched;
        if (m_profile.kind == Kind::Pixels && !m_profile.elementLocal) return std::nullopt;
        ChannelStats expected = untouched;
        bool seeded = false;
        std::uint64_t nanChannels = 0;
        const std::uint64_t channels = m_profile.ChannelMask();
        const auto visit = [&](std::uint64_t offset, FormatProfile::Offset texel) {
            const PixelValue v = Fuzz::ReadElementAlone(m_profile, m_plane.Bytes().data() + offset, texel.dx, texel.dy);
            for (std::size_t c = 0; c < Tolk::kChannelCount; ++c) {
                const bool counted = (channels >> c) & 1;
                // Blocks let the first texel set the entries of absent channels too; pixels leave
                // those at their old values.
                if (!counted && !(m_profile.kind == Kind::Blocks && !seeded)) continue;
                if (std::isnan(v.values[c])) nanChannels |= std::uint64_t{1} << c;
                // The first element is assigned without comparing, so the values the caller passed
                // in have no influence on the result.
                if (!seeded || v.values[c] < expected.min[c]) expected.min[c] = v.values[c];
                if (!seeded || v.values[c] > expected.max[c]) expected.max[c] = v.values[c];
            }
            seeded = true;
        };
        const bool complete =
            m_profile.kind == Kind::Blocks
                ? WalkDelivered(visit)
                : ForEachElementInRange([&](std::uint64_t, std::uint64_t, std::uint64_t offset) { visit(offset, {}); });
        if (!complete) return std::nullopt;
        // Where a NaN was met, the rules for it differ by layout: not compared.
        for (std::size_t c = 0; c < Tolk::kChannelCount; ++c)
            if ((nanChannels >> c) & 1) expected.min[c] = expected.max[c] = std::numeric_limits<double>::quiet_NaN();
        return expected;
    }

    static void CheckStatistics(const ChannelStats& stats, const ChannelStats& expected) {
        for (std::size_t c = 0; c < Tolk::kChannelCount; ++c) {
            if (std::isnan(expected.min[c])) continue;
            // Added before the check, so that a failure prints the channel's numbers.
            Fuzz::CheckContext() += "\nchannel " + std::to_string(c) + ": " + std::to_string(stats.min[c]) + " to " +
                                    std::to_string(stats.max[c]) + ", expected " + std::to_string(expected.min[c]) +
                                    " to " + std::to_string(expected.max[c]);
            FUZZ_CHECK(stats.min[c] == expected.min[c] && stats.max[c] == expected.max[c]);
        }
    }

    // The fill as one write per element in row order over the whole range
    // (the last write of a byte wins), each element taking the bits of its tile.
    std::optional<std::vector<std::uint8_t>> ExpectedFill(std::vector<std::uint8_t> bytes) {
        const std::uint64_t e = m_profile.elementBytes;
        const bool complete = ForEachElementInRange([&](std::uint64_t row, std::uint64_t column, std::uint64_t offset) {
            // For pixels row 3, column 2 selects tile 0 + 2 * 1 = 2, so the pattern repeats every
            // two pixels both ways.
            const FormatProfile::Tile& tile =
                m_profile.kind == Kind::Blocks ? m_profile.fill[0] : m_profile.fill[(column & 1) + 2 * (row & 1)];
            for (std::uint64_t i = 0; i < e; ++i) {
                std::uint8_t& byte = bytes[offset + i];
                // Bits outside the tile's mask survive. Byte 0xF3 with written 0x0F and bytes 0x05
                // becomes 0xF0 | 0x05 = 0xF5.
                byte = static_cast<std::uint8_t>((byte & ~tile.written[i]) | tile.bytes[i]);
            }
        });
        if (!complete) return std::nullopt;
        return bytes;
    }

    const FormatProfile& m_profile;
    Geometry m_geometry;
    GuardedPlane& m_plane;
    std::uint64_t m_budget = kModelBudget;
    // Counts the changes of the plane's bytes.
    std::uint64_t m_bytesVersion = 0;
    Tolk::InputPixelStreamPtr m_stream;
    // A block model refers to m_budget and m_bytesVersion of this object, which therefore must not
    // be moved while the model lives.
    std::unique_ptr<StreamModel> m_model;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<FormatProfile>& profiles = Fuzz::RegisteredFormatProfiles();
    FuzzedDataProvider input(data, size);
    // The index is taken modulo the number of formats, so registering another one can change which
    // format a saved input drives.
    const FormatProfile& profile = profiles[input.ConsumeIntegral<std::uint16_t>() % profiles.size()];
    const Geometry geometry = ConsumeGeometry(input, profile);
    // Shifts the start of the plane within its allocation, so that planes begin at varied
    // alignments.
    const std::size_t guardBefore = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    const std::size_t guardAfter = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::size_t>(1, 24);
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, kLargestPlane);
    // Returns fewer bytes when the input runs short, so the code below goes by bytes.size(), not
    // by length.
    const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(length);
    GuardedPlane plane(bytes, guardBefore, guardAfter, geometry.size, geometry.rowPitch);
    // The context outlives a single input; assigning it here also drops what CheckStatistics
    // appended for the previous one.
    Fuzz::CheckContext() = std::string(profile.format->GetName()) + ": " + std::to_string(geometry.size.width) + " x " +
                           std::to_string(geometry.size.height) + ", row pitch " + std::to_string(geometry.rowPitch) +
                           ", " + std::to_string(bytes.size()) + " bytes";

    // A format of several planes streams whole images only: per plane it
    // makes no stream and changes nothing.
    if (profile.format->GetPlaneCount() != 1) {
        FUZZ_CHECK(!profile.format->CreatePlaneInputStream(plane.Plane()));
        FUZZ_CHECK(!profile.format->CreatePlaneOutputStream(plane.Plane()));
        ChannelStats stats;
        profile.format->ComputePlaneStats(stats, plane.Plane());
        profile.format->FillPlane(plane.Plane(), Tolk::FillMode::TestPattern);
        FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), plane.Bytes().begin(), plane.Bytes().end()));
        plane.CheckGuards();
        return 0;
    }
    PlaneUnderTest test(profile, geometry, plane);
    // Stops with the input's last byte, as further choices would be the lowest of their range over
    // and over.
    for (std::size_t i = 0; i < kOperations && input.remaining_bytes() > 0; ++i) {
        switch (input.ConsumeIntegralInRange(0, 8)) {
            case 0: test.Read(); break;
            case 1:
                // Long runs carry the cursor over row and block changes and past the end.
                for (int n = input.ConsumeIntegralInRange(1, 64); n > 0; --n) test.Read();
                break;
            case 2: test.Seek(ConsumePosition(input, geometry.size)); break;
            case 3: test.Rewind(); break;
            case 4: {
                PixelValue value;
                for (double& v : value.values) v = ConsumeChannel(input);
                const PixelPosition p = ConsumePositionNearTheEnd(input, profile, geometry, bytes.size());
                value.x = p.x;
                value.y = p.y;
                test.Write(value);
                break;
            }
            case 5: test.Statistics(); break;
            case 6:
                // The random mode is drawn before the pick, whether or not it is chosen, so each
                // fill takes it from the input. Listing 1 twice makes it likelier.
                test.Fill(input.PickValueInArray<std::uint64_t>(
                    {0, 1, 1, 2, std::uint64_t{1} << 63 | 1, input.ConsumeIntegral<std::uint64_t>()}));
                break;
            case 7: test.NewStream(); break;
            default: test.Read(); test.Read();
        }
        // Checked after each step, so that an overrun is reported at the operation that caused it.
        plane.CheckGuards();
    }
    return 0;
}
