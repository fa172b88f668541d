// Buffer requests across the real module boundary, over the stand-in engine's
// sample frame: its ergs end at API indices 0, 1, 3, 5, 6 and 7 (the scene
// draw is 2..3); its buffers are 405 (256 bytes), 406 (64), 407 (12) and 408 (64).

#include "tests/Module/ForeignObjects.h"
#include "tests/Module/PlaybackRequests.h"

#include "StandIns/TestHost/TestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ModuleTest::CodeIn;
using ModuleTest::BytesOf;
using ModuleTest::CodeOf;
using ModuleTest::JournalLines;
using ModuleTest::PlayHook;
using namespace brevane::standin;
using Result = IDXPlayback::Result;

// The code a single result carries when the engine's response has no match for its request. The
// call as a whole still returns Ok in that case.
const std::uint32_t kNotFound = error::FailedTo.Get.Qualifier30.Noun52.value;

std::vector<std::uint8_t> SampleBytes(std::uint64_t id) {
    const auto& object = SampleCapture()->objects->objects.at(id);
    SharedByteRange bytes;
    object.Get<std::shared_ptr<ostrum::D3D12CommittedResource>>()->GetData(&bytes);
    return BytesOf(bytes);
}

// Fields not set here keep their defaults; a test that needs them sets them on the returned
// object.
BufferRequest Request(std::uint32_t apiIndex, std::uint64_t resource, std::uint32_t kind = 0) {
    BufferRequest request;
    request.api_index = apiIndex;
    request.resource_id = resource;
    request.kind = kind;
    return request;
}

// The erg is named by its end, not by the index of the request: a request at 2 or 3 falls in the
// draw 2..3, so its answer needs ergEnd 3.
ResourceData Answer(std::uint64_t resource, std::uint64_t ergEnd, std::uint32_t kind, std::vector<std::uint8_t> bytes) {
    ResourceData data;
    data.resource_id = resource;
    data.erg_end = ergEnd;
    data.kind = kind;
    data.bytes = std::move(bytes);
    return data;
}

// The results vector belongs to the fixture so that a test can fill it before the call and then
// check what the call replaced or left alone.
class ModuleBuffers : public ModuleTest::ModulePlayback {
protected:
    // Results that an earlier call left, with bytes and no error.
    void LeaveEarlierResults(std::size_t count) {
        // Allocation happens per element after the assign, so each result starts with a separate
        // 8-byte block.
        results.assign(count, BufferResult());
        for (BufferResult& result : results) result.bytes = SharedByteRange::Allocate(8);
    }

    std::vector<BufferResult> results;
};

// Checks that results come back in request order, with the request's own fields echoed beside the
// bytes. The reserved values all differ (1, 2, 3, 7 and 8), so a mixed-up copy would show.
TEST_F(ModuleBuffers, EachRequestGetsItsBuffersBytesAtItsErg) {
    BufferRequest constants = Request(3, 405);
    constants.reserved_list = {BufferRequestEntry{{1, 2, 3}}};
    constants.reserved_a = 7;
    constants.reserved_b = 8;
    const std::vector<BufferRequest> requests = {constants, Request(2, 406), Request(6, 408, 4)};
    ASSERT_EQ(playback->GetBuffers(results, requests), error::Ok);

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].api_index, 3u);
    EXPECT_EQ(results[0].resource_id, 405u);
    ASSERT_EQ(results[0].reserved_list.size(), 1u);
    EXPECT_EQ(results[0].reserved_list[0].words[2], 3u);
    EXPECT_EQ(results[0].reserved_a, 7u);
    EXPECT_EQ(results[0].reserved_b, 8u);
    EXPECT_EQ(results[2].kind, 4u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(BytesOf(results[i].bytes), SampleBytes(requests[i].resource_id)) << i;
        EXPECT_TRUE(results[i].error.empty()) << i;
    }
    // The request for 406 was made at index 2 but reaches the engine at 3, the end of its erg; 405
    // and 408 were already asked at an end.
    EXPECT_THAT(JournalLines("Resource "), ElementsAre("Resource 405 at 3 class 1 kind 0",
                                                       "Resource 406 at 3 class 1 kind 0",
                                                       "Resource 408 at 6 class 1 kind 4"));
    // Three requests share a single play.
    EXPECT_THAT(JournalLines("Play "), ElementsAre("Play resources"));
}

