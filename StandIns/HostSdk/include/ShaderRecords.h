#pragma once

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

// One line of shader text, with its profile when it has one.
struct ShaderSourceLine {
    std::string text;  // without the line feed
    std::uint64_t execution_count = 0;
    double value = 0.0;
    std::uint32_t index = ~std::uint32_t{0};
    std::uint16_t sub_index = ~std::uint16_t{0};
};

// One shader text found for a request.
struct ShaderResult {
    std::uint32_t api_index = 0;
    std::uint32_t shader_id = 0;
    std::uint32_t kind = 0;
    std::string name;
    std::vector<ShaderSourceLine> lines;
    std::uint32_t aux_value = 0;
    std::vector<std::string> aux_texts;
    std::string note;
    std::uint64_t aux_word0 = 0;
    std::uint64_t aux_word1 = 0;
};
