/*
 * Checks the byte image that StateInstance writes and reads back. The image starts with an 8-byte
 * tag and a record count. Each record follows with its key and, for each of the 24 written lists,
 * a count and that many 24-byte items. Serialize takes the tag as its argument and Deserialize
 * returns it, or zero for an image that is too short, in which case the records read before the
 * break stay in the instance. The helpers build items and records that can be told apart by
 * content and compute the expected size independently of the class.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/StateInstance.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using playback::StateInstance;
using playback::StateItem;

// Every byte is the same, so a single value identifies the item wherever it turns up in an image.
StateItem Item(std::uint8_t fill) {
    StateItem item;
    std::fill(std::begin(item.bytes), std::end(item.bytes), fill);
    return item;
}

// The sizes are compared first because std::equal with three iterators reads as many elements from
// b as a has.
bool SameItems(const std::vector<StateItem>& a, const std::vector<StateItem>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const StateItem& x, const StateItem& y) {
               return std::equal(std::begin(x.bytes), std::end(x.bytes), std::begin(y.bytes));
           });
}

// Two records with items in every list, written ones and unwritten ones.
StateInstance TwoRecords() {
    StateInstance instance;
    instance.Records().resize(2);
    for (std::size_t r = 0; r < 2; ++r) {
        auto& record = instance.Records()[r];
        record.key = 100 + r;
        // The number of items runs through 0, 1 and 2, shifted by one in the second record: list
        // 31 has one item in the first record and two in the second. The largest fill value is
        // below 256, so none is cut by the cast.
        for (std::size_t list = 0; list < record.lists.size(); ++list)
            for (std::size_t i = 0; i < (list + r) % 3; ++i)
                record.lists[list].push_back(Item(static_cast<std::uint8_t>(list * 7 + i + r)));
    }
    return instance;
}

std::size_t ImageSize(const StateInstance& instance) {
    std::size_t size = 16;
    for (const auto& record : instance.Records()) {
        // Fixed part of a record: the key, then one 8-byte count for each of the 24 lists, present
        // even when a list is empty. The 24 on the next line is the size of an item instead.
        size += 8 + 24 * 8;
        for (auto list : StateInstance::kWrittenLists) size += 24 * record.lists[list].size();
    }
    return size;
}

// The tag is stored with its lowest byte first, so 0x88 leads and 0x11 is the eighth byte. The
// other eight bytes are the record count.
TEST(StateInstance, EmptyInstanceIsTagAndZero) {
    StateInstance empty;
    auto image = empty.Serialize(0x1122334455667788);
    ASSERT_EQ(image.size(), 16u);
    EXPECT_EQ(image[0], 0x88);
    EXPECT_EQ(image[7], 0x11);
    EXPECT_TRUE(std::all_of(image.begin() + 8, image.end(), [](auto b) { return b == 0; }));
    StateInstance read;
    EXPECT_EQ(read.Deserialize(image), 0x1122334455667788u);
    EXPECT_EQ(read.GetCount(), 0u);
}

// Lists outside kWrittenLists have items in the source but must come back empty, so the image does
// not keep the whole instance. Asking for the key of record 2, one past the end, gives 0.
TEST(StateInstance, RoundTripKeepsWrittenListsOnly) {
    const StateInstance source = TwoRecords();
    auto image = source.Serialize(7);
    EXPECT_EQ(image.size(), ImageSize(source));
    StateInstance read;
    ASSERT_EQ(read.Deserialize(image), 7u);
    ASSERT_EQ(read.GetCount(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(read.GetKey(r), source.GetKey(r));
        for (std::size_t list = 0; list < 33; ++list) {
            const bool written = std::find(StateInstance::kWrittenLists.begin(), StateInstance::kWrittenLists.end(),
                                           list) != StateInstance::kWrittenLists.end();
            if (written)
                EXPECT_TRUE(SameItems(read.Records()[r].lists[list], source.Records()[r].lists[list])) << list;
            else
                EXPECT_TRUE(read.Records()[r].lists[list].empty()) << list;
        }
    }
    EXPECT_EQ(read.GetKey(2), 0u);
}

// The reading instance has no offset set, so the sum must already be in the image. The all-ones
// key plus 2 wraps to 1, and 101 becomes 103.
TEST(StateInstance, KeyOffsetIsAddedModulo64Bits) {
    StateInstance source = TwoRecords();
    source.Records()[0].key = ~std::uint64_t{0};
    source.SetKeyOffset(2);
    StateInstance read;
    read.Deserialize(source.Serialize(1));
    EXPECT_EQ(read.GetKey(0), 1u);
    EXPECT_EQ(read.GetKey(1), 103u);
}

// Reads eight bytes, lowest first. An offset too near the end throws through at() instead of
// reading past the image.
std::uint64_t WordAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{image.at(offset + i)} << (8 * i);
    return value;
}

// Every list holds one item marked with its number; the image carries the
// written lists' blocks in their fixed order, 25 before 21, and no other list.
TEST(StateInstance, ListsAreWrittenIn25Before21Order) {
    const std::vector<std::uint8_t> order = {3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                             16, 17, 20, 25, 21, 26, 27, 28, 29, 30, 31, 32};
    StateInstance source;
    source.Records().resize(1);
    source.Records()[0].key = 0x55;
    for (std::size_t list = 0; list < source.Records()[0].lists.size(); ++list)
        source.Records()[0].lists[list].push_back(Item(static_cast<std::uint8_t>(list)));
    const auto image = source.Serialize(0);
    ASSERT_EQ(image.size(), 16 + 8 + order.size() * (8 + 24));
    EXPECT_EQ(WordAt(image, 8), 1u);
    EXPECT_EQ(WordAt(image, 16), 0x55u);
    for (std::size_t block = 0; block < order.size(); ++block) {
        // With one item in each list, every block takes 8 + 24 bytes and starts at a fixed place
        // after the 24 bytes of tag, count and key. List 25 is block 15 at offset 504, and list 21
        // follows at 536.
        const std::size_t offset = 24 + block * (8 + 24);
        EXPECT_EQ(WordAt(image, offset), 1u) << block;
        EXPECT_TRUE(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(offset + 8),
                                image.begin() + static_cast<std::ptrdiff_t>(offset + 32),
                                [&](std::uint8_t byte) { return byte == order[block]; }))
            << "block " << block << " should hold list " << int{order[block]};
    }
}

// Eight bytes would hold a nonzero tag but no record count, so the answer is still 0. The same
// instance then takes the cut image.
TEST(StateInstance, ShortAndTruncatedImagesReturnZero) {
    StateInstance read;
    EXPECT_EQ(read.Deserialize({}), 0u);
    EXPECT_EQ(read.Deserialize(std::vector<std::uint8_t>(8, 1)), 0u);
    EXPECT_EQ(read.GetCount(), 0u);

    const StateInstance source = TwoRecords();
    auto image = source.Serialize(9);
    // The image ends with two 24-byte items of list 31 and the 8-byte count of list 32. Taking off
    // 30 bytes removes that count and 22 bytes of the second item.
    image.resize(image.size() - 30);  // inside the second record's last items
    ASSERT_GT(image.size(), ImageSize(source) - (ImageSize(source) - 16) / 2);
    EXPECT_EQ(read.Deserialize(image), 0u);
    ASSERT_EQ(read.GetCount(), 2u);
    EXPECT_EQ(read.GetKey(0), 100u);
    EXPECT_EQ(read.GetKey(1), 101u);
    for (auto list : StateInstance::kWrittenLists)
        EXPECT_TRUE(SameItems(read.Records()[0].lists[list], source.Records()[0].lists[list]));
    // The second record has the lists before the cut, which falls inside the
    // two items of list 31 (the last list, 32, is empty).
    const auto& second = read.Records()[1];
    const auto& written = StateInstance::kWrittenLists;
    ASSERT_EQ(source.Records()[1].lists[31].size(), 2u);
    ASSERT_TRUE(source.Records()[1].lists[32].empty());
    for (std::size_t block = 0; written[block] != 31; ++block)
        EXPECT_TRUE(SameItems(second.lists[written[block]], source.Records()[1].lists[written[block]])) << block;
    // The first item of list 31 is complete in the image, but a list that cannot be read in full
    // is left empty.
    EXPECT_TRUE(second.lists[31].empty());
}

// The image has the exact size of one record with empty lists, so each count claims far more than
// the bytes could hold. 2^60 items of 24 bytes do not even fit a 64-bit byte count.
TEST(StateInstance, HostileCountsAreRefusedWithoutAllocating) {
    struct Case {
        std::uint64_t record_count;
        std::uint64_t item_count;
    };
    for (Case c : {Case{~std::uint64_t{0}, 0}, Case{std::uint64_t{1} << 30, 0}, Case{1, ~std::uint64_t{0}}, Case{1, std::uint64_t{1} << 60}}) {
        std::vector<std::uint8_t> image(16 + 8 + 24 * 8, 0);
        // The record count is at offset 8. The key fills offsets 16 to 23, so the first list's
        // count starts at 24.
        for (int i = 0; i < 8; ++i) image[8 + i] = static_cast<std::uint8_t>(c.record_count >> (8 * i));
        for (int i = 0; i < 8; ++i) image[24 + i] = static_cast<std::uint8_t>(c.item_count >> (8 * i));
        StateInstance read;
        EXPECT_EQ(read.Deserialize(image), 0u);
        EXPECT_LE(read.GetCount(), 1u);
    }
}

// Called through a const reference to the interface, the way a host that knows only the interface
// gets the handle.
TEST(StateInstance, HandleIsEmpty) {
    StateInstance instance;
    const np::IStateInstance& host = instance;
    auto handle = host.GetHandle();
    EXPECT_EQ(handle.words[0], 0u);
    EXPECT_EQ(handle.words[1], 0u);
}

}  // namespace