// The engine reads the buffer once; each result still owns bytes of its own.
TEST_F(ModuleBuffers, ABufferAskedTwiceArrivesTwiceInBuffersOfItsOwn) {
    // Indices 3 and 2 lie in the same erg, so both requests come down to buffer 405 at 3 with kind
    // 0, and the engine sees one read.
    ASSERT_EQ(playback->GetBuffers(results, {Request(3, 405), Request(2, 405)}), error::Ok);
    EXPECT_THAT(JournalLines("Resource "), ElementsAre("Resource 405 at 3 class 1 kind 0"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(BytesOf(results[0].bytes), SampleBytes(405));
    EXPECT_EQ(BytesOf(results[1].bytes), SampleBytes(405));
    EXPECT_NE(results[0].bytes.begin(), results[1].bytes.begin());
    // A use count of 1 on each side shows that neither the other result nor the module still holds
    // the block.
    EXPECT_EQ(results[0].bytes.owner().use_count(), 1);
    EXPECT_EQ(results[1].bytes.owner().use_count(), 1);
}

// Contents of one kind never answer a request of another.
TEST_F(ModuleBuffers, KindsAreToldApart) {
    // The hook answers only kind 2, though the same buffer at the same erg is also asked with kind
    // 1.
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Answer(405, 3, 2, {2, 2}));
        return Result::Success;
    });
    ASSERT_EQ(playback->GetBuffers(results, {Request(3, 405, 1), Request(3, 405, 2)}), error::Ok);
    // Both kinds travel in one play but stay two entries; a difference in kind alone prevents
    // merging.
    ASSERT_EQ(hook.Requests().size(), 1u);
    EXPECT_EQ(hook.Requests()[0].resources.size(), 2u);
    EXPECT_EQ(CodeIn(results[0].error), kNotFound);
    EXPECT_THAT(BytesOf(results[0].bytes), IsEmpty());
    EXPECT_TRUE(results[1].error.empty());
    EXPECT_THAT(BytesOf(results[1].bytes), ElementsAre(2, 2));
}

// The engine's vector becomes the result's bytes: no copy, one owner.
TEST_F(ModuleBuffers, BytesLeaveTheResponseWithoutACopy) {
    const std::uint8_t* sent = nullptr;
    const PlayHook hook([&sent](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Answer(405, 3, 0, std::vector<std::uint8_t>(1 << 20, 0x5A)));
        // The address is taken after push_back, from the vector as it sits in the response, and
        // compared with the result's once the call has returned.
        sent = response.resources.back().bytes.data();
        return Result::Success;
    });
    ASSERT_EQ(playback->GetBuffers(results, {Request(3, 405)}), error::Ok);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].bytes.begin(), sent);
    EXPECT_EQ(results[0].bytes.size(), 1u << 20);
    EXPECT_EQ(results[0].bytes.owner().use_count(), 1);
    // Reads the last byte, at offset 1048575, so the range is usable to its end and not just at
    // its start.
    EXPECT_EQ(results[0].bytes.begin()[(1 << 20) - 1], 0x5A);
}

// A missing answer is an error of that one result: the call returns Ok and the neighbour still
// gets its byte.
TEST_F(ModuleBuffers, AnswerForOneRequestLeavesTheOthersNotFound) {
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Answer(406, 3, 0, {6}));
        return Result::Success;
    });
    LeaveEarlierResults(2);
    ASSERT_EQ(playback->GetBuffers(results, {Request(3, 405), Request(3, 406)}), error::Ok);
    EXPECT_EQ(CodeIn(results[0].error), kNotFound);
    // A result without an answer shows no bytes of the earlier call.
    EXPECT_THAT(BytesOf(results[0].bytes), IsEmpty());
    EXPECT_THAT(BytesOf(results[1].bytes), ElementsAre(6));
}

// One request outside every erg fails the call before the engine is asked;
// no result keeps an earlier call's bytes or passes for a success.
TEST_F(ModuleBuffers, AnUnplacedRequestFailsTheWholeCall) {
    // Four old results against three requests also show that the vector is cut to the number of
    // requests.
    LeaveEarlierResults(4);
    const TestHost::AlertCapture alerts;
    // Index 99 lies past 7, the last erg end. The requests on either side of it are valid, yet
    // they must fail along with it.
    const std::vector<BufferRequest> requests = {Request(3, 405), Request(99, 406), Request(6, 408)};
    EXPECT_EQ(CodeOf(playback->GetBuffers(results, requests)), error::IsNot.Valid.Erg.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("ergIndex < ergRanges.size(): error::IsNot.Valid.Erg:"));
    EXPECT_THAT(JournalLines("Play "), IsEmpty());
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].api_index, requests[i].api_index);
        EXPECT_THAT(BytesOf(results[i].bytes), IsEmpty());
        EXPECT_EQ(CodeIn(results[i].error), error::IsNot.Valid.Erg.value);
    }
}

// One way for the engine to fail. The name becomes part of the generated test name, so it may hold
// only letters, digits and underscores.
struct EngineFailure {
    const char* name;
    // Makes the engine fail; a hook, when it gives one.
    std::function<std::unique_ptr<PlayHook>()> fail;
};

// Adds the parameter to the buffer fixture, so each failure runs against the same playback setup.
class ModuleBufferFailures : public ModuleBuffers, public ::testing::WithParamInterface<EngineFailure> {};

