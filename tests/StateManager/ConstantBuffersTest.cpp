/*
 * Checks how the state manager lists the constant buffers bound within ranges of API calls. The
 * first test covers the arithmetic of a single window on its own. The fixture then appends draws
 * with bindings to a frame, opens the capture at the first query and asks either for the light
 * answer, with a record per listed binding, or for the full one, with a record per buffer that
 * holds its merged windows and bytes. Draws and recording calls therefore have to be added before
 * that first query. Further tests settle which recorded range a record carries and which ergs are
 * asked at all.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/ConstantBufferDescriptions.h"
#include "tests/StateManager/CaptureFixture.h"
#include "tests/StateManager/RangeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace StateManagerTest {
namespace {

using brevane::standin::ApiRangeObject;
using brevane::standin::CommittedResourceObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

using Views = std::map<std::uint64_t, std::uint64_t>;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::vector<std::uint8_t> Bytes(std::size_t count) { return std::vector<std::uint8_t>(count, 0x5A); }

TEST(BoundWindows, AWindowIsItsSizeOrTheRestOfTheBuffer) {
    using ostrum::qel::BoundWindowSize;
    // A binding is written as resource, size, offset, so the lambda swaps its arguments; the lists
    // in the tests below follow the binding's order. The buffer size is fixed at 1024 bytes.
    const auto window = [](std::uint64_t offset, std::uint64_t size) {
        return BoundWindowSize(ConstantBufferBinding{nullptr, size, offset}, 1024);
    };
    EXPECT_EQ(window(0, 256), 256u);
    // Size zero stands for the rest of the buffer: 1024 - 64 = 960.
    EXPECT_EQ(window(64, 0), 960u);
    EXPECT_EQ(window(768, 256), 256u);
    // The window would end at 768 + 512 = 1280, so it is cut to the 256 bytes that remain.
    EXPECT_EQ(window(768, 512), 256u);
    EXPECT_EQ(window(1023, 0), 1u);
    // A window at the end is empty; windows that start past it or whose end does not fit open nothing.
    EXPECT_EQ(window(1024, 0), 0u);
    EXPECT_EQ(window(1024, 16), 0u);
    // One byte past the end gives no window at all, which callers can tell from the empty window
    // at 1024.
    EXPECT_EQ(window(1025, 0), std::nullopt);
    EXPECT_EQ(window(4096, 16), std::nullopt);
    // In 64 bits 512 + kMax wraps round to 511, which a plain check of the end against 1024 would
    // accept.
    EXPECT_EQ(window(512, kMax), std::nullopt);
}

// Draws binding constant buffers; calls of id 27 after them record the ranges
// their buffers are listed under.
class ConstantBuffers : public ::testing::Test {
protected:
    ConstantBuffers() {
        list = frame.List(frame.Pipeline(7));
        buffer = frame.builder.Buffer(501, Bytes(1024), "Per frame");
        other = frame.builder.Buffer(502, Bytes(256), "Per draw");
    }

    std::shared_ptr<ApiRangeObject> Draw(std::vector<ConstantBufferBinding> bindings) {
        auto erg = frame.builder.DrawInstanced(list, {3, 1, 0, 0});
        // The erg is already in the builder when its bindings are set, which works because the
        // capture is built later, at the first query.
        erg->constantBuffers = std::move(bindings);
        return erg;
    }

    // A call that records the last erg before it.
    void Recording() { frame.builder.Call("Present"); }

    std::vector<BufferResource> Buffers(const std::shared_ptr<ApiRangeObject>& erg, bool withContents) {
        // The capture is built and opened once, on the first query, and reused after that. Ergs
        // appended later are not part of it.
        if (!opened.manager) opened = Open(frame.builder.Build());
        return opened.manager->GetBuffersForRange(Range(erg), withContents);
    }

    static ApiRange Range(const std::shared_ptr<ApiRangeObject>& erg) {
        return {2, erg->begin, static_cast<std::uint32_t>(erg->end)};
    }

    static Views ViewsOf(const BufferResource& record) { return record.views; }

    Frame frame;
    Opened opened;
    std::shared_ptr<CommandListObject> list;
    std::shared_ptr<CommittedResourceObject> buffer;
    std::shared_ptr<CommittedResourceObject> other;
};

TEST_F(ConstantBuffers, TheLightAnswerListsEveryBindingOfABufferWithContents) {
    // A leading call moves the draw off index zero, where the record range follows a rule of its
    // own, tested further down.
    frame.Call();
    auto empty = frame.builder.Buffer(503, {}, "Empty");
    // Five bindings give three records: the null resource and the buffer without bytes drop out,
    // while buffer 501 is listed once for each of its two bindings.
    const auto draw = Draw({{buffer, 256, 0}, {nullptr, 16, 0}, {empty, 0, 0}, {buffer, 256, 256}, {other, 0, 0}});
    Recording();
    const std::vector<BufferResource> records = Buffers(draw, false);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].resourceId, 501u);
    EXPECT_EQ(records[0].objectId, 501u);
    EXPECT_EQ(records[0].name, "Per frame");
    EXPECT_EQ(records[0].size, 1024u);
    EXPECT_EQ(records[0].range, Range(draw));
    EXPECT_THAT(records[0].views, IsEmpty());
    EXPECT_TRUE(records[0].data.empty());
    EXPECT_EQ(records[1].resourceId, 501u);
    EXPECT_EQ(records[2].resourceId, 502u);
}

TEST_F(ConstantBuffers, TheFullAnswerMergesTheWindowsOfEachBuffer) {
    frame.Call();
    // The bindings mix both buffers and repeat offset 256, so the test covers grouping by buffer
    // as well as two windows that start at the same place.
    const auto draw = Draw({{other, 0, 0},
                            {buffer, 256, 0},
                            {buffer, 256, 256},
                            {buffer, 0, 64},
                            {buffer, 512, 768},
                            {buffer, 16, 256},
                            {nullptr, 16, 0},
                            {other, 16, 256}});
    Recording();
    const std::vector<BufferResource> records = Buffers(draw, true);
    ASSERT_EQ(records.size(), 2u);
    // In the order of the buffers' bytes in memory.
    EXPECT_LT(records[0].data.begin(), records[1].data.begin());
    // Where the two buffers lie in memory is not fixed, so the test finds out which record came
    // first instead of assuming it.
    const bool bufferFirst = records[0].resourceId == 501u;
    const BufferResource& record = records[bufferFirst ? 0 : 1];
    EXPECT_EQ(record.resourceId, 501u);
    EXPECT_EQ(record.name, "Per frame");
    EXPECT_EQ(record.size, 1024u);
    EXPECT_EQ(record.range, Range(draw));
    // Windows are keyed by offset. Size 0 at 64 becomes 960, and 512 at 768 is cut to 256. Offset
    // 256 is bound with 256 and later with 16, and the later binding wins even though it is
    // smaller.
    EXPECT_THAT(ViewsOf(record), ElementsAre(Pair(0u, 256u), Pair(64u, 960u), Pair(256u, 16u), Pair(768u, 256u)));
    SharedByteRange contents;
    buffer->GetData(&contents);
    EXPECT_EQ(record.data, contents);
    // The same owner shows that the record shares the buffer's bytes and does not hold a copy.
    EXPECT_EQ(record.data.owner(), contents.owner());
    // A window at the buffer's end is listed, empty.
    EXPECT_THAT(ViewsOf(records[bufferFirst ? 1 : 0]), ElementsAre(Pair(0u, 256u), Pair(256u, 0u)));
}

// A resource that reports contents it does not hold.
class HollowResource final : public ostrum::D3D12CommittedResource {
public:
    std::uint64_t GetId() const override { return 504; }
    const D3D12_RESOURCE_DESC* GetDesc() const override { return nullptr; }
    std::uint32_t GetResourceType() const override { return 0; }
    void GetData(SharedByteRange* out) const override { *out = SharedByteRange(); }
    // The size is nonzero although GetData hands out an empty range, so the light answer lists
    // this resource and the full answer drops it.
    std::uint64_t GetDataSize() const override { return 64; }
};

TEST_F(ConstantBuffers, WindowsOutsideTheBufferAndMissingBytesAreNotDescribed) {
    frame.Call();
    const auto hollow = std::make_shared<HollowResource>();
    // The first window starts past the 1024 bytes, the end of the second overflows and the third
    // resource has no bytes, which leaves only buffer 502.
    const auto draw = Draw({{buffer, 16, 2048}, {buffer, kMax, 16}, {hollow, 0, 0}, {other, 0, 0}});
    Recording();
    const std::vector<BufferResource> records = Buffers(draw, true);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].resourceId, 502u);
    // The light answer lists them all: it describes no bytes.
    EXPECT_EQ(Buffers(draw, false).size(), 4u);
}

TEST_F(ConstantBuffers, TheRecordRangeIsTheOneRecordedAtOrAfterTheEnd) {
    frame.Call();
    const auto first = Draw({{buffer, 0, 0}});
    Recording();
    // No recording call stands between the second and third draws, so the second has no recorded
    // range of its own.
    const auto second = Draw({{buffer, 0, 0}});
    const auto third = Draw({{buffer, 0, 0}});
    Recording();
    // Nothing is recorded after this draw, so the lookup finds no range at or after its end,
    // raises the alert and returns an empty list.
    const auto last = Draw({{buffer, 0, 0}});
    // Installed before the first query, so alerts raised while the capture is opened would be
    // caught as well.
    Alerts alerts;
    EXPECT_EQ(Buffers(first, false).at(0).range, Range(first));
    // The range recorded after the second and third draws is the third's.
    EXPECT_EQ(Buffers(second, false).at(0).range, Range(third));
    EXPECT_EQ(Buffers(third, true).at(0).range, Range(third));
    EXPECT_THAT(alerts.Messages(), IsEmpty());
    EXPECT_THAT(Buffers(last, false), IsEmpty());
    EXPECT_THAT(alerts.Messages(), ElementsAre("collapsed_range_it != m_collapsedRangeEndToRange.end(): "));
    EXPECT_THAT(alerts.Functions(), ElementsAre("ostrum::qel::StateManager::GetBuffersForRange"));
}

// There is no leading call and no recording here, yet a record comes back: a range that ends at
// zero is used as it is, without the lookup.
TEST_F(ConstantBuffers, ARangeEndingAtIndexZeroIsItsOwnRecordRange) {
    const auto draw = Draw({{buffer, 0, 0}});
    EXPECT_EQ(Buffers(draw, false).at(0).range, (ApiRange{2, 0, 0}));
}

TEST_F(ConstantBuffers, OnlyDrawsAndDispatchesAreAsked) {
    frame.Call();
    // The builder is called directly because Frame::Erg returns only an index, while the bindings
    // have to be set on the erg itself.
    auto clear = frame.builder.Erg(0, list, "ClearRenderTargetView");
    clear->constantBuffers = {{buffer, 0, 0}};
    auto dispatch = frame.builder.Erg(2, frame.ComputeList(frame.ComputePipeline(9)), "Dispatch");
    dispatch->constantBuffers = {{other, 0, 0}};
    Recording();
    brevane::standin::ClearJournal();
    EXPECT_THAT(Buffers(clear, true), IsEmpty());
    // Counts the journal lines for constant buffer queries; each comparison adds 0 or 1. The count
    // runs on from the moment the journal was cleared, so an unchanged number means nothing new
    // was asked.
    const auto asked = [] {
        std::size_t count = 0;
        for (const std::string& line : brevane::standin::Journal()) {
            count += line.starts_with("GetConstantBuffersAtErg");
        }
        return count;
    };
    EXPECT_EQ(asked(), 0u);
    EXPECT_EQ(Buffers(dispatch, true).size(), 1u);
    EXPECT_EQ(asked(), 1u);
    // A range past the last call asks nothing either.
    EXPECT_THAT(opened.manager->GetBuffersForRange({2, 0, 1000}, false), IsEmpty());
    EXPECT_EQ(asked(), 1u);
}

TEST_F(ConstantBuffers, SeveralRangesListEachBufferOnceFromItsFirstRange) {
    frame.Call();
    const auto first = Draw({{other, 0, 0}});
    Recording();
    const auto second = Draw({{buffer, 0, 0}, {other, 0, 0}});
    Recording();
    // Opened by hand because GetBuffersForRanges is called on the manager directly, without the
    // Buffers helper that opens on demand.
    opened = Open(frame.builder.Build());
    const std::vector<BufferResource> records =
        opened.manager->GetBuffersForRanges({Range(first), Range(second)}, false);
    ASSERT_EQ(records.size(), 2u);
    // The result does not follow the order of the ranges: buffer 501, bound only in the second
    // range, comes first. Buffer 502 is bound in both ranges and keeps the first.
    EXPECT_EQ(records[0].resourceId, 501u);
    EXPECT_EQ(records[0].range, Range(second));
    EXPECT_EQ(records[1].resourceId, 502u);
    EXPECT_EQ(records[1].range, Range(first));
    EXPECT_THAT(opened.manager->GetBuffersForRanges({}, true), IsEmpty());
}

TEST(ConstantBuffersOfTheSample, TheIndexedDrawBindsOneBufferTwice) {
    const Opened opened = Open(brevane::standin::SampleCapture());
    const std::vector<BufferResource> records = opened.manager->GetBuffersForRange({2, 2, 3}, true);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "Constants");
    // The window of 64 bytes at 128 lies inside the one of 256 at 0, and both stay listed: windows
    // with different offsets are not joined.
    EXPECT_THAT(records[0].views, ElementsAre(Pair(0u, 256u), Pair(128u, 64u)));
    EXPECT_EQ(records[0].data.size(), 256u);
}

}  // namespace
}  // namespace StateManagerTest
