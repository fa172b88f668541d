/*
 * Feeds a table of API texts to the parser and compares whole results, so name, major number,
 * minor number and stream marker are checked together for each text.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/ApiInfoParser.h"

#include <gtest/gtest.h>

namespace {

using ostrum::qel::ParseApiInfo;

TEST(ApiInfoParserTest, NamesTheApiItsVersionAndTheStreamMarker) {
    // A name counts only with its exact case and at the start: "DXGL" gives DirectX, "XDX" and
    // "directx 12" give Unknown. Numbers are read independently of the name: no digits leave both
    // at -1, a lone number gets minor 0, and "Vulkan .5" takes 5 as the major.
    const struct {
        const char* text;
        ApiInfo expected;
    } cases[] = {
        {"DirectX 12", {ApiInfo::DirectX, 12, 0, false}},
        {"OpenGL ES 3.2", {ApiInfo::OpenGLES, 3, 2, false}},
        {"Vulkan 1.3", {ApiInfo::Vulkan, 1, 3, false}},
        {"DirectX 12 Stream", {ApiInfo::DirectX, 12, 0, true}},
        {"", {ApiInfo::Unknown, -1, -1, false}},
        {"DXGL", {ApiInfo::DirectX, -1, -1, false}},
        {"XDX", {ApiInfo::Unknown, -1, -1, false}},
        {"OpenGL ES", {ApiInfo::OpenGLES, -1, -1, false}},
        {"OpenGL 4.6", {ApiInfo::OpenGL, 4, 6, false}},
        {"Vulkan 1", {ApiInfo::Vulkan, 1, 0, false}},
        {"Metal 2.4", {ApiInfo::Metal, 2, 4, false}},
        {"directx 12", {ApiInfo::Unknown, 12, 0, false}},
        {"DirectX ES 11.1", {ApiInfo::DirectX, 11, 1, false}},
        {"Vulkan 1.", {ApiInfo::Vulkan, 1, 0, false}},
        {"Vulkan .5", {ApiInfo::Vulkan, 5, 0, false}},
        {"v10.20.30", {ApiInfo::Unknown, 10, 20, false}},
        {"Streamed", {ApiInfo::Unknown, -1, -1, true}},
        // Numbers too large for 32 bits saturate; their bits are stored signed.
        {"DirectX 4294967294", {ApiInfo::DirectX, -2, 0, false}},
        {"DirectX 99999999999999999999.7", {ApiInfo::DirectX, -1, 7, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseApiInfo(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
