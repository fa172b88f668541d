// Pixel-history requests across the real module boundary, over the stand-in
// engine: its sample frame clears the back buffer (401) through heap 501 at
// erg 0, draws into it at the scene draw (2..3), and uses it nowhere else;
// and a frame of its own whose ergs view one texture in every way that
// matters.

#include "tests/Module/ForeignObjects.h"
#include "tests/Module/PlaybackRequests.h"

#include "PixelFormats/Core/PixelFormat.h"
#include "StandIns/TestHost/TestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ModuleTest::BytesOf;
using ModuleTest::CodeOf;
using ModuleTest::JournalLines;
using ModuleTest::PlayHook;
using namespace brevane::standin;
using Result = IDXPlayback::Result;

// The tests send GetPixelHistory a request for one texture and one erg, then check the returned
// code, the alerts raised, the engine's journal and the result record. Request builds the input,
// and the fixture's result starts out marked by Untouched so that ExpectUntouched can show a
// failed call wrote nothing to it. Where the engine's answer itself matters, a PlayHook answers in
// its place and keeps what was sent. The last part registers a capture of its own before the
// playback is created and compares which of its ergs are found to write the same view.
constexpr int kFormatMarker = 0;

// The position goes into value1 and value2. The test that follows a request to the engine expects
// the 5 of value0 and the 9 of value4 to arrive there, so these numbers cannot change here alone.
PixelHistoryRequest Request(std::uint64_t resource, std::vector<std::uint32_t> ergs, std::uint32_t x = 0,
                            std::uint32_t y = 0) {
    PixelHistoryRequest request;
    request.value0 = 5;
    request.resource_id = resource;
    request.value1 = x;
    request.value2 = y;
    request.value3 = 0;
    request.value4 = 9;
    request.ergs = std::move(ergs);
    return request;
}

// std::bit_cast compiles only while an entry and a record have the same size and are both
// trivially copyable, so a change in the layout size of either stops the build here instead of
// giving shifted fields.
std::vector<PixelHistoryRecord> Records(const PixelHistoryResult& result) {
    std::vector<PixelHistoryRecord> records;
    for (const PixelHistoryEntry& entry : result.history_entries)
        records.push_back(std::bit_cast<PixelHistoryRecord>(entry));
    return records;
}

// Stands for a format in a result that a failed call must leave as it is;
// never dereferenced.
const auto* const kMarkedFormat = reinterpret_cast<const Tolk::PixelFormat*>(&kFormatMarker);

// The values are the ones ExpectUntouched looks for, so the two functions must change together.
// The entries stay empty, because a failed call has to add none.
PixelHistoryResult Untouched() {
    PixelHistoryResult result;
    result.format = kMarkedFormat;
    result.history_bytes = {1, 2, 3};
    return result;
}

// The format is compared by address alone, which is why a marker that points at no real format
// will do.
void ExpectUntouched(const PixelHistoryResult& result) {
    EXPECT_EQ(result.format, kMarkedFormat);
    EXPECT_THAT(result.history_bytes, ElementsAre(1, 2, 3));
    EXPECT_THAT(result.history_entries, IsEmpty());
}

class ModulePixelHistory : public ModuleTest::ModulePlayback {
protected:
    // GoogleTest builds a new fixture for each test, so a mark overwritten by one test is back for
    // the next.
    PixelHistoryResult result = Untouched();
};

