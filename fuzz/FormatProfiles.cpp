/*
 * Learns how each registered pixel format lays out its bytes by probing it: plane sizes tell
 * pixels from blocks, and trial fills, reads and writes tell whether elements are independent.
 * Writable formats are tried as pixels and the others as blocks, and what fits neither is marked
 * as other. The profiles are computed on the first request and kept. Reading a single element by
 * itself is both a step of the learning and a service to callers, and it keeps its last stream
 * between calls.
 */
#include "fuzz/FormatProfiles.h"

#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "fuzz/GuardedPlane.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

namespace Fuzz {

namespace {

using Tolk::Dimensions;
using Tolk::PixelFormat;
using Tolk::PixelValue;
using Kind = FormatProfile::Kind;

// Bounds the search in Footprint. Reaching it means no edge was found, and LearnBlocks then gives
// up.
constexpr std::uint32_t kLargestFootprint = 64;

// Neighbouring bytes differ by 37 or 38 modulo 256, so a read from the wrong place tends to show.
// Seed 1 starts 1, 38, 75.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 37 * i + (i >> 3));
    return bytes;
}

// Fills a plane whose bytes all start at `background` and returns a copy of them, so that bits the
// fill leaves alone keep the background.
std::vector<std::uint8_t> Filled(const PixelFormat& format, std::size_t size, std::uint8_t background,
                                 Dimensions dimensions, std::uint64_t rowPitch) {
    GuardedPlane plane(std::vector<std::uint8_t>(size, background), 0, 0, dimensions, rowPitch);
    format.FillPlane(plane.Plane(), Tolk::FillMode::TestPattern);
    return {plane.Bytes().begin(), plane.Bytes().end()};
}

// The fill of `count` elements side by side, over both backgrounds: per element
// the bits written (equal on both) and their values.
std::vector<FormatProfile::Tile> FillTiles(const PixelFormat& format, std::uint64_t element, Dimensions dimensions,
                                           std::uint64_t rowPitch, std::size_t count) {
    const std::vector<std::uint8_t> zeros = Filled(format, count * element, 0x00, dimensions, rowPitch);
    const std::vector<std::uint8_t> ones = Filled(format, count * element, 0xFF, dimensions, rowPitch);
    std::vector<FormatProfile::Tile> tiles(count);
    for (std::size_t e = 0; e < count; ++e) {
        for (std::size_t i = e * element; i < (e + 1) * element; ++i) {
            // A bit left alone is 0 over one background and 1 over the other, so equal bits are
            // the written ones. If a fill writes only a low nibble of 5, the bytes are 0x05 and
            // 0xF5, the mask is 0x0F and the value 0x05.
            const auto written = static_cast<std::uint8_t>(~(zeros[i] ^ ones[i]));
            tiles[e].written.push_back(written);
            tiles[e].bytes.push_back(zeros[i] & written);
        }
    }
    return tiles;
}

bool SameTile(const FormatProfile::Tile& a, const FormatProfile::Tile& b) {
    return a.written == b.written && a.bytes == b.bytes;
}

// Writes stay in their element, reads depend on it alone, and the fill of
// every element follows the 2 x 2 pattern whatever its neighbours.
bool IsElementLocal(FormatProfile& profile) {
    const PixelFormat& format = *profile.format;
    const std::uint64_t e = profile.elementBytes;
    const std::vector<FormatProfile::Tile> grid = FillTiles(format, e, {4, 2}, 4 * e, 8);
    // Index i is x + 4y, and each element must match the one in column x mod 2 of its own row:
    // element 6 is compared with element 4. The two rows may differ.
    for (std::size_t i = 0; i < 8; ++i)
        if (!SameTile(grid[i], grid[(i % 2) + 4 * (i / 4)])) return false;
    // Stored as (0,0), (1,0), (0,1), (1,1). This happens before the later checks, so the fill can
    // be set although the result is false.
    profile.fill = {grid[0], grid[1], grid[4], grid[5]};
    // A lone element and a row of odd length must fill like the grid, which rules out a dependence
    // on plane size or on a neighbour to the right.
    if (!SameTile(FillTiles(format, e, {1, 1}, 0, 1)[0], grid[0])) return false;
    const std::vector<FormatProfile::Tile> row = FillTiles(format, e, {3, 1}, 0, 3);
    if (!SameTile(row[0], grid[0]) || !SameTile(row[1], grid[1]) || !SameTile(row[2], grid[0])) return false;

    for (std::uint8_t seed : {0x00, 0x5A, 0xFF}) {
        const std::vector<std::uint8_t> bytes = Pattern(3 * e, seed);
        GuardedPlane plane(bytes, 0, 0, {3, 1}, 0);
        Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane.Plane());
        stream->Seek({1, 0});
        // The middle element, with others on both sides, must read as it does alone. SameValues
        // ignores coordinates, which differ here: x is 1 in the row and 0 alone.
        if (!SameValues(*stream->Read(), ReadElementAlone(profile, bytes.data() + e, 0, 0))) return false;

        for (std::int64_t x : {0, 1, 2}) {
            GuardedPlane written(bytes, 0, 0, {3, 1}, 0);
            PixelValue value;
            // Channels get different values so that each has something of its own to write: with
            // seed 0x5A channel 2 gets 200 + 90 + 14 = 304.
            for (std::size_t c = 0; c < Tolk::kChannelCount; ++c) value.values[c] = 200.0 + seed + 7.0 * c;
            value.x = x;
            Tolk::OutputPixelStreamPtr output = format.CreatePlaneOutputStream(written.Plane());
            if (!output || !output->Write(value)) return false;
            // Only the bytes of the other two elements must be unchanged; what the write leaves in
            // its own element is not judged here.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (i / e != static_cast<std::size_t>(x) && written.Bytes()[i] != bytes[i]) return false;
        }
    }
    return true;
}

