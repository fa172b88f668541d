// Shader requests across the real module boundary, over the stand-in engine's
// sample frame: scene draw (erg 2..3, shaders 101 and 102), tonemap draw
// (4..5, 103 and 104) and dispatch (6..6, 105).

#include "tests/Module/ModuleHost.h"

#include "StandIns/TestHost/TestHost.h"
#include "tests/Support/GlobalLocale.h"

#include <IStateManager.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ModuleTest::CodeOf;
using namespace brevane::standin;

// The tests ask GetShaders for programs by API index, shader id and kind, and check the results,
// the alerts and what reached the engine. Stored sources are answered without the engine, while
// engine code and profiles are gathered into a single play whose results are added after the
// sources. Results are appended to the host's vector, so a call that fails later leaves what was
// added before. Head, Heads and Texts turn results into strings that can be compared whole, and
// ShaderJournal shows the order of the engine's work.
constexpr std::uint32_t kSource = 1;
// Head writes kinds in decimal, so this one shows as 4096 in the expected strings, and 0x10 as 16.
constexpr std::uint32_t kProfile = 0x1000;

std::string Head(const ShaderResult& result) {
    return "api " + std::to_string(result.api_index) + " shader " + std::to_string(result.shader_id) + " kind " +
           std::to_string(result.kind);
}

std::vector<std::string> Heads(const std::vector<ShaderResult>& results) {
    std::vector<std::string> heads;
    for (const ShaderResult& result : results) heads.push_back(Head(result));
    return heads;
}

// Takes the texts alone; counts and positions of the lines are checked one by one where they
// matter.
std::vector<std::string> Texts(const ShaderResult& result) {
    std::vector<std::string> texts;
    for (const ShaderSourceLine& line : result.lines) texts.push_back(line.text);
    return texts;
}

// The engine's journal lines of its shader answers and of its plays.
std::vector<std::string> ShaderJournal() {
    std::vector<std::string> lines;
    // The journal's order is kept, so a test can tell that the play comes before the answers it
    // leads to.
    for (const std::string& line : Journal())
        if (line.starts_with("Code ") || line.starts_with("Profile ") || line.starts_with("Play ")) lines.push_back(line);
    return lines;
}

class ModuleShaders : public ModuleTest::ModuleHost {
protected:
    void SetUp() override {
        ModuleHost::SetUp();
        playback = CreatePlayback();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test meets a
        // null playback.
        ASSERT_NE(playback, nullptr);
        // Lines written while the playback was created must go, because the tests compare the
        // journal as a whole.
        ClearJournal();
    }

    std::shared_ptr<IPlayback> playback;
    std::vector<ShaderResult> results;
};

// The requests come in mixed order. Both stored sources move to the front, engine code follows and
// profiles come last. Shader id 0 asks for the profiles of all programs of the erg: index 5 gives
// 103 and 104, index 6 gives 105. Naming index 5 twice adds nothing.
TEST_F(ModuleShaders, StoredSourcesThenEngineCodeThenProfiles) {
    const std::vector<ShaderRequest> requests = {
        {6, 0, kProfile}, {3, 101, 0x10}, {2, 102, kSource}, {5, 0, kProfile}, {5, 0, kProfile}, {3, 101, kSource},
    };
    ASSERT_EQ(playback->GetShaders(requests, &results), error::Ok);
    // Stored sources carry the API index of their request, while results from the engine leave it
    // at 0.
    EXPECT_THAT(Heads(results), ElementsAre("api 2 shader 102 kind 1", "api 3 shader 101 kind 1",
                                            "api 0 shader 101 kind 16", "api 0 shader 103 kind 4096",
                                            "api 0 shader 104 kind 4096", "api 0 shader 105 kind 4096"));
    EXPECT_THAT(Texts(results[0]), ElementsAre("float4 main() : SV_Target { return 1; }"));
    EXPECT_THAT(Texts(results[1]), ElementsAre("float4 main(float3 p : POSITION) : SV_Position;"));
    EXPECT_THAT(Texts(results[2]), ElementsAre("; vs 101", "mov o0, v0", "ret"));
    // One stored source and one piece of engine code are compared, since both leave the same
    // fields at their defaults: no execution count, and all bits set in index and sub_index.
    for (const ShaderResult& text : {results[0], results[2]}) {
        EXPECT_EQ(text.aux_value, 1u);
        EXPECT_TRUE(text.name.empty() && text.note.empty() && text.aux_texts.empty());
        EXPECT_EQ(text.lines[0].execution_count, 0u);
        EXPECT_EQ(text.lines[0].index, ~std::uint32_t{0});
        EXPECT_EQ(text.lines[0].sub_index, std::uint16_t{0xFFFF});
    }
    // One play; the profiled indices reach the engine ascending, each once.
    EXPECT_THAT(ShaderJournal(), ElementsAre("Play shaders,profiles", "Code 101 kind 16 at 3", "Profile 5", "Profile 6"));
}

