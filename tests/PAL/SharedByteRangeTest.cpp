/*
 * Checks how SharedByteRange, a begin and end with an optional shared owner of the bytes, behaves
 * when cloned, moved, copied and compared, and how CopyBytes moves data between two ranges. The
 * tests start from small buffers of known bytes and compare pointers and owners as well as
 * contents, because two ranges can hold equal bytes without sharing memory. The CopyBytes cases
 * come from a table of offsets into an 8-byte source.
 */
#include "Utils/PAL/SharedByteRange.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace {

// The byte at offset i is i + 1, so a wrong offset shows in the value. Past 255 bytes the numbers
// wrap to 0.
SharedByteRange Counting(std::size_t size) {
    SharedByteRange range = SharedByteRange::Allocate(size);
    std::iota(range.begin(), range.end(), std::uint8_t{1});
    return range;
}

TEST(SharedByteRangeTest, CloneOfAnEmptyViewIsEmptyWithoutOwner) {
    const SharedByteRange owned = Counting(8);
    // The second view is empty but has a non-null begin and an owner. Its clone must drop both,
    // just like the clone of a default range.
    for (const SharedByteRange& empty : {SharedByteRange(), SharedByteRange(owned.begin() + 3, 0, owned.owner())}) {
        const SharedByteRange clone = empty.Clone();
        EXPECT_EQ(clone.owner(), nullptr);
        EXPECT_EQ(clone.begin(), nullptr);
        EXPECT_EQ(clone.end(), nullptr);
    }
}

TEST(SharedByteRangeTest, CloneOfAnUnownedViewOwnsItsBytes) {
    auto memory = std::make_unique<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9, 8, 7, 6});
    const SharedByteRange clone = SharedByteRange::View(memory->data(), memory->size()).Clone();
    // The viewed memory is freed before the clone is read, so the comparison below holds only if
    // the clone has bytes of its own.
    memory.reset();
    ASSERT_NE(clone.owner(), nullptr);
    EXPECT_EQ(clone.owner()->data(), clone.begin());
    EXPECT_EQ(std::vector<std::uint8_t>(clone.begin(), clone.end()), (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

TEST(SharedByteRangeTest, MoveAssignmentEmptiesTheSourceAndReleasesTheTargetsOwner) {
    SharedByteRange source = Counting(4);
    SharedByteRange target = Counting(2);
    // A weak pointer watches the target's old buffer without keeping it alive; it expires once the
    // assignment has dropped the last owner.
    const std::weak_ptr<std::vector<std::uint8_t>> previous = target.owner();
    std::uint8_t* const bytes = source.begin();
    target = std::move(source);
    EXPECT_TRUE(previous.expired());
    EXPECT_EQ(target.begin(), bytes);
    EXPECT_EQ(target.size(), 4u);
    EXPECT_EQ(source.owner(), nullptr);
    EXPECT_EQ(source.begin(), nullptr);
    EXPECT_EQ(source.end(), nullptr);
}

TEST(SharedByteRangeTest, SelfMoveKeepsTheBytes) {
    SharedByteRange range = Counting(4);
    std::uint8_t* const bytes = range.begin();
    // The alias makes this a real self-move without naming one variable on both sides, which
    // compilers may warn about. An assignment that emptied its source last would lose the bytes
    // here.
    SharedByteRange& alias = range;
    range = std::move(alias);
    ASSERT_NE(range.owner(), nullptr);
    EXPECT_EQ(range.begin(), bytes);
    EXPECT_EQ(range.size(), 4u);
    EXPECT_EQ(range.begin()[3], 4);
}

TEST(SharedByteRangeTest, CopySharesTheOwnerForItsLifetime) {
    const SharedByteRange range = Counting(4);
    // The count is compared with a baseline, not with a fixed number, so only the change made by
    // the copy matters.
    const long before = range.owner().use_count();
    {
        const SharedByteRange copy = range.Copy();
        EXPECT_EQ(range.owner().use_count(), before + 1);
        EXPECT_EQ(copy.begin(), range.begin());
        EXPECT_EQ(copy.end(), range.end());
    }
    EXPECT_EQ(range.owner().use_count(), before);
}

// Inequality looks at the two positions only: the last pair has the same begin and end but
// different owners, and is not unequal.
TEST(SharedByteRangeTest, PositionsDifferByBeginOrEndButNotByOwner) {
    const SharedByteRange range = Counting(8);
    EXPECT_TRUE(SharedByteRange(range.begin(), 4, nullptr) != SharedByteRange(range.begin(), 5, nullptr));
    EXPECT_TRUE(SharedByteRange(range.begin(), 4, nullptr) != SharedByteRange(range.begin() + 1, 3, nullptr));
    EXPECT_FALSE(SharedByteRange(range.begin(), 4, nullptr) != SharedByteRange(range.begin(), 4, range.owner()));
}

struct CopyCase {
    const char* name;
    std::size_t first;        // offset of the first position in the 8-byte source
    std::size_t last;         // offset of the last position; past 8 means a position elsewhere
    std::size_t destination;  // bytes of room
    std::size_t copied;
};

class CopyBytesTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyBytesTest, CopiesUpToLastWithinBothRangesAndAdvancesTheDestination) {
    const CopyCase& c = GetParam();
    const SharedByteRange source = Counting(8);
    // The destination sits inside a larger buffer, whose bytes past it must stay untouched.
    const SharedByteRange buffer = SharedByteRange::Allocate(16);
    const SharedByteRange destination = buffer.SubRange(0, c.destination);
    const SharedByteRange first = source.DropFront(c.first);
    // An offset past 8 is replaced by a default range, whose null begin lies outside the source.
    const SharedByteRange last = c.last <= 8 ? source.DropFront(c.last) : SharedByteRange();
    const SharedByteRange advanced = CopyBytes(first, last, destination);
    EXPECT_EQ(advanced.begin(), destination.begin() + c.copied);
    EXPECT_EQ(advanced.end(), destination.end());
    EXPECT_EQ(advanced.owner(), buffer.owner());
    // Bytes past the copied count must still be 0, the value a fresh allocation is expected to
    // hold. This covers the rest of the destination and the buffer behind it.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        EXPECT_EQ(buffer.begin()[i], i < c.copied ? first.begin()[i] : 0) << i;
}

// When the last position is not ahead of the first within the source, the copy runs to the
// source's end: first 4 and last 1 give 8 - 4 = 4 bytes, and so does a last position elsewhere.
// With 3 bytes of room only 3 are copied, and the advanced range is empty.
INSTANTIATE_TEST_SUITE_P(Cases, CopyBytesTest,
                         testing::Values(CopyCase{"Whole", 0, 8, 8, 8}, CopyCase{"UpToLast", 0, 5, 8, 5},
                                         CopyCase{"Nothing", 3, 3, 8, 0}, CopyCase{"ShortDestination", 0, 8, 3, 3},
                                         CopyCase{"LastBeforeFirst", 4, 1, 8, 4},
                                         CopyCase{"LastElsewhere", 4, 9, 8, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
