// The shader request: stored sources, engine code and profiling notes.

#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/ProgramRecords.h"
#include "Utils/Log/Alert.h"

#include <IStateManager.h>

#include <charconv>
#include <set>
#include <string>
#include <utility>

namespace ostrum::qel {
namespace {

constexpr std::uint32_t kErgRangeType = 2;
// The request kind that asks for profiling, and the kind given to the results made from profiles.
constexpr std::uint32_t kProfileKind = 0x1000;

// Kinds of code the engine makes on request; they have no stored source.
bool IsEngineCodeKind(std::uint32_t kind) { return kind == 0x10 || kind == 0x20 || kind == 0x200; }

// A source group's kind is the same 32-bit code as a request's kind.
bool Matches(const ShaderDescription& stage, const ShaderRequest& request) {
    // Both id and kind must agree, since one shader can have source groups of several kinds.
    return stage.shaderId == request.shader_id && static_cast<std::uint32_t>(stage.sourceKind) == request.kind;
}

ShaderResult TextResult(std::uint32_t apiIndex, std::uint32_t shaderId, std::uint32_t kind, const std::string& text) {
    ShaderResult result;
    result.api_index = apiIndex;
    result.shader_id = shaderId;
    result.kind = kind;
    Playback::CollectShaderSources(&result.lines, text);
    return result;
}

// What an output stream with default settings prints for the number in the
// classic locale (%g, six significant digits), whatever the global locale.
std::string DefaultStreamText(double value) {
    // Six significant digits need at most 13 characters, as in -1.23457e-308, so the buffer cannot
    // run out and the error code need not be read.
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 6);
    // to_chars writes no terminating zero; the end pointer gives the length.
    return std::string(text, written.ptr);
}

// For 4 invocations, 10 cycles and an average of 2.5 this gives "Invocations: 4, Total cycles: 10,
// Average Cycles: 2.5" and two line feeds. They stay in the text, because the caller stores it as
// one line without splitting.
std::string SummaryText(const ShaderProfile& profile) {
    return "Invocations: " + std::to_string(profile.invocations) +
           ", Total cycles: " + std::to_string(profile.total_cycles) +
           ", Average Cycles: " + DefaultStreamText(profile.average_cycles) + "\n\n";
}

}  // namespace

// Appends to results and never clears them: stored sources first, in request order, then engine
// code, then profiles. A failure partway leaves what was appended before it.
error::result_t Playback::GetShaders(const std::vector<ShaderRequest>& requests, std::vector<ShaderResult>* results) {
    TOLK_CHECK_RETURN(results, error::IsNot.Valid.Argument);
    std::vector<ApiRange> ergs;
    {
        const std::shared_ptr<np::IStateManager> stateManager = _state_manager.lock();
        if (!stateManager) return TOLK_ALERT_AND_RAISE("!_state_manager.expired()", error::IsNot.Initialized.Pointer);
        // Copied, not referenced, because the ranges are used after the state manager has been
        // released.
        ergs = stateManager->GetApiRanges(kErgRangeType);
    }
    // The state manager is held only for each query: the host may let it go between them.
    const auto programOf = [this](const ApiRange& erg) {
        const std::shared_ptr<np::IStateManager> stateManager = _state_manager.lock();
        // If the manager is gone by now, a default ProgramInfo is returned and its valid flag is
        // left to decide below.
        return stateManager ? stateManager->GetProgramForRange(erg) : ProgramInfo{};
    };

    IDXPlayback::Request playback_req{};
    // A set, so that repeated requests profile an index once: 30, 10, 30 becomes 10, 30.
    std::set<std::uint32_t> profiled;
    for (const ShaderRequest& request : requests) {
        const std::int32_t ergIndex = FindApiRangeIndex(ergs, request.api_index);
        TOLK_CHECK_RETURN(0 <= ergIndex, error::IsNot.Valid.Erg);
        const ApiRange& erg = ergs[static_cast<std::size_t>(ergIndex)];
        // There is no continue here: a profiling request also goes through the stored-source
        // lookup below and needs a valid program.
        if (request.kind == kProfileKind) profiled.insert(request.api_index);
        if (IsEngineCodeKind(request.kind)) {
            // Engine code is made under the last state change; nothing else carries it.
            if (playback_req.shaders.empty()) playback_req.state_modifications = m_stateModifications;
            playback_req.shaders.push_back({erg.end_api_index, request.kind, request.shader_id});
            continue;
        }
        const ProgramInfo program = programOf(erg);
        const bool success = program.valid;
        TOLK_CHECK_RETURN(success, error::FailedTo.Get.Shader.Code);
        // A request that matches no stage adds no result and is not an error; several matching
        // stages add one result each.
        for (const ShaderDescription& it : program.stages) {
            if (Matches(it, request) && TOLK_VERIFY(it.sources.size() == 1, ""))
                results->push_back(TextResult(request.api_index, request.shader_id, request.kind, it.sources.front().text));
        }
    }
    playback_req.profiled_api_indices.assign(profiled.begin(), profiled.end());

    IDXPlayback::Response playback_res{};
    if (!playSucceeded(playback_req, &playback_res, "Shaders request"))
        return error::Raise(error::FailedTo.Execute.Playback.Request, nullptr, nullptr, 0);
    // These results carry API index 0, so a caller has to recognise them by shader id and kind.
    for (const ShaderCodeText& code : playback_res.shaders)
        results->push_back(TextResult(0, code.shader_id, code.kind, code.text));
    AnnotateShaderProfiling(playback_res, results);
    return error::Ok;
}

// Splits at line feeds and drops one carriage return before each: "a\r\nb\n\nc" gives "a", "b", ""
// and "c". A final line feed adds no empty line, and empty text gives no lines.
void Playback::CollectShaderSources(std::vector<ShaderSourceLine>* lines, const std::string& text) {
    lines->clear();
    std::string_view rest(text);
    for (std::size_t feed = rest.find('\n'); feed != std::string_view::npos; feed = rest.find('\n')) {
        std::string_view line = rest.substr(0, feed);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines->push_back({std::string(line)});
        rest.remove_prefix(feed + 1);
    }
    if (!rest.empty()) lines->push_back({std::string(rest)});
}

// Adds one result per profile, made of an optional summary, the profiled lines and a note when
// there is nothing to show for them.
error::result_t Playback::AnnotateShaderProfiling(const IDXPlayback::Response& response,
                                                  std::vector<ShaderResult>* results) {
    const UiTexts texts;
    for (const ShaderProfile& profile : response.shader_profiles) {
        ShaderResult result;
        // A message from the engine takes the place of the summary, and it also keeps the
        // not-executed note below from overwriting it.
        if (!profile.message.empty())
            result.note = texts.profiling_not_available + ' ' + profile.message;
        else if (profile.skip_summary == 0)
            result.lines.push_back({SummaryText(profile)});
        bool executed = false;
        for (const ShaderProfileLine& line : profile.lines) {
            result.lines.push_back({line.text, line.execution_count, line.value, line.index, line.sub_index});
            executed = executed || line.execution_count != 0;
        }
        // Execution counts of 0 and 0 give the note, 0 and 3 do not. A profile without lines
        // counts as not executed too. The lines are kept in either case.
        if (!executed && result.note.empty())
            result.note = texts.profiling_not_available + ' ' + texts.shader_not_executed;
        result.shader_id = profile.shader_id;
        result.kind = kProfileKind;
        result.name = profile.name;
        result.aux_texts = profile.aux_texts;
        result.aux_value = profile.aux_value;
        results->push_back(std::move(result));
    }
    return error::Ok;
}

}  // namespace ostrum::qel
