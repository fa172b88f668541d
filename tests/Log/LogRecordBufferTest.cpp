#include "Utils/Log/LogRecordBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

TEST(LogRecordBufferTest, HandsOutEachOfTheThousandSlotsOnceThenRefuses) {
    auto buffer = std::make_unique<CLogRecordBuffer>();
    std::set<CLogRecord*> slots;
    bool wake = false;
    for (std::size_t i = 0; i < CLogRecordBuffer::kCapacity; ++i) {
        CLogRecord* slot = buffer->Reserve(wake);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot, &(*buffer)[i]);
        slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), CLogRecordBuffer::kCapacity);
    EXPECT_EQ(buffer->Reserve(wake), nullptr) << "the 1001st reservation";
    EXPECT_EQ(buffer->Reserved(), CLogRecordBuffer::kCapacity);
}

TEST(LogRecordBufferTest, OnlyThe501stReservationWakes) {
    auto buffer = std::make_unique<CLogRecordBuffer>();
    for (std::size_t i = 0; i < CLogRecordBuffer::kCapacity; ++i) {
        bool wake = false;
        buffer->Reserve(wake);
        EXPECT_EQ(wake, i == CLogRecordBuffer::kWakeCount) << i;
    }
}

TEST(LogRecordBufferTest, ResetsOnlyOverExactlyTheConsumedSlots) {
    auto buffer = std::make_unique<CLogRecordBuffer>();
    bool wake = false;
    for (int i = 0; i < 3; ++i) buffer->Reserve(wake);
    EXPECT_FALSE(buffer->TryReset(2)) << "a third slot is still reserved";
    EXPECT_EQ(buffer->Reserved(), 3u);
    EXPECT_TRUE(buffer->TryReset(3));
    EXPECT_EQ(buffer->Reserved(), 0u);
    EXPECT_EQ(buffer->Reserve(wake), &(*buffer)[0]);
}

}  // namespace
