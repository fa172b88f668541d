#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host's request of one shader's text or profile.
struct ShaderRequest {
    std::uint32_t api_index = 0;  // any API index inside the wanted erg
    std::uint32_t shader_id = 0;
    // Code kind: 0x10, 0x20 and 0x200 are code the engine makes, 0x1000 the
    // profile of the call's shaders; every other kind is a stored source.
    std::uint32_t kind = 0;
};
static_assert(sizeof(ShaderRequest) == 12 && offsetof(ShaderRequest, shader_id) == 4 &&
              offsetof(ShaderRequest, kind) == 8);

// One line of shader text, with its profile when it has one.
struct ShaderSourceLine {
    std::string text;  // without the line feed
    std::uint64_t execution_count = 0;
    double value = 0.0;
    std::uint32_t index = ~std::uint32_t{0};
    std::uint16_t sub_index = ~std::uint16_t{0};
};
static_assert(sizeof(ShaderSourceLine) == 56 && offsetof(ShaderSourceLine, execution_count) == 32 &&
              offsetof(ShaderSourceLine, value) == 40 && offsetof(ShaderSourceLine, index) == 48 &&
              offsetof(ShaderSourceLine, sub_index) == 52);

// One shader text found for a request.
struct ShaderResult {
    std::uint32_t api_index = 0;
    std::uint32_t shader_id = 0;
    std::uint32_t kind = 0;
    std::string name;
    std::vector<ShaderSourceLine> lines;
    std::uint32_t aux_value = 1;
    std::vector<std::string> aux_texts;
    std::string note;
    std::uint64_t aux_word0 = 0;
    std::uint64_t aux_word1 = 0;
};
static_assert(sizeof(ShaderResult) == 152 && offsetof(ShaderResult, name) == 16 &&
              offsetof(ShaderResult, lines) == 48 && offsetof(ShaderResult, aux_value) == 72 &&
              offsetof(ShaderResult, aux_texts) == 80 && offsetof(ShaderResult, note) == 104 &&
              offsetof(ShaderResult, aux_word0) == 136 && offsetof(ShaderResult, aux_word1) == 144);

// User-interface texts of the host's; the profile notes are made of these.
struct UiTexts {
    std::string profiling_not_available = "Profiling data is not available.";
    std::string shader_not_executed = "Shader was not executed.";
};
