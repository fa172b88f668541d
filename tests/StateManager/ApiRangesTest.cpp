/*
 * Opens small captures and checks the range tables that a StateManager keeps by type. Type 2 comes
 * from the ergs, types 5 and 12 are cut at the last erg, type 6 is merged into runs of one
 * program, and type 7 joins type-6 runs with equal shader sets. A test typically adds calls, draws
 * and raw ranges to a Frame, opens the built capture and reads the tables through GetApiRanges or
 * FindApiRange. Calls are numbered in the order they are made, so moving a Draw or Call changes
 * the expected indices. Lookups throw until the tables have been filled.
 */
#include "tests/StateManager/CaptureFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace StateManagerTest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The answer for a type that has a table in which no range holds the index. A type without a table
// throws instead.
constexpr ApiRange kNotFound{0, 0xFFFFFFFFu, 0xFFFFFFFFu};

// Plain calls until the next call made has the index.
void CallsUpTo(Frame& frame, std::uint32_t index) {
    while (frame.builder.capture().calls.size() < index) frame.Call();
}

// Ergs ending at 10 and 20, and ranges of other types.
class ClippingTest : public ::testing::Test {
protected:
    // Filling up to 10 and 20 makes the next draw land on exactly that index. The plain calls up
    // to 31 follow the last erg, so the ranges that end at 25 or 30 still name real calls and are
    // cut because of the erg, not for want of calls.
    ClippingTest() {
        auto list = frame.List(frame.Pipeline(7));
        CallsUpTo(frame, 10);
        frame.Draw(list);
        CallsUpTo(frame, 20);
        frame.Draw(list);
        CallsUpTo(frame, 31);
    }

    Frame frame;
};

TEST_F(ClippingTest, RangesOfOtherTypesAreCutAtTheLastErg) {
    // The last erg ends at 20. So 15 to 30 becomes 15 to 20, 20 to 25 shrinks to the single index
    // 20, and 0 to 5 stays. 21 to 25 begins after the erg and is dropped. The others keep the
    // order in which they were added.
    for (auto [begin, end] : {std::pair{15u, 30u}, {21u, 25u}, {20u, 25u}, {0u, 5u}}) {
        frame.builder.Range(5, begin, end, nullptr);
        frame.builder.Range(12, begin, end, nullptr);
    }
    const Opened opened = Open(frame.builder.Build());
    for (std::uint32_t type : {5u, 12u}) {
        EXPECT_THAT(opened.manager->GetApiRanges(type),
                    ElementsAre(ApiRange{type, 15, 20}, ApiRange{type, 20, 20}, ApiRange{type, 0, 5}))
            << type;
    }
    // An erg range begins one past the end of the erg before it, so the plain calls from 11 to 19
    // belong to the draw at 20.
    EXPECT_THAT(opened.manager->GetApiRanges(2), ElementsAre(ApiRange{2, 0, 10}, ApiRange{2, 11, 20}));
}

// The range from 40 to 50 lies past all 31 calls and is still kept as it is, since only an erg
// sets a limit.
TEST(ApiRanges, WithoutErgsNoRangeIsCut) {
    Frame frame;
    CallsUpTo(frame, 31);
    frame.builder.Range(5, 15, 30, nullptr);
    frame.builder.Range(12, 40, 50, nullptr);
    const Opened opened = Open(frame.builder.Build());
    EXPECT_THAT(opened.manager->GetApiRanges(5), ElementsAre(ApiRange{5, 15, 30}));
    EXPECT_THAT(opened.manager->GetApiRanges(12), ElementsAre(ApiRange{12, 40, 50}));
}

TEST_F(ClippingTest, FindApiRangeAnswersTheRangeHoldingTheIndex) {
    const Opened opened = Open(frame.builder.Build());
    StateManager& manager = *opened.manager;
    EXPECT_EQ(manager.FindApiRange(0, 2), (ApiRange{2, 0, 10}));
    EXPECT_EQ(manager.FindApiRange(10, 2), (ApiRange{2, 0, 10}));
    EXPECT_EQ(manager.FindApiRange(11, 2), (ApiRange{2, 11, 20}));
    // Call 21 exists, but it comes after the last erg and so belongs to no range.
    EXPECT_EQ(manager.FindApiRange(21, 2), kNotFound);
    // No type-5 ranges: looked up again each time, never found.
    EXPECT_EQ(manager.FindApiRange(3, 5), kNotFound);
    // Type 5 has an empty table and answers with kNotFound, while type 4 has no table at all.
    EXPECT_THROW(manager.FindApiRange(3, 4), std::out_of_range);
}