// Pixels: every pixel takes the same bytes in a plane without gaps.
bool LearnPixels(FormatProfile& profile) {
    const PixelFormat& format = *profile.format;
    const std::uint64_t e = profile.elementBytes;
    // Row padding or bytes shared between pixels would break one of these sizes. The 3 x 5 plane
    // covers several rows of odd length.
    if (format.GetPlaneSize(0, {2, 1}) != 2 * e || format.GetPlaneSize(0, {3, 5}) != 15 * e) return false;
    profile.kind = Kind::Pixels;
    profile.elementLocal = IsElementLocal(profile);
    return true;
}

std::uint32_t Footprint(const PixelFormat& format, bool across) {
    // Widens a one-element plane along one axis until it needs more bytes. For 4 x 4 blocks,
    // widths 2 to 4 cost the same and 5 does not, so the result is 4.
    const std::uint64_t block = format.GetPlaneSize(0, {1, 1});
    std::uint32_t n = 1;
    while (n < kLargestFootprint &&
           format.GetPlaneSize(0, across ? Dimensions{n + 1, 1} : Dimensions{1, n + 1}) == block)
        ++n;
    return n;
}

// Blocks: the footprint from the plane sizes, the texel order from a walk of
// one block, the fill block from a fill of one.
bool LearnBlocks(FormatProfile& profile) {
    const PixelFormat& format = *profile.format;
    const std::uint64_t e = profile.elementBytes;
    const std::uint32_t w = Footprint(format, true);
    const std::uint32_t h = Footprint(format, false);
    // One texel past the footprint both ways must take 2 x 2 blocks: with 4 x 4 blocks of 8 bytes,
    // a 5 x 5 plane is 32 bytes. A read-only format without blocks passes with a footprint of 1 x
    // 1.
    if (w == kLargestFootprint || h == kLargestFootprint || format.GetPlaneSize(0, {w + 1, h + 1}) != 4 * e)
        return false;
    profile.kind = Kind::Blocks;
    profile.blockWidth = w;
    profile.blockHeight = h;

    GuardedPlane plane(Pattern(e, 1), 0, 0, {w, h}, 0);
    Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane.Plane());
    std::vector<bool> seen(std::size_t{w} * h);
    for (std::uint32_t t = 0; t < w * h; ++t) {
        const PixelValue& value = *stream->Read();
        // From here on a mismatch is a failed check and not a reason to return false, since the
        // sizes have already shown the format to be made of blocks.
        FUZZ_CHECK(value.x >= 0 && value.x < w && value.y >= 0 && value.y < h);
        const auto dx = static_cast<std::uint32_t>(value.x);
        const auto dy = static_cast<std::uint32_t>(value.y);
        // w x h reads, all in range and none repeated, mean that each texel comes exactly once.
        // texelOrder[t] is then the place of the t-th texel read.
        FUZZ_CHECK(!seen[dx + std::size_t{w} * dy]);
        seen[dx + std::size_t{w} * dy] = true;
        profile.texelOrder.push_back({dx, dy});
    }
    FUZZ_CHECK(stream->IsAtEnd());
    // Blocks have a single fill tile, so the other three entries are not set here.
    profile.fill[0] = FillTiles(format, e, {w, h}, 0, 1)[0];
    return true;
}