// Summary lines are written the same under a host's global locale that
// formats numbers otherwise.
TEST_F(ModuleShaders, ProfilesGetTheirSummaryLinesAndNotes) {
    // The global locale is changed before any stream is built, since a stream takes over the
    // locale in force at its construction.
    const TestSupport::GlobalLocale comma(TestSupport::GlobalLocale::CommaLocale());
    std::ostringstream probe;
    probe << 2.5 << ' ' << 20000000;
    // This proves that the comma locale is in force. Without it the summary checks below would
    // pass and show nothing.
    ASSERT_EQ(probe.str(), "2,5 20.000.000");

    ASSERT_EQ(playback->GetShaders({{3, 0, kProfile}, {5, 0, kProfile}, {6, 0, kProfile}}, &results), error::Ok);
    ASSERT_THAT(Heads(results),
                ElementsAre("api 0 shader 101 kind 4096", "api 0 shader 102 kind 4096", "api 0 shader 103 kind 4096",
                            "api 0 shader 104 kind 4096", "api 0 shader 105 kind 4096"));

    const ShaderResult& ran = results[0];
    // 120 cycles over 3 invocations make an average of 40. The summary is a line of its own in
    // front of the code, with its two line breaks kept in the text.
    EXPECT_THAT(Texts(ran), ElementsAre("Invocations: 3, Total cycles: 120, Average Cycles: 40\n\n",
                                        "float4 main(float3 p : POSITION) : SV_Position;"));
    // The summary stands for no line of code, so it has no count and no position. The first code
    // line after it has index 0.
    EXPECT_EQ(ran.lines[0].execution_count, 0u);
    EXPECT_EQ(ran.lines[0].index, ~std::uint32_t{0});
    EXPECT_EQ(ran.lines[1].execution_count, 3u);
    EXPECT_EQ(ran.lines[1].value, 40.0);
    EXPECT_EQ(ran.lines[1].index, 0u);
    EXPECT_EQ(ran.lines[1].sub_index, 0u);
    EXPECT_EQ(ran.name, "shader 101");
    EXPECT_EQ(ran.note, "");

    // With no invocations the average is written as 0, and the source is still listed under the
    // summary, with a note on why there are no figures.
    EXPECT_THAT(Texts(results[1]), ElementsAre("Invocations: 0, Total cycles: 0, Average Cycles: 0\n\n",
                                               "float4 main() : SV_Target { return 1; }"));
    EXPECT_EQ(results[1].note, "Profiling data is not available. Shader was not executed.");

    // A culled draw gives neither a summary nor source lines, just the note.
    EXPECT_THAT(Texts(results[2]), IsEmpty());
    EXPECT_EQ(results[2].note, "Profiling data is not available. The draw was culled.");

    // Source lines can also come without a summary and without a note. Here the extra text and
    // value are what the profile adds.
    EXPECT_THAT(Texts(results[3]), ElementsAre("float4 main() : SV_Target { return 0.5; }"));
    EXPECT_EQ(results[3].note, "");
    EXPECT_THAT(results[3].aux_texts, ElementsAre("ps_6_0"));
    EXPECT_EQ(results[3].aux_value, 7u);

    // 20000000 / 8 is 2500000, which a stream writes as 2.5e+06 with its default six digits. The
    // total is an integer and is written in full, without the separators of the host's locale.
    EXPECT_EQ(results[4].lines.at(0).text, "Invocations: 8, Total cycles: 20000000, Average Cycles: 2.5e+06\n\n");
}

TEST_F(ModuleShaders, LinesOfEngineCodeAndOfOverriddenSources) {
    constexpr std::int32_t kPixelStage = 8;
    // The override covers erg 2..3, so the source request at index 3 gets this text instead of the
    // stored one.
    stateManager->SetProgramOverride({kPixelStage, kSource}, {{2, 2, 3}}, "a\r\nb\r\n", 0);
    ASSERT_EQ(playback->GetShaders({{3, 102, kSource}, {3, 102, 0x20}}, &results), error::Ok);
    ASSERT_EQ(results.size(), 2u);
    // A source is split at line ends of either form: the carriage return goes as well, and the
    // last line break adds no empty line.
    EXPECT_THAT(Texts(results[0]), ElementsAre("a", "b"));
    // Engine code is split at the line feed alone, so a carriage return stays at the end of its
    // line.
    EXPECT_THAT(Texts(results[1]), ElementsAre("ps 102", "ret\r"));
}