TEST(ApiRanges, FindApiRangeBetweenTwoRangesFindsNone) {
    Frame frame;
    auto list = frame.List(frame.Pipeline(7));
    frame.Draw(list);
    CallsUpTo(frame, 5);
    auto erg = frame.builder.Erg(1, list, "DrawInstanced");
    // The erg is changed before the capture is built. It now covers 4 to 5, which leaves a gap
    // after the first draw, and index 2 falls into it. The lookup must therefore check the
    // beginning of a range as well as its end.
    erg->begin = 4;
    const Opened opened = Open(frame.builder.Build());
    EXPECT_EQ(opened.manager->FindApiRange(2, 2), kNotFound);
    EXPECT_EQ(opened.manager->FindApiRange(4, 2), (ApiRange{2, 4, 5}));
}

TEST(ApiRanges, AbsentTypesThrowAndPresentOnesMayBeEmpty) {
    Frame frame;
    frame.Call();
    const Opened opened = Open(frame.builder.Build());
    // Written out by hand because EXPECT_THROW cannot look at the message, and the wording is
    // compared here too.
    try {
        opened.manager->GetApiRanges(4);
        ADD_FAILURE() << "type 4 was found";
    } catch (const std::out_of_range& failure) {
        EXPECT_STREQ(failure.what(), "invalid unordered_map<K, T> key");
    }
    for (std::uint32_t type : {2u, 3u, 5u, 7u, 12u}) EXPECT_THAT(opened.manager->GetApiRanges(type), IsEmpty());
    // Without ergs nothing is cut, and an empty type-6 list leaves one open run.
    EXPECT_THAT(opened.manager->GetApiRanges(6), ElementsAre(ApiRange{6, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(ApiRanges, AFrameFileWithoutEngineObjectLeavesTheTableEmpty) {
    // Kept in a local variable because the manager receives only a weak pointer. Without this
    // owner the frame file would be gone before Initialize runs.
    auto frameFile = std::make_shared<ostrum::qel::FrameFile>("no engine", HostArgument{}, false, nullptr);
    StateManager manager{std::weak_ptr<IFrameFile>(frameFile)};
    // Created before Initialize, so that the alert raised during it is collected.
    Alerts alerts;
    manager.Initialize(nullptr);
    EXPECT_THAT(alerts.Messages(), ElementsAre("pDXFrameFile: "));
    EXPECT_THAT(alerts.Functions(), ElementsAre("ostrum::qel::StateManager::FillApiRanges"));
    // The table is left without any types, so even type 2 throws here, where an opened capture
    // without ergs gives an empty list.
    EXPECT_THROW(manager.GetApiRanges(2), std::out_of_range);
    EXPECT_TRUE(manager.GetStateGroups().empty());
}

TEST(ApiRanges, BeforeInitialisationEveryTypeIsAbsent) {
    StateManager manager{std::weak_ptr<IFrameFile>()};
    EXPECT_THROW(manager.GetApiRanges(2), std::out_of_range);
    EXPECT_THROW(manager.FindApiRange(0, 2), std::out_of_range);
    // Resetting every erg's resources asks for the erg ranges.
    EXPECT_THROW(manager.ResetAllResources(), std::out_of_range);
}

TEST(ApiRanges, ConsecutiveRangesOfOneProgramCollapse) {
    Frame frame;
    frame.Call();
    auto seven = frame.Pipeline(7);
    const std::uint32_t a = frame.Draw(frame.List(seven));
    const std::uint32_t b = frame.Draw(frame.List(seven));
    const std::uint32_t clear = frame.Erg(0, frame.List(seven));
    const std::uint32_t c = frame.Draw(frame.List(frame.Pipeline(8)));
    // Each range covers a single index, so any longer type-6 range in the result comes from
    // merging. The draws a and b use the same program through two different lists, and c uses
    // another program and starts a new run.
    for (std::uint32_t end : {a, b, clear, c}) frame.builder.Range(6, end, end, nullptr);
    const Opened opened = Open(frame.builder.Build());
    // The clear has no program, so it extends the run before it.
    EXPECT_THAT(opened.manager->GetApiRanges(6), ElementsAre(ApiRange{6, a, clear}, ApiRange{6, c, c}));
}

// The twin is a program of its own with the vertex and pixel shader of the first. Type 6 goes by
// program and keeps a and b apart, while type 7 compares the shaders and joins them.
TEST(ApiRanges, ProgramRunsWithEqualShaderSetsMergeIntoOneType7Range) {
    Frame frame;
    frame.Call();
    auto seven = frame.Pipeline(7);
    auto twin = frame.Pipeline(17);
    twin->vertex = seven->vertex;
    twin->pixel = seven->pixel;
    twin->Finish();
    const std::uint32_t a = frame.Draw(frame.List(seven));
    const std::uint32_t b = frame.Draw(frame.List(twin));
    const std::uint32_t c = frame.Draw(frame.List(frame.Pipeline(8)));
    const std::uint32_t tail = frame.Call();
    for (std::uint32_t end : {a, b}) frame.builder.Range(6, end, end, nullptr);
    // Reaches to the plain call after the last draw and is cut back to c, the last erg, before the
    // type-7 range is made from it.
    frame.builder.Range(6, c, tail, nullptr);
    const Opened opened = Open(frame.builder.Build());
    EXPECT_THAT(opened.manager->GetApiRanges(6),
                ElementsAre(ApiRange{6, a, a}, ApiRange{6, b, b}, ApiRange{6, c, c}));
    EXPECT_THAT(opened.manager->GetApiRanges(7), ElementsAre(ApiRange{7, a, b}, ApiRange{7, c, c}));
}

// Index 0 is a real position. If it were taken for "no draw", the first run would have no program
// and could not be told to match the second.
TEST(ApiRanges, ARunStartingWithADrawAtIndex0HasItsProgram) {
    Frame frame;
    auto seven = frame.Pipeline(7);
    const std::uint32_t a = frame.Draw(frame.List(seven));
    const std::uint32_t b = frame.Draw(frame.List(seven));
    ASSERT_EQ(a, 0u);
    for (std::uint32_t end : {a, b}) frame.builder.Range(6, end, end, nullptr);
    const Opened opened = Open(frame.builder.Build());
    EXPECT_THAT(opened.manager->GetApiRanges(6), ElementsAre(ApiRange{6, a, b}));
}

TEST(ApiRanges, ErgsAndRunsPastTheLastCallAreKeptButNeverIndexed) {
    Frame frame;
    frame.Call();
    auto list = frame.List(frame.Pipeline(7));
    const std::uint32_t draw = frame.Draw(list);
    // This erg ends at 100, far past the last call. As the last erg it also moves the limit for
    // the other types to 100, so the type-6 range below is not cut.
    frame.builder.Range(2, draw + 1, 100, list)->kind = 1;
    frame.builder.Range(6, 0, 100, nullptr);
    const Opened opened = Open(frame.builder.Build());
    EXPECT_EQ(opened.manager->GetStateGroups().size(), 2u);
    EXPECT_THAT(opened.manager->GetApiRanges(2), ElementsAre(ApiRange{2, 0, draw}, ApiRange{2, draw + 1, 100}));
    EXPECT_THAT(opened.manager->GetApiRanges(6), ElementsAre(ApiRange{6, 0, 100}));
    // The run's shader set is read at the last call.
    EXPECT_THAT(opened.manager->GetApiRanges(7), ElementsAre(ApiRange{7, 0, 100}));
    // Both erg ranges are passed in, but the resulting state is that of the draw: the erg ending
    // at 100 has no call to be looked up by and adds nothing.
    opened.manager->SetCurrentStateTreeFromRanges(opened.manager->GetApiRanges(2));
    EXPECT_EQ(opened.manager->GetCurrentStateTree(), opened.Group(draw).state);
}

// Type-7 ranges are made from the listed type-6 ranges alone, so a draw with a program does not
// produce one by itself.
TEST(ApiRanges, AnEmptyProgramListGivesNoType7Range) {
    Frame frame;
    frame.Draw(frame.List(frame.Pipeline(7)));
    const Opened opened = Open(frame.builder.Build());
    EXPECT_THAT(opened.manager->GetApiRanges(7), IsEmpty());
}

TEST(ApiRanges, TheSampleCaptureListsItsRanges) {
    const Opened opened = Open(brevane::standin::SampleCapture());
    const auto& ergs = opened.manager->GetApiRanges(2);
    // Has to stop the test on failure, because the loop below reads the last erg through back().
    ASSERT_FALSE(ergs.empty());
    for (std::uint32_t type : {5u, 6u, 12u}) {
        for (const ApiRange& range : opened.manager->GetApiRanges(type)) {
            EXPECT_LE(range.end_api_index, ergs.back().end_api_index) << type;
            EXPECT_EQ(range.type, type);
        }
    }
    // Three type-6 ranges of three programs.
    EXPECT_EQ(opened.manager->GetApiRanges(6).size(), 3u);
}

}  // namespace
}  // namespace StateManagerTest
