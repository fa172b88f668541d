#include "Utils/Log/LogRecordBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void FillSlot(CLogRecord* slot, const std::string& message) {
    CLogRecord::Fill(slot, "Tolk", "ERROR", "ns::F", "buffer.cpp", 1, message, nullptr);
}

class LogRecordBufferTest : public testing::Test {
protected:
    // The messages of the slots the pass consumed, in order; the count of slots set aside.
    std::size_t Drain(std::chrono::nanoseconds patience = 1s) {
        return m_buffer->Drain([&](const CLogRecord& record) { m_consumed.push_back(record.message); }, patience);
    }
    CLogRecord* Reserve() {
        bool wake = false;
        return m_buffer->Reserve(wake);
    }

    std::unique_ptr<CLogRecordBuffer> m_buffer = std::make_unique<CLogRecordBuffer>();
    std::vector<std::string> m_consumed;
};

TEST_F(LogRecordBufferTest, HandsOutEachOfTheThousandSlotsOnceThenRefusesUntilDrained) {
    std::set<CLogRecord*> slots;
    std::vector<CLogRecord*> order;
    for (std::size_t i = 0; i < CLogRecordBuffer::kCapacity; ++i) {
        CLogRecord* slot = Reserve();
        ASSERT_NE(slot, nullptr) << i;
        slots.insert(slot);
        order.push_back(slot);
        FillSlot(slot, std::to_string(i));
    }
    EXPECT_EQ(slots.size(), CLogRecordBuffer::kCapacity);
    EXPECT_EQ(Reserve(), nullptr) << "the 1001st reservation";
    EXPECT_EQ(Drain(), 0u);
    ASSERT_EQ(m_consumed.size(), CLogRecordBuffer::kCapacity);
    for (std::size_t i = 0; i < m_consumed.size(); ++i) EXPECT_EQ(m_consumed[i], std::to_string(i));
    EXPECT_EQ(Reserve(), order.front()) << "the drained buffer starts over";
}

TEST_F(LogRecordBufferTest, OnlyThe501stReservationWakes) {
    for (std::size_t i = 0; i < CLogRecordBuffer::kCapacity; ++i) {
        bool wake = false;
        m_buffer->Reserve(wake);
        EXPECT_EQ(wake, i == CLogRecordBuffer::kWakeCount) << i;
    }
}

TEST_F(LogRecordBufferTest, DrainWaitsForASlotBeingFilled) {
    FillSlot(Reserve(), "first");
    CLogRecord* late = Reserve();
    std::thread producer([&] {
        std::this_thread::sleep_for(50ms);
        FillSlot(late, "late");
    });
    EXPECT_EQ(Drain(), 0u);
    producer.join();
    EXPECT_EQ(m_consumed, (std::vector<std::string>{"first", "late"}));
}

TEST_F(LogRecordBufferTest, SlotNeverFilledIsSetAsideAndNotHandedOutUntilItCompletes) {
    CLogRecord* stuck = Reserve();
    FillSlot(Reserve(), "after");
    EXPECT_EQ(Drain(10ms), 1u);
    EXPECT_EQ(m_consumed, (std::vector<std::string>{"after"}));

    // Its producer may still fill it: the next round hands out every other slot.
    std::vector<CLogRecord*> round;
    while (CLogRecord* slot = Reserve()) round.push_back(slot);
    EXPECT_EQ(round.size(), CLogRecordBuffer::kCapacity - 1);
    EXPECT_EQ(std::count(round.begin(), round.end(), stuck), 0);
    for (CLogRecord* slot : round) FillSlot(slot, "round");
    FillSlot(stuck, "finally");
    m_consumed.clear();
    EXPECT_EQ(Drain(10ms), 0u);
    EXPECT_EQ(m_consumed.front(), "finally") << "consumed once it completed";
    EXPECT_EQ(m_consumed.size(), CLogRecordBuffer::kCapacity);

    // Emptied, it is handed out again once the round it was skipped in is over.
    EXPECT_EQ(Reserve(), stuck);
}

TEST_F(LogRecordBufferTest, SetAsideSlotIsSkippedUntilARoundHasPassedItAfterItCompleted) {
    FillSlot(Reserve(), "0");
    FillSlot(Reserve(), "1");
    CLogRecord* stuck = Reserve();
    EXPECT_EQ(Drain(1ms), 1u);

    // A short round: the late fill is consumed, but this round never reached the stuck index.
    FillSlot(Reserve(), "short round");
    FillSlot(stuck, "late");
    EXPECT_EQ(Drain(1ms), 0u);
    EXPECT_EQ(m_consumed, (std::vector<std::string>{"0", "1", "late", "short round"}));

    // Still skipped in the next round, whose reservations may have read its flag before the release.
    std::vector<CLogRecord*> round{Reserve(), Reserve(), Reserve()};
    EXPECT_EQ(std::count(round.begin(), round.end(), stuck), 0);
    for (CLogRecord* slot : round) FillSlot(slot, "round");
    EXPECT_EQ(Drain(1ms), 0u);
    const std::vector<CLogRecord*> after{Reserve(), Reserve(), Reserve()};
    EXPECT_EQ(after[2], stuck) << "back in service";
}

}  // namespace
