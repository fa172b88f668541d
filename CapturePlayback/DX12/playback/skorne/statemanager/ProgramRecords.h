#pragma once

// Which program runs in a range: its pipeline-state or state object and, per
// source group of each of its shaders, the source texts with the user's
// overrides in their place.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ShaderSource {
    std::string text;
    std::string label;
    bool overridden = false;
};

// One source group of one shader.
struct ShaderDescription {
    bool flag = true;
    std::uint64_t shaderId = 0;
    std::uint64_t bytecodeHash = 0;
    std::int32_t stage = 0;
    std::int32_t sourceKind = 1;
    std::vector<ShaderSource> sources;
    std::string title;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string details;
    std::uint32_t value = 0;

    // By shader id (unsigned), stage, then source kind; other fields take no part.
    friend bool operator<(const ShaderDescription& a, const ShaderDescription& b) {
        if (a.shaderId != b.shaderId) return a.shaderId < b.shaderId;
        if (a.stage != b.stage) return a.stage < b.stage;
        return a.sourceKind < b.sourceKind;
    }
};

struct ProgramDescription {
    std::uint64_t programKey = 0;
    std::uint64_t pipelineHash = ~std::uint64_t{0};
    std::uint8_t flag = 0;
    std::vector<ShaderDescription> stages;

    // By key, pipeline hash, flag, then the stages lexicographically; two
    // descriptions are the same when neither is smaller.
    friend bool operator<(const ProgramDescription& a, const ProgramDescription& b) {
        if (a.programKey != b.programKey) return a.programKey < b.programKey;
        if (a.pipelineHash != b.pipelineHash) return a.pipelineHash < b.pipelineHash;
        if (a.flag != b.flag) return a.flag < b.flag;
        return std::lexicographical_compare(a.stages.begin(), a.stages.end(), b.stages.begin(), b.stages.end());
    }
};

// The answer for one range; the default is the not-found answer.
struct ProgramInfo : ProgramDescription {
    bool valid = false;
};