// Any index of the draw's erg names it; the clear that wrote the same view is
// found through its heap. Each erg's entry carries the pixel it left.
TEST_F(ModulePixelHistory, TheBackBufferHistoryListsTheClearAndTheDraw) {
    // Indices 2 and 3 both lie in the draw's erg 2..3, and 0 is the clear itself. All three must
    // lead to the same list, 0 and 3, in which an erg is named by its last API index.
    for (const std::uint32_t apiIndex : {2u, 3u, 0u}) {
        SCOPED_TRACE(apiIndex);
        // The journal check below expects exactly one line, and the line of the pass before would
        // make it two.
        ClearJournal();
        // This drops the mark, or the answer of the pass before, so the checks below see what this
        // call wrote.
        result = {};
        ASSERT_EQ(playback->GetPixelHistory(Request(401, {apiIndex}, 32, 16), &result), error::Ok);
        EXPECT_THAT(JournalLines("Pixel history "), ElementsAre("Pixel history 401 at 0,3"));
        ASSERT_NE(result.format, nullptr);
        EXPECT_STREQ(result.format->GetName(), "R8G8B8A8_UNORM");
        const std::vector<PixelHistoryRecord> records = Records(result);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].apiIndex, 0u);
        EXPECT_EQ(records[1].apiIndex, 3u);
        EXPECT_EQ(records[1].x, 32u);
        EXPECT_EQ(records[1].y, 16u);
        // The bytes of the listed ergs lie one after another, four for each pixel of this format:
        // the clear has bytes 0 to 3 and the draw bytes 4 to 7.
        EXPECT_EQ(records[1].byteOffset, 4u);
        EXPECT_EQ(records[1].byteCount, 4u);
        // The engine's own copy of resource 401 as it stands after API index 3 serves as the
        // expected value.
        const std::vector<std::uint8_t>& drawn = SampleCapture()->contents.at({401, 3});
        // A row takes 256 bytes and a pixel 4, so the pixel at (32, 16) starts at 16 * 256 + 32 *
        // 4 = 4224.
        const std::size_t pixel = 16 * 256 + 32 * 4;
        EXPECT_THAT(result.history_bytes, ElementsAre(26, 26, 38, 255, drawn[pixel], drawn[pixel + 1],
                                                      drawn[pixel + 2], drawn[pixel + 3]));
    }
}

// The request goes to the engine as the host gave it, with the matching ergs
// in place of its own; the answer's format is the registry's.
TEST_F(ModulePixelHistory, TheRequestTravelsUnchangedAndTheAnswerIsTaken) {
    // This answer takes the place of the engine's. Its three entries and two bytes fit neither
    // each other nor the two ergs asked for, and the test expects both back as they are.
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        PixelHistoryData data;
        // 71 is DXGI_FORMAT_BC1_UNORM, which is the name the result's format must give below.
        data.dxgi_format = 71;
        data.history_entries.resize(3);
        data.history_bytes = {7, 8};
        response.pixel_history.push_back(data);
        return Result::Success;
    });
    PixelHistoryRequest request = Request(401, {3}, 1, 2);
    // Request leaves value3 at zero, and a zero on the other side could not be told from a field
    // that was never copied.
    request.value3 = 4;
    ASSERT_EQ(playback->GetPixelHistory(request, &result), error::Ok);
    ASSERT_EQ(hook.Requests().size(), 1u);
    const IDXPlayback::Request& sent = hook.Requests()[0];
    // A history request carries the state modifications with it, but asks for no resource
    // contents.
    EXPECT_FALSE(sent.state_modifications.empty());
    EXPECT_THAT(sent.resources, IsEmpty());
    ASSERT_EQ(sent.pixel_history.size(), 1u);
    const PixelHistoryRequest& copy = sent.pixel_history[0];
    EXPECT_EQ(copy.value0, 5u);
    EXPECT_EQ(copy.resource_id, 401u);
    EXPECT_EQ(copy.value1, 1u);
    EXPECT_EQ(copy.value2, 2u);
    EXPECT_EQ(copy.value3, 4u);
    EXPECT_EQ(copy.value4, 9u);
    // The list is the one field that differs from the request: erg 3 came in, and the clear at 0
    // was found to write the same view and put before it.
    EXPECT_THAT(copy.ergs, ElementsAre(0, 3));
    EXPECT_STREQ(result.format->GetName(), "BC1_UNORM");
    EXPECT_EQ(result.history_entries.size(), 3u);
    EXPECT_THAT(result.history_bytes, ElementsAre(7, 8));
}