// The state modifications of the last state change travel only with a
// request for engine code; the settings' flag never does.
TEST_F(ModuleShaders, StateModificationsTravelOnlyWithEngineCode) {
    PlaybackSettings settings;
    settings.settings_flag_a = 1;
    // The settings are handed over at creation, so the flag needs a playback of its own beside the
    // fixture's.
    const auto flagged = CreatePlayback(frameFile, stateManager, settings);
    std::vector<IDXPlayback::Request> played;
    // The hook copies each request as it arrives, because the checks come after both calls have
    // returned. Status 0 and Success make an empty response count as a good play.
    SetResponseHook([&](const IDXPlayback::Request& request, IDXPlayback::Response& response) {
        played.push_back(request);
        response.status = 0;
        return IDXPlayback::Result::Success;
    });
    // The source is answered without the engine, so the play carries just the profile of index 5.
    ASSERT_EQ(flagged->GetShaders({{3, 101, kSource}, {5, 0, kProfile}}, &results), error::Ok);
    // Neither kind is a stored source or a profile, so both requests go to the engine, in the
    // order given.
    ASSERT_EQ(flagged->GetShaders({{3, 101, 0x200}, {6, 105, 0x20}}, &results), error::Ok);
    // The hook refers to the local vector and must not be called once that is gone.
    SetResponseHook(nullptr);

    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(played[0].state_modifications.empty());
    EXPECT_THAT(played[0].profiled_api_indices, ElementsAre(5u));
    EXPECT_TRUE(played[0].shaders.empty());
    EXPECT_FALSE(played[1].state_modifications.empty());
    ASSERT_EQ(played[1].shaders.size(), 2u);
    EXPECT_EQ(played[1].shaders[0].api_index, 3u);
    EXPECT_EQ(played[1].shaders[0].kind, 0x200u);
    EXPECT_EQ(played[1].shaders[0].shader_id, 101u);
    EXPECT_EQ(played[1].shaders[1].api_index, 6u);
    // The settings had the flag at 1, so a 0 here shows that it was not passed on.
    for (const IDXPlayback::Request& request : played) EXPECT_EQ(request.settings_flag_a, 0);
}

// The request that stops the call, with the code and the single alert expected from it.
struct StoppingCase {
    const char* name;
    ShaderRequest stopping;
    std::uint32_t code;
    const char* alert;
};

class ShaderRequestStops : public ModuleShaders, public ::testing::WithParamInterface<StoppingCase> {};

// A request that cannot be served ends the call before anything is played;
// what came before stays.
TEST_P(ShaderRequestStops, BeforeAnythingIsPlayed) {
    // The element already there must still come first afterwards, which shows that the call
    // appends and does not clear the vector.
    results.resize(1);
    const TestHost::AlertCapture alerts;
    // The bad request stands between two good ones. The source before it is delivered, and the
    // engine code after it never leads to a play.
    const error::result_t result =
        playback->GetShaders({{3, 101, kSource}, GetParam().stopping, {6, 105, 0x200}}, &results);
    EXPECT_EQ(CodeOf(result), GetParam().code);
    // The failure names the function that raised it, unlike that of a failed play, which has no
    // location.
    EXPECT_EQ(result.record()->function, "ostrum::qel::Playback::GetShaders");
    EXPECT_THAT(alerts.Messages(), ElementsAre(GetParam().alert));
    EXPECT_THAT(Heads(results), ElementsAre("api 0 shader 0 kind 0", "api 3 shader 101 kind 1"));
    EXPECT_THAT(ShaderJournal(), IsEmpty());
}

// Index 99 lies in no erg and fails at the range check. Index 1 passes it, but its erg has no
// program, which gives the same failure for a source as for a profile.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderRequestStops,
    ::testing::Values(StoppingCase{"IndexInNoErg", {99, 101, 0x10}, error::IsNot.Valid.Erg.value,
                                   "0 <= ergIndex: error::IsNot.Valid.Erg:"},
                      StoppingCase{"ErgWithoutProgram", {1, 0, kSource}, error::FailedTo.Get.Shader.Code.value,
                                   "success: error::FailedTo.Get.Shader.Code:"},
                      StoppingCase{"ProfileOfAnErgWithoutProgram", {1, 0, kProfile},
                                   error::FailedTo.Get.Shader.Code.value, "success: error::FailedTo.Get.Shader.Code:"}),
    [](const ::testing::TestParamInfo<StoppingCase>& info) { return std::string(info.param.name); });