// Raised without an alert or a location, and carried by every result.
TEST_P(ModuleBufferFailures, EveryResultCarriesTheFailure) {
    // Held until the end of the test so that a returned hook is still alive during GetBuffers. It
    // is null when the failure comes from a fault instead.
    const auto hook = GetParam().fail();
    const TestHost::AlertCapture alerts;
    const error::result_t result = playback->GetBuffers(results, {Request(3, 405), Request(6, 408)});
    // Cleared before the first ASSERT, which would leave the test early with the fault still set.
    // For the hook case it changes nothing.
    SetFault(Fault::Play, false);
    ASSERT_EQ(CodeOf(result), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_EQ(result.record()->function, "");
    EXPECT_EQ(result.record()->line, 0u);
    EXPECT_THAT(alerts.Messages(), IsEmpty());
    ASSERT_EQ(results.size(), 2u);
    for (const BufferResult& each : results)
        EXPECT_EQ(CodeIn(each.error), error::FailedTo.Execute.Playback.Request.value);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ModuleBufferFailures,
    ::testing::Values(EngineFailure{"PlayFails",
                                    [] {
                                        // The fault outlives this lambda and is switched off in
                                        // the test body, as there is no hook object to end it.
                                        SetFault(Fault::Play, true);
                                        return std::unique_ptr<PlayHook>();
                                    }},
                      EngineFailure{"StatusIsNotZero",
                                    [] {
                                        return std::make_unique<PlayHook>(
                                            [](const IDXPlayback::Request&, IDXPlayback::Response& response) {
                                                // A usable answer for 405 comes with the non-zero
                                                // status, yet the result for 405 must carry the
                                                // failure as well: the status outweighs the Success
                                                // return and the bytes.
                                                response.resources.push_back(Answer(405, 3, 0, {1}));
                                                response.status = 1;
                                                return Result::Success;
                                            });
                                    }}),
    [](const ::testing::TestParamInfo<EngineFailure>& info) { return std::string(info.param.name); });

// An empty list is not a shortcut: the engine still plays, journalled as a replay and not as
// resources, and the two old results are removed.
TEST_F(ModuleBuffers, NoRequestsStillReplayOnce) {
    LeaveEarlierResults(2);
    ASSERT_EQ(playback->GetBuffers(results, {}), error::Ok);
    EXPECT_THAT(results, IsEmpty());
    EXPECT_THAT(JournalLines("Play "), ElementsAre("Play replay"));
}

// These checks come before the results are touched, unlike the unplaced request, which replaces
// them. The saved pointer proves that the old block itself is still there.
TEST_F(ModuleBuffers, GoneFrameFileOrStateManagerLeavesTheResultsUntouched) {
    LeaveEarlierResults(1);
    const std::uint8_t* const earlier = results[0].bytes.begin();
    {
        const TestHost::AlertCapture alerts;
        // Dropping the fixture's pointer is enough to expire the playback's reference.
        stateManager.reset();
        EXPECT_EQ(CodeOf(playback->GetBuffers(results, {Request(3, 405)})), error::IsNot.Initialized.Pointer.value);
        EXPECT_THAT(alerts.Messages(), ElementsAre("!_state_manager.expired(): error::IsNot.Initialized.Pointer:"));
    }
    {
        const TestHost::AlertCapture alerts;
        // The state manager is still gone here, yet the only alert names the frame file, so that
        // one is checked first.
        frameFile.reset();
        EXPECT_EQ(CodeOf(playback->GetBuffers(results, {Request(3, 405)})), error::IsNot.Initialized.Pointer.value);
        EXPECT_THAT(alerts.Messages(), ElementsAre("!_frame_file.expired(): error::IsNot.Initialized.Pointer:"));
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].bytes.begin(), earlier);
    EXPECT_THAT(JournalLines("Play "), IsEmpty());
}

// A host's own state manager may list an erg that the engine has no region for.
TEST_F(ModuleBuffers, AnErgWithoutARegionFailsTheCall) {
    const auto host = std::make_shared<ModuleTest::ForeignStateManager>();
    // Index 3 falls in the first range, which ends at 3 like the engine's draw. Index 50 falls in
    // 4..100, and the sample frame has no erg ending at 100.
    host->ranges = {{2, 0, 3}, {2, 4, 100}};
    std::shared_ptr<IPlayback> hosted;
    {
        // Creating a playback over a foreign state manager raises an alert of its own. This inner
        // capture takes it, so the later one holds only what GetBuffers raises.
        const TestHost::AlertCapture creation;
        hosted = CreatePlayback(frameFile, host);
    }
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(hosted->GetBuffers(results, {Request(3, 405), Request(50, 405)})), error::IsNot.Valid.Erg.value);
    // The check that fails is a later one than for index 99: the erg was found in the host's
    // ranges, but no region matched it.
    EXPECT_THAT(alerts.Messages(), ElementsAre("pApiRegion: error::IsNot.Valid.Erg:"));
    ASSERT_EQ(results.size(), 2u);
    // The first request was placed properly and still carries the error.
    EXPECT_EQ(CodeIn(results[0].error), error::IsNot.Valid.Erg.value);
}

}  // namespace