FormatProfile Learn(const PixelFormat& format) {
    FormatProfile profile;
    profile.format = &format;
    profile.elementBytes = format.GetPlaneSize(0, {1, 1});
    // Formats with several planes, no bytes or very large elements are returned unprobed, with the
    // default kind and not Other.
    if (format.GetPlaneCount() != 1 || profile.elementBytes == 0 || profile.elementBytes > 4096) return profile;
    if (format.IsWritable() ? LearnPixels(profile) : LearnBlocks(profile)) return profile;
    profile.kind = Kind::Other;
    return profile;
}

}  // namespace

const std::vector<FormatProfile>& RegisteredFormatProfiles() {
    // The list is built once and returned by reference, so the format pointers in it must stay
    // valid for the rest of the run.
    static const std::vector<FormatProfile> profiles = [] {
        std::vector<FormatProfile> learned;
        for (const auto& [code, format] : Tolk::GetInitializedPixelFormatRegistry().Entries()) {
            FUZZ_CHECK(format && format->GetCode() == code);
            learned.push_back(Learn(*format));
        }
        return learned;
    }();
    return profiles;
}

PixelValue ReadElementAlone(const FormatProfile& profile, const std::uint8_t* element, std::uint32_t dx,
                            std::uint32_t dy) {
    // The models ask for the texels of one element in turn, and making a
    // stream costs some formats far more than reading a texel: the stream over
    // the last element asked for is kept.
    struct Alone {
        const PixelFormat* format = nullptr;
        Dimensions size;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<GuardedPlane> plane;
        // Declared after the plane so that it is destroyed before the memory it reads.
        Tolk::InputPixelStreamPtr stream;
    };
    // One cache shared by all callers and without a lock, so calls must not overlap between
    // threads.
    static Alone last;
    const std::span<const std::uint8_t> bytes(element, profile.elementBytes);
    const Dimensions size{profile.blockWidth, profile.blockHeight};
    // Bytes are compared by content and not by address, because a caller may reuse its buffer for
    // another element.
    if (last.format != profile.format || last.size.width != size.width || last.size.height != size.height ||
        !std::equal(bytes.begin(), bytes.end(), last.bytes.begin(), last.bytes.end())) {
        // The old stream goes before its plane is replaced, as it reads from that plane.
        last.stream.reset();
        last.plane = std::make_unique<GuardedPlane>(bytes, 0, 0, size, 0);
        last.stream = profile.format->CreatePlaneInputStream(last.plane->Plane());
        last.format = profile.format;
        last.size = size;
        last.bytes.assign(bytes.begin(), bytes.end());
    }
    // Seeking each time lets texels be asked for in any order. The value is returned as a copy,
    // since the next call may move or replace the stream.
    last.stream->Seek({dx, dy});
    return *last.stream->Read();
}

// Leaves x and y out, and compares bits: equal NaNs match, 0.0 and -0.0 do not.
bool SameValues(const PixelValue& a, const PixelValue& b) {
    return std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

}  // namespace Fuzz