TEST_F(ModuleShaders, FailedPlayKeepsTheStoredSourcesAndIsNotAlerted) {
    const TestHost::AlertCapture alerts;
    // The engine makes no code of that kind for 102.
    const error::result_t result = playback->GetShaders({{3, 101, kSource}, {3, 102, 0x10}}, &results);
    EXPECT_EQ(CodeOf(result), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_EQ(result.record()->function, "");
    EXPECT_EQ(result.record()->file, "");
    EXPECT_EQ(result.record()->line, 0u);
    EXPECT_THAT(alerts.Messages(), IsEmpty());
    // The stored source was added before the play began, so the failure of the play does not take
    // it back.
    EXPECT_THAT(Heads(results), ElementsAre("api 3 shader 101 kind 1"));
}

// Without requests the engine is still asked once, for a replay and nothing more.
TEST_F(ModuleShaders, NoRequestsPlayOneEmptyRequest) {
    ASSERT_EQ(playback->GetShaders({}, &results), error::Ok);
    EXPECT_THAT(results, IsEmpty());
    EXPECT_THAT(ShaderJournal(), ElementsAre("Play replay"));
}

TEST_F(ModuleShaders, NoResultVectorIsRefused) {
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(playback->GetShaders({{3, 101, kSource}}, nullptr)), error::IsNot.Valid.Argument.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("results: error::IsNot.Valid.Argument:"));
    EXPECT_THAT(ShaderJournal(), IsEmpty());
}

TEST_F(ModuleShaders, StateManagerGone) {
    // The playback holds the state manager by a weak pointer, so letting go of the fixture's
    // reference is enough to make it expire under a living playback.
    stateManager.reset();
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(playback->GetShaders({{3, 101, kSource}}, &results)), error::IsNot.Initialized.Pointer.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("!_state_manager.expired(): error::IsNot.Initialized.Pointer:"));
    EXPECT_THAT(results, IsEmpty());
    EXPECT_THAT(ShaderJournal(), IsEmpty());
}

// A draw whose pixel shader (7) has source groups of two, none, one and one
// source: kinds 1, 1 and 3, 3. A group without sources keeps the default
// description (shader 0, kind 1).
class ShaderSourceGroups : public ModuleShaders {
protected:
    static constexpr const char* kPath = "host:source-groups";

    // The capture has to be complete and registered before the base set-up opens it by its path.
    void SetUp() override {
        CaptureBuilder builder;
        builder.Api("DirectX 12");
        auto shader = std::make_shared<ShaderObject>();
        shader->id = 7;
        shader->stage = ShaderStage::Pixel;
        shader->sourceGroups = {{1, {{"a", "a.hlsl", false}, {"b", "b.hlsl", false}}},
                                {1, {}},
                                {3, {{"c", "c.hlsl", false}}},
                                {3, {{"d", "d.hlsl", false}}}};
        auto pipeline = std::make_shared<GraphicsPipelineObject>();
        pipeline->id = 9;
        pipeline->pixel = shader;
        pipeline->Finish();
        builder.Add<ostrum::D3D12GraphicsPipelineState>(pipeline);
        auto list = std::make_shared<CommandListObject>();
        list->id = 10;
        list->graphics = pipeline;
        builder.Call("SetPipelineState");
        builder.Erg(1, list, "DrawInstanced");
        RegisterCapture(kPath, builder.Build());
        ModuleShaders::SetUp();
    }
    // The steps of SetUp in reverse: the host goes first, then the capture it was using.
    void TearDown() override {
        ModuleShaders::TearDown();
        ForgetCaptures();
    }
    std::string CapturePath() const override { return kPath; }
};

// The first request meets the group with two sources. The second asks for shader 0 and so meets
// the group without sources, whose description kept that id. Each raises one alert and gives no
// result, but neither ends the call. The third finds both groups of kind 3, and each gives a
// result of its own.
TEST_F(ShaderSourceGroups, OnlyShadersWithOneSourceGiveResults) {
    const TestHost::AlertCapture alerts;
    ASSERT_EQ(playback->GetShaders({{1, 7, 1}, {1, 0, 1}, {0, 7, 3}}, &results), error::Ok);
    EXPECT_THAT(alerts.Messages(), ElementsAre("it.sources.size() == 1: ", "it.sources.size() == 1: "));
    ASSERT_THAT(Heads(results), ElementsAre("api 0 shader 7 kind 3", "api 0 shader 7 kind 3"));
    EXPECT_THAT(Texts(results[0]), ElementsAre("c"));
    EXPECT_THAT(Texts(results[1]), ElementsAre("d"));
}

}  // namespace