// A format number the registry does not know is no failure. The call succeeds and the result
// points to the entry with code 0 rather than to null, so a host can still ask it for its name.
TEST_F(ModulePixelHistory, AnUnregisteredFormatAnswersUndefined) {
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        // One history without entries or bytes is a complete answer. The status is left as it
        // came, since one that is not zero would fail the call.
        response.pixel_history.push_back(PixelHistoryData{999, {}, {}});
        return Result::Success;
    });
    ASSERT_EQ(playback->GetPixelHistory(Request(401, {3}), &result), error::Ok);
    EXPECT_EQ(result.format->GetCode(), 0u);
    EXPECT_STREQ(result.format->GetName(), "UNDEFINED");
}

// Each case pairs a request with the code it must return and the single alert it must raise. The
// name becomes part of the test's name, so it may hold letters and digits only and must differ
// from the others in the suite.
struct RefusedCase {
    const char* name;
    PixelHistoryRequest request;
    std::uint32_t code;
    const char* alert;
};

// The parameter is mixed in through WithParamInterface because the fixture already derives from
// GoogleTest's Test; TestWithParam would bring in a second Test base.
class ModulePixelHistoryRefusals : public ModulePixelHistory, public ::testing::WithParamInterface<RefusedCase> {};

// Refused before the engine is asked; the result stays as it was.
TEST_P(ModulePixelHistoryRefusals, NothingIsPlayed) {
    // The capture has to exist before the call, or the alert would be raised with nothing here to
    // collect it.
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(playback->GetPixelHistory(GetParam().request, &result)), GetParam().code);
    EXPECT_THAT(alerts.Messages(), ElementsAre(GetParam().alert));
    EXPECT_THAT(JournalLines("Play "), IsEmpty());
    ExpectUntouched(result);
}

