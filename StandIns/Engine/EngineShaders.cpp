/*
 * Answers requests for engine code and shader profiles from two tables of the capture, and fills
 * those tables for the sample frame. Code is keyed by shader id and kind. Profiles are keyed by
 * the end API index of an erg, so a profiled index is first traced to the erg around it and then
 * looked up under that erg's end. AddSampleShaderAnswers therefore needs the exact end indices of
 * the capture's ergs, or its profiles are never found.
 */
#include "EngineShaders.h"

#include "EngineState.h"

#include <algorithm>
#include <string>

namespace brevane::standin {
namespace {

// Both ends of an erg belong to it. The first erg that holds the index wins, and null entries are
// skipped.
const IDXApiRange* ErgHolding(const Capture& capture, std::uint32_t apiIndex) {
    const auto found = capture.ranges.find(kErgRangeType);
    if (found == capture.ranges.end()) return nullptr;
    for (const std::shared_ptr<IDXApiRange>& erg : found->second)
        if (erg && erg->GetBeginApiIndex() <= apiIndex && apiIndex <= erg->GetEndApiIndex()) return erg.get();
    return nullptr;
}

ShaderProfileLine Line(const std::string& text, std::uint64_t executions, double value, std::uint32_t index) {
    ShaderProfileLine line;
    line.execution_count = executions;
    line.value = value;
    line.index = index;
    line.sub_index = 0;
    line.text = text;
    return line;
}

ShaderProfile Profile(std::uint32_t shaderId, std::uint64_t invocations, std::uint64_t totalCycles,
                      std::vector<ShaderProfileLine> lines) {
    ShaderProfile profile;
    profile.shader_id = shaderId;
    profile.name = "shader " + std::to_string(shaderId);
    profile.invocations = invocations;
    profile.total_cycles = totalCycles;
    // 120 cycles over 3 invocations average 40; a shader that never ran gets 0 instead of a
    // division by zero.
    profile.average_cycles = invocations ? static_cast<double>(totalCycles) / static_cast<double>(invocations) : 0.0;
    profile.lines = std::move(lines);
    profile.aux_value = 1;
    return profile;
}

}  // namespace

IDXPlayback::Result AnswerShaderRequest(const Capture* capture, const IDXPlayback::Request& request,
                                        IDXPlayback::Response& out) {
    out.status = 1;
    if (!capture) return IDXPlayback::Result::Failure;
    for (const ShaderCodeRequest& code : request.shaders) {
        Note("Code " + std::to_string(code.shader_id) + " kind " + std::to_string(code.kind) + " at " +
             std::to_string(code.api_index));
        const auto text = capture->shaderCode.find({code.shader_id, code.kind});
        // The first missing code ends the play. Texts added before it stay in the response, so
        // callers have to go by the status and the result.
        if (text == capture->shaderCode.end()) return IDXPlayback::Result::Failure;
        out.shaders.push_back({code.api_index, code.kind, code.shader_id, text->second});
    }
    for (const std::uint32_t apiIndex : request.profiled_api_indices) {
        Note("Profile " + std::to_string(apiIndex));
        const IDXApiRange* erg = ErgHolding(*capture, apiIndex);
        if (!erg) return IDXPlayback::Result::Failure;
        // An erg without profiles is no failure and adds nothing, unlike an index outside every
        // erg. Two indices in the same erg add its profiles twice.
        const auto profiles = capture->shaderProfiles.find(erg->GetEndApiIndex());
        if (profiles != capture->shaderProfiles.end())
            out.shader_profiles.insert(out.shader_profiles.end(), profiles->second.begin(), profiles->second.end());
    }
    out.status = 0;
    return IDXPlayback::Result::Success;
}

// Entries already stored under the same keys are replaced. The profile lines of 101, 102, 104 and
// 105 repeat the sources BuildSampleCapture gives those shaders, so change both together.
void AddSampleShaderAnswers(Capture& capture, std::uint64_t sceneEnd, std::uint64_t tonemapEnd,
                            std::uint64_t dispatchEnd) {
    // Line ends of every kind: CR LF, LF, and a last line with a carriage
    // return but no line feed.
    capture.shaderCode[{101, 0x10}] = "; vs 101\r\nmov o0, v0\r\nret\r\n";
    capture.shaderCode[{102, 0x20}] = "ps 102\nret\r";
    // This text has no line end at all.
    capture.shaderCode[{105, 0x200}] = "s_endpgm";

    // 101 ran; 102 was reached by no invocation.
    capture.shaderProfiles[sceneEnd] = {
        Profile(101, 3, 120, {Line("float4 main(float3 p : POSITION) : SV_Position;", 3, 40.0, 0)}),
        Profile(102, 0, 0, {Line("float4 main() : SV_Target { return 1; }", 0, 0.0, 0)}),
    };
    // 103 gives a reason instead of profile data; 104 ran and skips its summary.
    ShaderProfile reasoned = Profile(103, 0, 0, {});
    reasoned.message = "The draw was culled.";
    // 64 cycles over 8 invocations average 8, the same value as its only line.
    ShaderProfile unsummarised = Profile(104, 8, 64, {Line("float4 main() : SV_Target { return 0.5; }", 8, 8.0, 0)});
    unsummarised.skip_summary = 1;
    unsummarised.aux_texts = {"ps_6_0"};
    unsummarised.aux_value = 7;
    capture.shaderProfiles[tonemapEnd] = {reasoned, unsummarised};
    // An average too large for fixed notation in six digits.
    capture.shaderProfiles[dispatchEnd] = {
        Profile(105, 8, 20'000'000, {Line("[numthreads(8,1,1)] void main() {}", 8, 2.5e6, 0)}),
    };
}

}  // namespace brevane::standin
