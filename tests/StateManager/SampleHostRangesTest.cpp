/*
 * Runs the sample host as a child process and checks fragments of the text it prints about
 * render-target sets and the geometry of one draw. The output is read to its end before the exit
 * status and the fragments are checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using ::testing::HasSubstr;

TEST(SampleHostRanges, PrintsTheRenderTargetSetsAndTheGeometryOfTheFirstDraw) {
    // 2>&1 folds stderr into the pipe, so error text also lands in output and shows up when the
    // exit check fails. SAMPLE_HOST_PATH has to be a string literal, as it is joined to the
    // redirection by literal concatenation.
    FILE* const pipe = popen(SAMPLE_HOST_PATH " 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_THAT(output, HasSubstr("Render-target sets: 5\n"
                                  "  set 401: 0..0\n"
                                  "    target 401 \"Back buffer\": usage 10, slot 0, category 1, type 3"));
    EXPECT_THAT(output, HasSubstr("  set 1: 2..3\n"
                                  "    target 401 \"Back buffer\": usage 1, slot 0, category 1, type 3, mip 0, "
                                  "slices 0+1, float or norm\n"
                                  "    target 403 \"Depth\": usage 2, slot 0, category 3, type 3, mip 0, "
                                  "slices 0+1\n"));
    EXPECT_THAT(output, HasSubstr("  set 401: 7..7\n    target 401 \"Back buffer\": usage 13"));
    EXPECT_THAT(output, HasSubstr("Geometry of erg 2:\n"
                                  "  topology 7, 1 vertex buffers\n"
                                  "  vertex buffer 0: 406 \"Vertices\", 64 bytes\n"
                                  "      POSITION0 "));
    EXPECT_THAT(output, HasSubstr("  index buffer: 407 \"Indices\", 24 bytes\n"));
    EXPECT_THAT(output, HasSubstr("    6 indices: 0 1 2 2 1 3\n"));
}

}  // namespace
