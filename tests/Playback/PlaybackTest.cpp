/*
 * Drives Playback over the fake engine and checks both directions: what the engine is sent and
 * what the caller gets back. The fixture owns the engine, frame file, state manager and channel; a
 * test builds a playback over them, sets the engine's answers, makes calls and reads the engine's
 * record. Playback does not keep the frame file or the state manager alive, so resetting the
 * fixture's pointer is how a test takes one away. Failures are judged by error code, by the alerts
 * written and by what stays unchanged.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/StateInstance.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "tests/Playback/FakeEngine.h"
#include "tests/Playback/PlaybackTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ostrum::qel::Playback;
using PlaybackTest::AlertCapture;
using PlaybackTest::CodeOf;
using PlaybackTest::FakeDXFactory;
using Result = IDXPlayback::Result;

// Must match the value that the fake playback's destructor looks for in the settings; otherwise
// settingsAliveAtDestruction turns false.
constexpr std::uint8_t kSettingsMark = 0x5A;

PlaybackSettings MarkedSettings() {
    PlaybackSettings settings;
    settings.byte816 = kSettingsMark;
    return settings;
}

// The bytes expected for a state without records. The tag is the playback's state sequence, so the
// image sent after construction is the one for tag 1.
std::vector<std::uint8_t> EmptyStateImage(std::uint64_t tag) { return playback::StateInstance().Serialize(tag); }

// A playback over the fake engine, with a frame file and a state manager that
// the test can let go of.
class PlaybackFixture : public ::testing::Test {
public:
    // The caller owns the playback and should drop it before the fixture goes, because the engine
    // is passed as a plain pointer. The default settings carry the mark the fake engine checks on
    // destruction.
    std::unique_ptr<Playback> MakePlayback(const PlaybackSettings& settings = MarkedSettings()) {
        return std::make_unique<Playback>(frameFile, stateManager, &engine, settings, channel);
    }
    PlaybackTest::EngineRecord& Record() { return engine.Record(); }
    PlaybackTest::FakeEngineBehaviour& Behaviour() { return engine.Behaviour(); }

    // Declared first because the frame file's initializer takes its address; the state manager in
    // turn needs the frame file. Reordering these members would use one before it is built.
    FakeDXFactory engine;
    std::shared_ptr<IFrameFile> frameFile =
        std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, &engine);
    std::shared_ptr<np::IStateManager> stateManager = std::make_shared<ostrum::qel::StateManager>(frameFile);
    ostrum::qel::ChannelHolder channel = ostrum::qel::MakeChannelHolder();
};

TEST_F(PlaybackFixture, ConstructionAppliesOneEmptyStateChange) {
    const PlaybackSettings settings = MarkedSettings();
    const auto playback = MakePlayback(settings);
    // Construction already sends a state without records, which uses up sequence 1. Tests that
    // call SetState therefore expect sequence 2 and two entries in the record.
    ASSERT_EQ(Record().stateChanges.size(), 1u);
    EXPECT_EQ(Record().stateChanges[0].sequence, 1u);
    EXPECT_EQ(Record().stateChanges[0].records, 0u);
    EXPECT_EQ(playback->GetStateSequence(), 1u);
    EXPECT_EQ(playback->GetStateModifications(), EmptyStateImage(1));
    // The engine works on the playback's own copy of the settings and on the
    // device's channel pointer.
    ASSERT_EQ(Record().settingsGiven.size(), 1u);
    EXPECT_NE(Record().settingsGiven[0], &settings);
    EXPECT_EQ(Record().settingsGiven[0]->byte816, kSettingsMark);
    // The fake stores the address of the unique_ptr it was given, and channel.get() is that
    // address, so this compares the pointer's place and not the channel behind it.
    ASSERT_EQ(Record().attachedChannels.size(), 1u);
    EXPECT_EQ(Record().attachedChannels[0], channel.get());
}

TEST_F(PlaybackFixture, EnginePlaybackGoesBeforeTheSettingsItWasGiven) {
    // The temporary playback is destroyed within this statement. The fake engine's destructor then
    // reads the settings, which is valid only if Playback destroys its engine playback before its
    // own settings copy.
    MakePlayback().reset();
    // The alive flag below starts out true, so this count is what proves that the destructor ran.
    EXPECT_EQ(Record().playbacksDestroyed, 1);
    EXPECT_TRUE(Record().settingsAliveAtDestruction);
}

TEST_F(PlaybackFixture, StateChangeReplacesTheModificationsOfLaterRequests) {
    const auto playback = MakePlayback();
    playback::StateInstance state;
    // Two records, one with a key, so that the image differs from the empty one that construction
    // sent.
    state.Records().resize(2);
    state.Records()[1].key = 7;
    ASSERT_EQ(playback->SetState(state), error::Ok);
    ASSERT_EQ(Record().stateChanges.size(), 2u);
    EXPECT_EQ(Record().stateChanges[1].sequence, 2u);
    EXPECT_EQ(Record().stateChanges[1].records, 2u);

    GeometryResult result;
    ASSERT_EQ(playback->GetGeometry({}, &result), error::Ok);
    ASSERT_EQ(Record().plays.size(), 1u);
    // The request carries the image made for sequence 2, so the image from construction was
    // replaced and not added to.
    EXPECT_EQ(Record().plays[0].state_modifications, state.Serialize(2));
}

TEST_F(PlaybackFixture, StateChangeWithoutStateManagerChangesNothing) {
    const auto playback = MakePlayback();
    // The playback does not own the state manager, so this reset destroys it.
    stateManager.reset();
    const AlertCapture alerts;
    playback::StateInstance state;
    state.Records().resize(1);
    const error::result_t result = playback->SetState(state);
    EXPECT_EQ(CodeOf(result), error::IsNot.Initialized.Pointer.value);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0], "!_state_manager.expired(): error::IsNot.Initialized.Pointer:");
    EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::Playback::SetState");
    // Still the one change from construction: the check comes before the engine is asked and
    // before the sequence moves on.
    EXPECT_EQ(Record().stateChanges.size(), 1u);
    EXPECT_EQ(playback->GetStateSequence(), 1u);

    GeometryResult geometry;
    ASSERT_EQ(playback->GetGeometry({}, &geometry), error::Ok);
    // Later requests keep working and go on sending the last state that was applied.
    EXPECT_EQ(Record().plays.at(0).state_modifications, EmptyStateImage(1));
}

TEST_F(PlaybackFixture, StateChangeWithoutFrameFileIsReported) {
    const auto playback = MakePlayback();
    // The state manager is still there but does not keep the frame file alive, so the failure
    // comes from the frame file alone.
    frameFile.reset();
    const AlertCapture alerts;
    EXPECT_EQ(CodeOf(playback->SetState(playback::StateInstance())), error::IsNot.Initialized.Pointer.value);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"pDXFrameFile: error::IsNot.Initialized.Pointer:"});
    // The failed change does not use up a sequence number.
    EXPECT_EQ(playback->GetStateSequence(), 1u);
}

// One way to end up without an engine playback: arrange changes the fixture, useEngineFactory
// decides whether a factory is passed at all, and message is the alert that construction must
// write.
struct MissingEngineCase {
    const char* name;
    // Sets the fixture up so that construction finds no engine playback.
    std::function<void(PlaybackFixture&)> arrange;
    bool useEngineFactory;
    const char* message;
};

class PlaybackWithoutEngine : public PlaybackFixture, public ::testing::WithParamInterface<MissingEngineCase> {
protected:
    std::unique_ptr<Playback> MakeWithoutEngine() {
        // Has to run before the constructor, since that is where the engine playback is made.
        GetParam().arrange(*this);
        return std::make_unique<Playback>(frameFile, stateManager, GetParam().useEngineFactory ? &engine : nullptr,
                                          MarkedSettings(), channel);
    }
};

// Without engine factory, engine frame-file object or engine playback, the
// playback exists, reports what is missing, and every engine request fails
// with the missing pointer instead of reaching the engine.
TEST_P(PlaybackWithoutEngine, ReportsAndAnswersWithoutEngine) {
    // Declared outside the block so that the playback outlives the capture, which is there for the
    // alerts of construction.
    std::unique_ptr<Playback> playback;
    {
        const AlertCapture alerts;
        playback = MakeWithoutEngine();
        // Looks for the one alert that names the cause and allows others beside it.
        EXPECT_THAT(alerts.Messages(), ::testing::Contains(GetParam().message));
    }
    // With no engine playback there is nothing to attach the channel to.
    EXPECT_TRUE(Record().attachedChannels.empty());

    GeometryResult geometry;
    EXPECT_EQ(CodeOf(playback->GetGeometry({}, &geometry)), error::IsNot.Initialized.Pointer.value);
    DeviceInformation information;
    EXPECT_EQ(CodeOf(playback->GetDeviceInformation(&information)), error::IsNot.Initialized.Pointer.value);
    std::vector<RequestItemResult> results;
    // An empty item list succeeds without asking the engine, so one item is sent to get the
    // missing pointer noticed.
    EXPECT_EQ(CodeOf(playback->ProcessRequestItems(nullptr, results, std::vector<RequestItem>(1))),
              error::IsNot.Initialized.Pointer.value);
    // This call returns a plain number, so -1 is its sign of failure and the reason has to be read
    // from the thread's newest error record, as the next line does.
    EXPECT_EQ(playback->ForwardToEngine(3, nullptr, nullptr), -1);
    EXPECT_EQ(CodeOf(error::result_t(&error::GetThreadErrors().back())), error::IsNot.Initialized.Pointer.value);
    EXPECT_TRUE(Record().plays.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Missing, PlaybackWithoutEngine,
    ::testing::Values(MissingEngineCase{"NoEngineFactory", [](PlaybackFixture&) {}, false,
                                        "dxFactory: error::IsNot.Initialized.Pointer:"},
                      MissingEngineCase{"FrameFileGone", [](PlaybackFixture& f) { f.frameFile.reset(); }, true,
                                        "pDXFrameFile: error::IsNot.Initialized.Pointer:"},
                      MissingEngineCase{"FrameFileWithoutEngineObject",
                                        [](PlaybackFixture& f) {
                                            // The new frame file is alive but was built without an
                                            // engine factory, so it ends in the same alert as a
                                            // frame file that is gone.
                                            f.frameFile = std::make_shared<ostrum::qel::FrameFile>(
                                                "capture", nullptr, false, nullptr);
                                        },
                                        true, "pDXFrameFile: error::IsNot.Initialized.Pointer:"},
                      MissingEngineCase{"EngineMakesNoPlayback",
                                        [](PlaybackFixture& f) { f.Behaviour().makePlayback = false; }, true,
                                        "m_dxPlayback: error::IsNot.Initialized.Pointer:"}),
    [](const ::testing::TestParamInfo<MissingEngineCase>& info) { return std::string(info.param.name); });

// An entry told apart from its repeats by its selector.
ResourceEntry Entry(std::uint64_t resource, std::uint64_t ergEnd, std::uint32_t kind, std::uint32_t selector) {
    ResourceEntry entry;
    entry.resource_id = resource;
    entry.erg_end = ergEnd;
    entry.kind = kind;
    entry.selector = selector;
    return entry;
}

// A list of entries to send and the selectors expected to arrive. Selectors play no part in the
// comparison, which is why they can mark the entries.
struct DuplicateCase {
    const char* name;
    std::vector<ResourceEntry> sent;
    // Selectors of the entries that reach the engine, in order.
    std::vector<std::uint32_t> kept;
};

class PlaybackDuplicates : public PlaybackFixture, public ::testing::WithParamInterface<DuplicateCase> {};

// Entries repeating the resource id, erg end and kind of an earlier one are
// left out; the first wins whatever its other fields, the order stays.
TEST_P(PlaybackDuplicates, EngineSeesEachResourceErgAndKindOnce) {
    const auto playback = MakePlayback();
    IDXPlayback::Request request{};
    request.resources = GetParam().sent;
    // Some bytes in another field, to show that dropping entries leaves the rest of the request as
    // it was.
    request.state_modifications = {1, 2, 3};
    IDXPlayback::Response response{};
    // Calls the shared sending step directly, so the list reaches it without passing through one
    // of the public requests.
    EXPECT_EQ(playback->playWithTiming(request, &response, "buffers request"), Result::Success);
    ASSERT_EQ(Record().plays.size(), 1u);
    const IDXPlayback::Request& seen = Record().plays[0];
    std::vector<std::uint32_t> selectors;
    for (const ResourceEntry& entry : seen.resources) selectors.push_back(entry.selector);
    EXPECT_EQ(selectors, GetParam().kept);
    EXPECT_EQ(seen.state_modifications, request.state_modifications);
    // The caller's request keeps its full list; entries are dropped from what the engine sees.
    EXPECT_EQ(request.resources.size(), GetParam().sent.size());
}

// ManyRepeats has repeats that are not neighbours: entries 3 and 6 repeat entry 1, entry 4 repeats
// entry 2, and so 1, 2 and 5 remain. The middle cases differ in just one of the three compared
// fields and must keep both entries.
INSTANTIATE_TEST_SUITE_P(
    Lists, PlaybackDuplicates,
    ::testing::Values(
        DuplicateCase{"Empty", {}, {}},
        DuplicateCase{"SecondRepeatsFirst", {Entry(5, 10, 0, 1), Entry(5, 10, 0, 2), Entry(6, 10, 0, 3)}, {1, 3}},
        DuplicateCase{"SameResourceAndErgOtherKind", {Entry(5, 10, 1, 1), Entry(5, 10, 2, 2)}, {1, 2}},
        DuplicateCase{"SameResourceOtherErg", {Entry(5, 10, 0, 1), Entry(5, 11, 0, 2)}, {1, 2}},
        DuplicateCase{"SameErgOtherResource", {Entry(5, 10, 0, 1), Entry(4, 10, 0, 2)}, {1, 2}},
        DuplicateCase{"ManyRepeats",
                      {Entry(1, 1, 0, 1), Entry(2, 2, 0, 2), Entry(1, 1, 0, 3), Entry(2, 2, 0, 4), Entry(3, 3, 0, 5),
                       Entry(1, 1, 0, 6)},
                      {1, 2, 5}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackFixture, PlayWithTimingReturnsTheEngineResult) {
    const auto playback = MakePlayback();
    Behaviour().play = [](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.status = 3;
        return Result::NotSupported;
    };
    IDXPlayback::Response response{};
    // Result and status are passed on as they are; deciding which of them means failure is left to
    // the calling request.
    EXPECT_EQ(playback->playWithTiming({}, &response, "play"), Result::NotSupported);
    EXPECT_EQ(response.status, 3);
}

TEST_F(PlaybackFixture, DeviceInformationComesFromTheEngineAndIsCached) {
    const auto playback = MakePlayback();
    // Set after the playback was built, so getting these values back shows that the engine is
    // asked at the time of the call.
    Behaviour().deviceInfo.info_text = "fake gpu";
    Behaviour().deviceInfo.info_values = {1, 2};
    Behaviour().deviceInfo.feature_flags = 0x50;
    DeviceInformation information;
    ASSERT_EQ(playback->GetDeviceInformation(&information), error::Ok);
    EXPECT_EQ(information.info_text, "fake gpu");
    EXPECT_EQ(information.info_values, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(information.feature_flags, 0x50u);

    // A failing engine leaves its last answer in the cache, which the caller receives.
    Behaviour().deviceInfoResult = Result::Failure;
    const AlertCapture alerts;
    DeviceInformation again;
    // The call returns an error and still fills the caller's structure, so a caller cannot take
    // filled fields as a sign of success.
    EXPECT_EQ(CodeOf(playback->GetDeviceInformation(&again)), error::FailedTo.Get.Device.Info.value);
    EXPECT_EQ(again.info_text, "fake gpu");
    // The alert begins with the condition that did not hold.
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"result == IDXPlayback::Result::Success: "
                                                          "error::FailedTo.Get.Device.Info:"});
    EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::Playback::GetDeviceInformation");
}

TEST_F(PlaybackFixture, DeviceInformationOfAnEngineThatNeverAnsweredIsEmpty) {
    // Set before construction, so the engine has not reported success at any point in the
    // playback's life.
    Behaviour().deviceInfoResult = Result::Failure;
    const auto playback = MakePlayback();
    DeviceInformation information;
    // Old text in the caller's structure must be overwritten even though the call fails; the
    // fake's default answer has an empty text.
    information.info_text = "left over";
    EXPECT_EQ(CodeOf(playback->GetDeviceInformation(&information)), error::FailedTo.Get.Device.Info.value);
    EXPECT_TRUE(information.info_text.empty());
}

TEST_F(PlaybackFixture, NullOutParametersAreInvalidArguments) {
    const auto playback = MakePlayback();
    EXPECT_EQ(CodeOf(playback->GetDeviceInformation(nullptr)), error::IsNot.Valid.Argument.value);
    EXPECT_EQ(CodeOf(playback->GetGeometry({}, nullptr)), error::IsNot.Valid.Argument.value);
    EXPECT_EQ(CodeOf(playback->GetDebugInformation(nullptr)), error::IsNot.Valid.Argument.value);
    EXPECT_EQ(CodeOf(playback->QuerySupportA(nullptr)), error::IsNot.Valid.Argument.value);
    EXPECT_EQ(CodeOf(playback->QuerySupportB(nullptr)), error::IsNot.Valid.Argument.value);
    // The null checks come before the engine is reached, so no request was played.
    EXPECT_TRUE(Record().plays.empty());
}

// The settings flag may be any byte, while the request carries 0 or 1.
struct GeometryCase {
    const char* name;
    std::uint8_t settingsFlagA;
    std::uint8_t expectedFlagA;
};

class PlaybackGeometry : public PlaybackFixture, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PlaybackGeometry, ResultEchoesTheQueryAndCarriesTheEngineData) {
    PlaybackSettings settings = MarkedSettings();
    settings.settings_flag_a = GetParam().settingsFlagA;
    // Set so that the check for 0 further down means something: a geometry request does not pass
    // this flag on.
    settings.settings_flag_b = 1;
    const auto playback = MakePlayback(settings);
    Behaviour().play = [](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        // The engine answers with ids and a selector of its own, 99 and 98. The result must show
        // the caller's ids and 42 instead, and take just the two values and the data from the
        // engine.
        response.geometry.ids = {99};
        response.geometry.selector = 98;
        response.geometry.first_value = 7;
        response.geometry.data = {4, 5, 6};
        response.geometry.second_value = 2.5f;
        return Result::Success;
    };
    const GeometryRequest query{{1, 2, 3}, 42};
    GeometryResult result;
    ASSERT_EQ(playback->GetGeometry(query, &result), error::Ok);
    EXPECT_EQ(result.ids, query.ids);
    EXPECT_EQ(result.selector, 42u);
    EXPECT_EQ(result.first_value, 7u);
    EXPECT_EQ(result.data, (std::vector<std::uint8_t>{4, 5, 6}));
    EXPECT_EQ(result.second_value, 2.5f);

    const IDXPlayback::Request& seen = Record().plays.at(0);
    EXPECT_EQ(seen.geometry.ids, query.ids);
    EXPECT_EQ(seen.geometry.selector, 42u);
    EXPECT_EQ(seen.settings_flag_a, GetParam().expectedFlagA);
    EXPECT_EQ(seen.settings_flag_b, 0);
    EXPECT_EQ(seen.debug_information, 0);
    EXPECT_EQ(seen.state_modifications, EmptyStateImage(1));
}

// The value 0x80 has its lowest bit clear, so masking with 1 would give 0 and copying would give
// 0x80. Only a comparison with zero turns it into the expected 1.
INSTANTIATE_TEST_SUITE_P(Flags, PlaybackGeometry,
                         ::testing::Values(GeometryCase{"FlagOff", 0, 0}, GeometryCase{"FlagOn", 1, 1},
                                           GeometryCase{"AnyNonZero", 0x80, 1}),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// A geometry request fails when the engine's result is not Success or when the status is not zero;
// each is enough by itself.
struct FailedPlayCase {
    const char* name;
    Result result;
    std::uint8_t status;
};

class PlaybackGeometryFailure : public PlaybackFixture, public ::testing::WithParamInterface<FailedPlayCase> {};

TEST_P(PlaybackGeometryFailure, FailsWithoutAlertAndLeavesTheResult) {
    const auto playback = MakePlayback();
    const FailedPlayCase failure = GetParam();
    Behaviour().play = [failure](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.status = failure.status;
        // Data written by a failing engine must not reach the caller, which the checks at the end
        // confirm.
        response.geometry.data = {1};
        return failure.result;
    };
    const AlertCapture alerts;
    GeometryResult result;
    // A value already in the result, to show that a failure leaves the structure alone and does
    // not reset it.
    result.first_value = 11;
    const error::result_t outcome = playback->GetGeometry({{1}, 2}, &result);
    EXPECT_EQ(CodeOf(outcome), error::FailedTo.Execute.Playback.Request.value);
    // The record has a code but no function or line, unlike failures that also write an alert.
    EXPECT_EQ(outcome.record()->function, "");
    EXPECT_EQ(outcome.record()->line, 0u);
    EXPECT_TRUE(alerts.Messages().empty());
    EXPECT_EQ(result.first_value, 11u);
    EXPECT_TRUE(result.ids.empty());
    EXPECT_TRUE(result.data.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, PlaybackGeometryFailure,
                         ::testing::Values(FailedPlayCase{"EngineFails", Result::Failure, 0},
                                           FailedPlayCase{"StatusSet", Result::Success, 1},
                                           FailedPlayCase{"Both", Result::NotSupported, 2}),
                         [](const ::testing::TestParamInfo<FailedPlayCase>& info) {
                             return std::string(info.param.name);
                         });

// The fake engine copies byte 0 into the result's key, so this byte links a result to its item.
RequestItem ItemWith(std::uint8_t first) {
    RequestItem item;
    item.bytes[0] = first;
    return item;
}

TEST_F(PlaybackFixture, RequestItemsGiveOneResultEach) {
    const auto playback = MakePlayback();
    // Starts with more results than there are items: the call must set the size to two, not append
    // or leave old entries behind.
    std::vector<RequestItemResult> results(4);
    ASSERT_EQ(playback->ProcessRequestItems(nullptr, results, {ItemWith(10), ItemWith(20)}), error::Ok);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].key, 10u);
    // The fake numbers items in the order they arrive, so this text shows that the second result
    // belongs to the second item.
    EXPECT_EQ(results[1].text, "item 1");
    // The fake engine writes just key and text, so this value does not come from its answer.
    EXPECT_EQ(results[1].second_word, 1u);
    EXPECT_TRUE(results[1].error.empty());
}

TEST_F(PlaybackFixture, NoRequestItemsEmptyTheResults) {
    const auto playback = MakePlayback();
    std::vector<RequestItemResult> results(3);
    // Succeeds without asking the engine, and the three old results are removed.
    EXPECT_EQ(playback->ProcessRequestItems(nullptr, results, {}), error::Ok);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(Record().processedItems, 0);
}

TEST_F(PlaybackFixture, FailingRequestItemStopsAndMarksTheEarlierResults) {
    const auto playback = MakePlayback();
    // Of five items, 0 and 1 succeed and 2 fails, so the engine has seen three, two results
    // remain, and items 3 and 4 are not sent.
    Behaviour().failingItem = 2;
    const AlertCapture alerts;
    std::vector<RequestItemResult> results;
    const std::vector<RequestItem> items(5, ItemWith(1));
    const error::result_t failure = playback->ProcessRequestItems(nullptr, results, items);
    const std::uint32_t expected = error::FailedTo.Verb5.The.Noun44.value;
    // Pins the number behind the name: 20 + 3072 + 11534336 + 1 = 11537429. The shifted parts do
    // not overlap, so a change in any of them changes the sum.
    EXPECT_EQ(expected, (5u << 2) | (6u << 9) | (44u << 18) | 1u);
    EXPECT_EQ(CodeOf(failure), expected);
    EXPECT_EQ(failure.record()->function, "");
    EXPECT_EQ(Record().processedItems, 3);
    ASSERT_EQ(results.size(), 2u);
    // These items succeeded themselves, yet each carries the failure of the batch, so a caller
    // looking at a single result can see that the run was cut short.
    for (RequestItemResult& result : results) EXPECT_EQ(CodeOf(result.error.get()), expected);
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(PlaybackFixture, UnsupportedSlotsFailQuietly) {
    const auto playback = MakePlayback();
    const AlertCapture alerts;
    // The plain failure value is returned and no alert is written, in contrast to the operations
    // that report a method as not implemented.
    EXPECT_EQ(playback->Unsupported15(), error::Fail);
    EXPECT_EQ(playback->Unsupported16(), error::Fail);
    EXPECT_EQ(playback->Unsupported17(), error::Fail);
    EXPECT_TRUE(alerts.Messages().empty());
}

// Holds the call as a function so that one test body can serve several operations; function is the
// name expected in the record and in the alert.
struct NotImplementedCase {
    const char* name;
    std::function<error::result_t(Playback&)> call;
    const char* function;
};

class PlaybackNotImplemented : public PlaybackFixture, public ::testing::WithParamInterface<NotImplementedCase> {};

// Each call writes its alert and raises the code named after the operation.
TEST_P(PlaybackNotImplemented, AlertsOnEveryCall) {
    const auto playback = MakePlayback();
    const AlertCapture alerts;
    // Two calls, because an alert written just the first time would pass a single one.
    for (int call = 0; call < 2; ++call) {
        const error::result_t result = GetParam().call(*playback);
        EXPECT_EQ(CodeOf(result), error::IsNot.Implemented.Method.value);
        EXPECT_EQ(result.record()->function, GetParam().function);
    }
    const auto entries = alerts.Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        // The leading colons are part of the text; the factory's alerts have the same wording
        // without them.
        EXPECT_EQ(entry.message, "::internal::unconditional_alert(): error::IsNot.Implemented.Method:");
        EXPECT_EQ(entry.function, GetParam().function);
    }
    EXPECT_TRUE(Record().plays.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Slots, PlaybackNotImplemented,
    ::testing::Values(
        NotImplementedCase{"GetApiErrors", [](Playback& p) { return p.GetApiErrors(); },
                           "ostrum::qel::Playback::GetApiErrors"},
        NotImplementedCase{"RestoreAll", [](Playback& p) { return p.RestoreAll(); },
                           "ostrum::qel::Playback::RestoreAll"}),
    [](const ::testing::TestParamInfo<NotImplementedCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackFixture, SupportQueriesAnswerYes) {
    const auto playback = MakePlayback();
    // Runs both queries through member pointers. The second call starts with the answer already
    // true, so a query that flipped the value would be caught.
    for (auto query : {&Playback::QuerySupportA, &Playback::QuerySupportB}) {
        bool supported = false;
        EXPECT_EQ(((*playback).*query)(&supported), error::Ok);
        EXPECT_TRUE(supported);
        EXPECT_EQ(((*playback).*query)(&supported), error::Ok);
        EXPECT_TRUE(supported);
    }
}

TEST_F(PlaybackFixture, ForwardedCallsReachTheEngineUnchanged) {
    const auto playback = MakePlayback();
    const std::int64_t input = 123;
    std::int64_t output = 0;
    // The fake returns twice the code and copies the input to the output, so 42 and 123 show that
    // the code, both pointers and the return value all pass through.
    EXPECT_EQ(playback->ForwardToEngine(21, &input, &output), 42);
    EXPECT_EQ(output, 123);
    EXPECT_EQ(Record().forwardedCodes, std::vector<std::uint64_t>{21});
}

TEST_F(PlaybackFixture, BareInterfaceHasNoDebugInformation) {
    const auto playback = MakePlayback();
    std::vector<DebugInformationRecord> records(1);
    // Naming the base class turns off virtual dispatch, so this runs the interface's own body
    // instead of Playback's override. It reports success and leaves the caller's records as they
    // are.
    EXPECT_EQ(playback->IPlayback::GetDebugInformation(&records), error::Ok);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(Record().plays.empty());
}

// Both flags are on so that tests can see a debug request send them as 0 regardless.
PlaybackSettings DebugSettings(std::uint8_t enabled) {
    PlaybackSettings settings = MarkedSettings();
    settings.debug_information_enabled = enabled;
    settings.settings_flag_a = 1;
    settings.settings_flag_b = 1;
    return settings;
}

TEST_F(PlaybackFixture, DebugInformationSwitchedOffAsksNothing) {
    const auto playback = MakePlayback(DebugSettings(0));
    // A record that must survive: with the switch off the call succeeds without clearing the list.
    std::vector<DebugInformationRecord> records{{1, "kept"}};
    EXPECT_EQ(playback->GetDebugInformation(&records), error::Ok);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "kept");
    EXPECT_TRUE(Record().plays.empty());
}

TEST_F(PlaybackFixture, DebugInformationNeedsTheFrameFileEvenSwitchedOff) {
    const auto playback = MakePlayback(DebugSettings(0));
    // Debug information is switched off here, so an error shows that the frame file is checked
    // before the switch is looked at.
    frameFile.reset();
    const AlertCapture alerts;
    std::vector<DebugInformationRecord> records;
    EXPECT_EQ(CodeOf(playback->GetDebugInformation(&records)), error::IsNot.Initialized.Pointer.value);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"!_frame_file.expired(): error::IsNot.Initialized.Pointer:"});
}

TEST_F(PlaybackFixture, DebugInformationReplacesTheRecords) {
    const auto playback = MakePlayback(DebugSettings(1));
    // A geometry request would treat the same status as a failure; here the engine's result alone
    // decides.
    Behaviour().play = [](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        // A non-zero status does not fail this request.
        response.status = 1;
        response.debug_records = {{5, "first"}, {6, "second"}};
        return Result::Success;
    };
    // Three old records against two new ones, so both appending and overwriting in place would
    // give a wrong size.
    std::vector<DebugInformationRecord> records{{1, "old"}, {2, "old"}, {3, "old"}};
    ASSERT_EQ(playback->GetDebugInformation(&records), error::Ok);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].key, 5u);
    EXPECT_EQ(records[1].text, "second");
    const IDXPlayback::Request& seen = Record().plays.at(0);
    EXPECT_EQ(seen.debug_information, 1);
    // The settings have both flags at 1, but the debug request does not take them over.
    EXPECT_EQ(seen.settings_flag_a, 0);
    EXPECT_EQ(seen.settings_flag_b, 0);
    EXPECT_EQ(seen.state_modifications, EmptyStateImage(1));
}

TEST_F(PlaybackFixture, DebugInformationOfAFailingEngineIsReported) {
    const auto playback = MakePlayback(DebugSettings(1));
    Behaviour().play = [](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        // Records that come with a failing result must be dropped; the caller's own record stays.
        response.debug_records = {{5, "ignored"}};
        return Result::Failure;
    };
    const AlertCapture alerts;
    std::vector<DebugInformationRecord> records{{1, "kept"}};
    EXPECT_EQ(CodeOf(playback->GetDebugInformation(&records)), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_EQ(records.size(), 1u);
    // The text contains the checked expression with its variable names, so renaming them in that
    // check changes the alert. A failed geometry request, by contrast, writes none.
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string>{"playWithTiming(playback_req, playback_res, \"debug information request\") == "
                                       "IDXPlayback::Result::Success: error::FailedTo.Execute.Playback.Request:"});
    EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::Playback::GetDebugInformation");
}

TEST_F(PlaybackFixture, DebugInformationNeedsTheEngineObject) {
    // The frame file is alive this time, so the check for an expired one passes and the one for
    // its engine object fails.
    frameFile = std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, nullptr);
    const auto playback = MakePlayback(DebugSettings(1));
    // Opened after construction, because building a playback without the engine object writes the
    // same alert.
    const AlertCapture alerts;
    std::vector<DebugInformationRecord> records;
    EXPECT_EQ(CodeOf(playback->GetDebugInformation(&records)), error::IsNot.Initialized.Pointer.value);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"pDXFrameFile: error::IsNot.Initialized.Pointer:"});
}

// The expected value is a position in the list of ranges, or -1 when no range holds the index.
struct RangeIndexCase {
    std::uint32_t apiIndex;
    std::int32_t expected;
};

class FindApiRangeIndex : public ::testing::TestWithParam<RangeIndexCase> {};

// Ranges 2..4, 4..8 (overlapping at 4), 10..10 and 12..0xFFFFFFFF.
TEST_P(FindApiRangeIndex, FindsTheFirstEnclosingRange) {
    // Index 4 lies in the first two ranges and must give 0, the earlier one.
    const std::vector<ApiRange> ranges{{2, 2, 4}, {2, 4, 8}, {2, 10, 10}, {2, 12, 0xFFFFFFFFu}};
    EXPECT_EQ(ostrum::qel::FindApiRangeIndex(ranges, GetParam().apiIndex), GetParam().expected);
}

// Both ends belong to a range: 2 gives 0, 8 gives 1, and 10 finds the range of a single index. The
// gaps at 9 and 11 give -1. The largest 32-bit value must give 3, which a test against end + 1
// would miss because the sum wraps to 0.
INSTANTIATE_TEST_SUITE_P(Indices, FindApiRangeIndex,
                         ::testing::Values(RangeIndexCase{0, -1}, RangeIndexCase{2, 0}, RangeIndexCase{4, 0},
                                           RangeIndexCase{5, 1}, RangeIndexCase{8, 1}, RangeIndexCase{9, -1},
                                           RangeIndexCase{10, 2}, RangeIndexCase{11, -1}, RangeIndexCase{12, 3},
                                           RangeIndexCase{0xFFFFFFFFu, 3}));

// An empty list gives -1 even for index 0, so callers must check the result before using it as a
// position.
TEST(FindApiRangeIndexEmpty, FindsNothing) { EXPECT_EQ(ostrum::qel::FindApiRangeIndex({}, 0), -1); }

}  // namespace