// The cases cover three checks: the request names exactly one erg, its index lies within the
// frame's ergs, and that erg writes the resource. None and two ergs give the same alert because
// the size is compared with 1. Albedo, 404, is refused although the draw at 3 is a valid erg,
// since the draw has no target view of it.
INSTANTIATE_TEST_SUITE_P(
    Checks, ModulePixelHistoryRefusals,
    ::testing::Values(RefusedCase{"NoErg", Request(401, {}), error::IsNot.Initialized.Erg.value,
                                  "request.ergs.size() == 1: error::IsNot.Initialized.Erg:"},
                      RefusedCase{"TwoErgs", Request(401, {2, 3}), error::IsNot.Initialized.Erg.value,
                                  "request.ergs.size() == 1: error::IsNot.Initialized.Erg:"},
                      RefusedCase{"AfterTheLastErg", Request(401, {8}), error::IsNot.Valid.Erg.value,
                                  "ergIndex < ergRanges.size(): error::IsNot.Valid.Erg:"},
                      // The dispatch binds no render target and names none by handle.
                      RefusedCase{"ErgThatDoesNotWriteIt", Request(401, {6}), error::IsNot.Valid.Data.value,
                                  "descriptor: error::IsNot.Valid.Data:"},
                      RefusedCase{"ResourceThatNoErgWrites", Request(404, {3}), error::IsNot.Valid.Data.value,
                                  "descriptor: error::IsNot.Valid.Data:"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A host's own state manager may list an erg the engine has no region for.
TEST_F(ModulePixelHistory, AnErgWithoutARegionIsNoValidErg) {
    const auto host = std::make_shared<ModuleTest::ForeignStateManager>();
    // Index 50 lies inside the one range listed, 0 to 100, so it passes the range check and the
    // call gets as far as looking for the engine's region.
    host->ranges = {{2, 0, 100}};
    std::shared_ptr<IPlayback> hosted;
    {
        // Alerts raised while the playback is created end up in this capture, which is gone before
        // the next one starts, so the list checked below holds those of the request alone.
        const TestHost::AlertCapture creation;
        hosted = CreatePlayback(frameFile, host);
    }
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(hosted->GetPixelHistory(Request(401, {50}), &result)), error::IsNot.Valid.Erg.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("pApiRegion: error::IsNot.Valid.Erg:"));
    EXPECT_THAT(JournalLines("Play "), IsEmpty());
    ExpectUntouched(result);
}

// One answer of the engine: how many histories it holds, its status, and what the play itself
// returns.
struct AnswerCase {
    const char* name;
    std::size_t elements;
    std::uint8_t status;
    Result result;
};

class ModulePixelHistoryAnswers : public ModulePixelHistory, public ::testing::WithParamInterface<AnswerCase> {};

// Only one history with a clean status counts; the failure carries no alert
// and no location.
TEST_P(ModulePixelHistoryAnswers, AnythingButOneHistoryFails) {
    // The lambda captures nothing and can still read the case, because GetParam is a static
    // function.
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.pixel_history.resize(GetParam().elements);
        response.status = GetParam().status;
        return GetParam().result;
    });
    const TestHost::AlertCapture alerts;
    // The result is kept whole, not just its code, because the record behind it shows whether a
    // location was noted.
    const error::result_t failure = playback->GetPixelHistory(Request(401, {3}), &result);
    ASSERT_EQ(CodeOf(failure), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_EQ(failure.record()->function, "");
    EXPECT_THAT(alerts.Messages(), IsEmpty());
    ExpectUntouched(result);
}

// An accepted answer has one element, status 0 and Success. Each case departs from that in a
// single respect, so a failing case points to the check that is missing.
INSTANTIATE_TEST_SUITE_P(Engine, ModulePixelHistoryAnswers,
                         ::testing::Values(AnswerCase{"None", 0, 0, Result::Success},
                                           AnswerCase{"Two", 2, 0, Result::Success},
                                           AnswerCase{"StatusNotZero", 1, 1, Result::Success},
                                           AnswerCase{"PlayFailed", 1, 0, Result::Failure}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The same request succeeds elsewhere with a result to fill, so the null pointer is the one reason
// for the refusal.
TEST_F(ModulePixelHistory, NoResultRecordIsRefused) {
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(playback->GetPixelHistory(Request(401, {3}), nullptr)), error::IsNot.Valid.Argument.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("result: error::IsNot.Valid.Argument:"));
}

// ---- A frame whose ergs view one texture (700) in every way that matters ----

constexpr std::uint64_t kTexture = 700;
// Ids share one space across kinds of object here: the texture has 700, the heaps 800 and 801, and
// the command lists count up from 900. Some ergs below name an object of the wrong kind on
// purpose, which works only while no id is used twice.
constexpr std::uint64_t kHeap = 800;
// The views lie 0x10 apart from this address on, at 0x100, 0x110, 0x120 and 0x130. A clear names
// one by its offset from the start.
constexpr std::uint64_t kHeapStart = 0x100;

// The description starts out zeroed, so two views built here differ in nothing but the format and
// mip passed in.
D3D12_RENDER_TARGET_VIEW_DESC MipView(DXGI_FORMAT format, std::uint32_t mip) {
    D3D12_RENDER_TARGET_VIEW_DESC view{};
    view.Format = format;
    view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipSlice = mip;
    return view;
}

// A heap whose engine keeps no descriptor map.
class MaplessHeap final : public ostrum::D3D12DescriptorHeap {
public:
    std::uint64_t GetId() const override { return 801; }
    // With no map there is nothing to look a handle up in. A clear through this heap has to be
    // passed over without an alert.
    const ostrum::DescriptorMap* GetDescriptors() const override { return nullptr; }
    std::uint64_t GetCPUStart() const override { return 0x900; }
};

// A constant-buffer view of the texture's id, whose description is shorter
// than a render-target view's.
class ConstantsView final : public ostrum::D3DDescriptor {
public:
    // The kind has to be checked before the description is read. A comparison by resource id alone
    // would take this view for a render target.
    ostrum::DescriptorKind GetDescriptorKind() const override { return ostrum::DescriptorKind::ConstantBuffer; }
    // This is handle 0x130, the fourth slot of the heap, which the last clear of the frame names.
    std::uint64_t CPUHandleAddress() const override { return kHeapStart + 0x30; }
    std::uint64_t GetResourceId() const override { return kTexture; }
    // A reader that took these 16 bytes for a render-target description, which has 24, would run
    // past the end of the member.
    const void* GetViewDescData() const override { return &m_desc; }

private:
    D3D12_CONSTANT_BUFFER_VIEW_DESC m_desc{0x10000, 256};
};

// Each field holds the last API index of one erg, in the order in which the ergs are recorded. For
// a request at drawn, the ergs that count as writing the same view are drawn, otherFormat and
// cleared.
struct ViewsFrame {
    std::uint32_t drawn = 0;      // RTVs {null, mip 0}: the request's erg
    std::uint32_t otherFormat = 0;  // RTV of mip 0 in another format: the same view
    std::uint32_t otherMip = 0;     // RTV of mip 1
    std::uint32_t cleared = 0;      // the other-format view, by handle
    std::uint32_t lostHandle = 0;   // a handle missing from the heap
    // A clear through heap 801, whose descriptor map is null.
    std::uint32_t maplessHeap = 0;
    // A clear whose call arguments are missing, so that no handle can be read from it.
    std::uint32_t noArguments = 0;
    std::uint32_t notAList = 0;     // its command-list key names the heap
    std::uint32_t notAHeap = 0;     // its heap argument names a command list
    std::uint32_t constants = 0;    // a constant-buffer view of the texture's id
};

// Records one erg for each case and registers the capture under the path. The returned indices are
// the names the tests use for the ergs, so none of them has to count API calls.
ViewsFrame BuildViewsFrame(const std::string& path) {
    CaptureBuilder builder;
    builder.Api("DirectX 12");
    builder.Resource<CommittedResourceObject>(
        kTexture, CaptureBuilder::Texture2DDesc(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 2), "Texture");
    const auto mip0 = MakeView<RenderTargetViewObject>(kHeapStart, kTexture, MipView(DXGI_FORMAT_R8G8B8A8_UNORM, 0));
    const auto srgb =
        MakeView<RenderTargetViewObject>(kHeapStart + 0x10, kTexture, MipView(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 0));
    const auto mip1 =
        MakeView<RenderTargetViewObject>(kHeapStart + 0x20, kTexture, MipView(DXGI_FORMAT_R8G8B8A8_UNORM, 1));
    // The order follows the handles given above, from 0x100 for mip0 to 0x130 for the
    // constant-buffer view.
    builder.DescriptorHeap(kHeap, kHeapStart, {mip0, srgb, mip1, std::make_shared<ConstantsView>()}, "RTV heap");
    builder.Add<ostrum::D3D12DescriptorHeap>(std::make_shared<MaplessHeap>());

    std::uint64_t listId = 900;
    // Each call makes a separate list with the next id, 900, 901 and so on. A list without targets
    // leaves a clear one way to match, through its heap handle.
    const auto list = [&listId](std::vector<std::shared_ptr<ostrum::D3DDescriptorRTV>> targets) {
        auto commandList = std::make_shared<CommandListObject>();
        commandList->id = listId++;
        commandList->renderTargets = std::move(targets);
        return commandList;
    };
    // The engine is asked for ergs by their last API index, so that is the index to keep for
    // comparing with the journal.
    const auto index = [](const std::shared_ptr<ApiRangeObject>& erg) {
        return static_cast<std::uint32_t>(erg->GetEndApiIndex());
    };
    ViewsFrame frame;
    // The empty first slot must be stepped over for mip0 to be found in the second.
    frame.drawn = index(builder.DrawInstanced(list({nullptr, mip0}), {3, 1, 0, 0}));
    frame.otherFormat = index(builder.DrawInstanced(list({srgb}), {3, 1, 0, 0}));
    frame.otherMip = index(builder.DrawInstanced(list({mip1}), {3, 1, 0, 0}));
    // Offset 0x10 gives handle 0x110, the sRGB view of mip 0, which counts as the same view as
    // mip0.
    frame.cleared = index(builder.Clear("ClearRenderTargetView", list({}), kHeap, 0x10));
    // Offset 0x50 gives handle 0x150, beyond the last view at 0x130, so the lookup in the heap's
    // map fails and raises an alert.
    frame.lostHandle = index(builder.Clear("ClearRenderTargetView", list({}), kHeap, 0x50));
    frame.maplessHeap = index(builder.Clear("ClearRenderTargetView", list({}), 801, 0));
    // Offset 0 would lead to mip0, a match. The same holds for the next erg, so what keeps these
    // two out of the list is the broken part alone.
    const auto withoutArguments = builder.Clear("ClearRenderTargetView", list({}), kHeap, 0);
    withoutArguments->withoutCallArguments = true;
    frame.noArguments = index(withoutArguments);
    const auto heapAsList = builder.Clear("ClearRenderTargetView", list({}), kHeap, 0);
    heapAsList->objectKey = kHeap;
    frame.notAList = index(heapAsList);
    const auto listAsHeap = list({});
    // The list's own id stands where a heap's is expected: the object is found but is of the wrong
    // kind.
    frame.notAHeap = index(builder.Clear("ClearRenderTargetView", listAsHeap, listAsHeap->id, 0));
    frame.constants = index(builder.Clear("ClearRenderTargetView", list({}), kHeap, 0x30));
    RegisterCapture(path, builder.Build());
    return frame;
}

class ModulePixelHistoryViews : public ModulePixelHistory {
protected:
    static constexpr const char* kPath = "pixel-history:views";
    void SetUp() override {
        // The capture must be registered before the base set-up, which opens it by the path that
        // CapturePath returns.
        frame = BuildViewsFrame(kPath);
        ModulePixelHistory::SetUp();
    }
    std::string CapturePath() const override { return kPath; }

    ViewsFrame frame;
};

// Equal views differ at most in format; null targets, maps and arguments, and
// arguments of the wrong kind, match nothing, and the walk goes on.
TEST_F(ModulePixelHistoryViews, ErgsOfTheSameViewAreListedAndTheRestPassed) {
    const TestHost::AlertCapture alerts;
    ASSERT_EQ(playback->GetPixelHistory(Request(kTexture, {frame.drawn}), &result), error::Ok);
    EXPECT_THAT(JournalLines("Pixel history "),
                ElementsAre("Pixel history 700 at " + std::to_string(frame.drawn) + "," +
                            std::to_string(frame.otherFormat) + "," + std::to_string(frame.cleared)));
    // Three of the ergs passed over raise an alert: the lost handle, the key that is no command
    // list and the argument that is no heap. The heap without a map and the clear without
    // arguments stay silent. The walk goes past all of them and the call still succeeds.
    EXPECT_THAT(alerts.Messages(),
                ElementsAre("cpu_desc_it != cpu_desc_map.end(): ",
                            "commandList: the region at API index " + std::to_string(frame.notAList) +
                                " names no command list",
                            "heap: the region at API index " + std::to_string(frame.notAHeap) +
                                " names no descriptor heap"));
    EXPECT_EQ(Records(result).size(), 3u);
}

// The mip is part of what makes a view: this erg is alone in its history, although three others
// write mip 0 of the same texture.
TEST_F(ModulePixelHistoryViews, TheOtherMipHasAHistoryOfItsOwn) {
    ASSERT_EQ(playback->GetPixelHistory(Request(kTexture, {frame.otherMip}), &result), error::Ok);
    EXPECT_THAT(JournalLines("Pixel history "),
                ElementsAre("Pixel history 700 at " + std::to_string(frame.otherMip)));
}

// The view carries the texture's id, 700, so the refusal rests on its kind.
TEST_F(ModulePixelHistoryViews, AConstantBufferViewIsNoTarget) {
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(playback->GetPixelHistory(Request(kTexture, {frame.constants}), &result)),
              error::IsNot.Valid.Data.value);
}

}  // namespace
