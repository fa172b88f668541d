// The two text routines of the shader request: line splitting and profile notes.

#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "tests/Support/GlobalLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ostrum::qel::Playback;

// Text to be split and the lines expected from it, in order and without their line ends.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class ShaderSourceLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ShaderSourceLines, CutAtLineFeeds) {
    // The vector starts with three filled lines, so the expected result appears only if the call
    // discards what was there. The Empty case shows that this holds for an empty text too.
    std::vector<ShaderSourceLine> lines(3, ShaderSourceLine{"earlier", 5, 1.0, 2, 3});
    Playback::CollectShaderSources(&lines, GetParam().text);
    std::vector<std::string> texts;
    for (const ShaderSourceLine& line : lines) {
        texts.push_back(line.text);
        // Plain source text has no measurements: the counts are zero, and both index fields have
        // all bits set, which keeps them apart from a real index 0.
        EXPECT_EQ(line.execution_count, 0u);
        EXPECT_EQ(line.value, 0.0);
        EXPECT_EQ(line.index, ~std::uint32_t{0});
        EXPECT_EQ(line.sub_index, std::uint16_t{0xFFFF});
    }
    EXPECT_EQ(texts, GetParam().lines);
}

// A line feed ends a line, and at most one carriage return directly before it goes with it, so
// "a\r\r\n" keeps one. A carriage return anywhere else is text, even at the end of a last line
// that has no line feed. A final line feed opens no further line: "a\nb\n" gives two lines, not
// three, while text after the last line feed still counts as a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderSourceLines,
    ::testing::Values(SplitCase{"CarriageReturnLineFeeds", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"LineFeeds", "a\nb\n", {"a", "b"}},
                      SplitCase{"LastLineKeepsItsCarriageReturn", "a\nb\r", {"a", "b\r"}},
                      SplitCase{"LastLineWithoutLineEnd", "a\r\nb", {"a", "b"}},
                      SplitCase{"OneCarriageReturnGoes", "a\r\r\n", {"a\r"}},
                      SplitCase{"LoneCarriageReturnsStay", "a\rb\n", {"a\rb"}},
                      SplitCase{"OneLineFeed", "\n", {""}},
                      SplitCase{"EmptyLinesBetween", "\r\n\n\r\nx", {"", "", "", "x"}},
                      SplitCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The identifying fields are fixed to values that the tests look for in the result. The average is
// passed in rather than computed, so a case can pair it with counts that do not match it.
ShaderProfile Profile(std::uint64_t invocations, std::uint64_t totalCycles, double average) {
    ShaderProfile profile;
    profile.shader_id = 9;
    profile.name = "ps";
    profile.invocations = invocations;
    profile.total_cycles = totalCycles;
    profile.average_cycles = average;
    profile.aux_texts = {"x"};
    profile.aux_value = 4;
    return profile;
}

// Apart from the text and the execution count, the fields get fixed values unlike those of an
// unprofiled line, so a field that is not carried over shows up.
ShaderProfileLine Line(std::string text, std::uint64_t executions) {
    ShaderProfileLine line;
    line.execution_count = executions;
    line.value = 1.5;
    line.engine_word = 77;
    line.index = 12;
    line.sub_index = 3;
    line.text = std::move(text);
    return line;
}

// Runs the annotation on a vector that already holds one result and returns only what was added.
// The entry "earlier" must still be in front afterwards, which shows that results are appended and
// not replaced. It is then removed, so that callers can count from 0.
std::vector<ShaderResult> Annotate(std::vector<ShaderProfile> profiles) {
    IDXPlayback::Response response{};
    response.shader_profiles = std::move(profiles);
    std::vector<ShaderResult> results(1);
    results[0].name = "earlier";
    // The expectations here are the non-fatal kind, because a fatal assertion needs a function
    // that returns void.
    EXPECT_EQ(Playback::AnnotateShaderProfiling(response, &results), error::Ok);
    EXPECT_EQ(results.front().name, "earlier");
    results.erase(results.begin());
    return results;
}

struct SummaryCase {
    const char* name;
    std::uint64_t invocations;
    std::uint64_t totalCycles;
    double average;
    const char* text;
};

class ProfileSummary : public ::testing::TestWithParam<SummaryCase> {};

// The average as a default output stream writes it in the classic locale,
// whatever the global locale is.
TEST_P(ProfileSummary, ReadsTheSameUnderEveryGlobalLocale) {
    const SummaryCase& c = GetParam();
    // Under the comma locale, a stream that took over the global locale would write 2,5 in the
    // Fraction case, where 2.5 is expected both times.
    for (const bool comma : {false, true}) {
        const TestSupport::GlobalLocale locale(comma ? TestSupport::GlobalLocale::CommaLocale()
                                                     : std::locale::classic());
        const std::vector<ShaderResult> results = Annotate({Profile(c.invocations, c.totalCycles, c.average)});
        ASSERT_EQ(results.size(), 1u);
        ASSERT_FALSE(results[0].lines.empty());
        EXPECT_EQ(results[0].lines[0].text, c.text) << (comma ? "with a decimal comma" : "classic");
    }
}

// A default stream writes six significant digits: 123456.7 becomes 123457, and 1234567 becomes
// 1.23457e+06. It changes to an exponent from a million upwards and below 0.0001, so 0.0001 stays
// fixed and 0.00001 becomes 1e-05. The average is printed as given: SixDigits has one invocation
// and one cycle. Both line feeds at the end stay in the text of the one summary line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSummary,
    ::testing::Values(
        SummaryCase{"Whole", 3, 120, 40.0, "Invocations: 3, Total cycles: 120, Average Cycles: 40\n\n"},
        SummaryCase{"Fraction", 4, 10, 2.5, "Invocations: 4, Total cycles: 10, Average Cycles: 2.5\n\n"},
        SummaryCase{"SixDigits", 1, 1, 123456.7, "Invocations: 1, Total cycles: 1, Average Cycles: 123457\n\n"},
        SummaryCase{"Millions", 8, 20000000, 2.5e6,
                    "Invocations: 8, Total cycles: 20000000, Average Cycles: 2.5e+06\n\n"},
        SummaryCase{"RoundedMillions", 1, 1, 1234567.0,
                    "Invocations: 1, Total cycles: 1, Average Cycles: 1.23457e+06\n\n"},
        SummaryCase{"SmallFixed", 1, 1, 0.0001, "Invocations: 1, Total cycles: 1, Average Cycles: 0.0001\n\n"},
        SummaryCase{"SmallExponent", 1, 1, 0.00001, "Invocations: 1, Total cycles: 1, Average Cycles: 1e-05\n\n"},
        SummaryCase{"Zero", 0, 0, 0.0, "Invocations: 0, Total cycles: 0, Average Cycles: 0\n\n"},
        SummaryCase{"Largest", ~std::uint64_t{0}, ~std::uint64_t{0}, 1.0,
                    "Invocations: 18446744073709551615, Total cycles: 18446744073709551615, Average Cycles: 1\n\n"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// The summary takes position 0 and moves the source lines back by one, so the second source line
// is found at index 2 with its own measurements. One of the two lines was never executed. That the
// other one was is enough to leave the note empty.
TEST(ProfileNotes, ExecutedProfileHasItsSummaryLinesAndNoNote) {
    ShaderProfile profile = Profile(3, 120, 40.0);
    profile.lines = {Line("x = 1;", 0), Line("y = 2;", 3)};
    const std::vector<ShaderResult> results = Annotate({profile});
    ASSERT_EQ(results.size(), 1u);
    const ShaderResult& result = results[0];
    EXPECT_EQ(result.api_index, 0u);
    EXPECT_EQ(result.shader_id, 9u);
    EXPECT_EQ(result.kind, 0x1000u);
    EXPECT_EQ(result.name, "ps");
    EXPECT_THAT(result.aux_texts, ElementsAre("x"));
    EXPECT_EQ(result.aux_value, 4u);
    EXPECT_EQ(result.note, "");
    ASSERT_EQ(result.lines.size(), 3u);
    // The summary line carries no profile of its own.
    EXPECT_EQ(result.lines[0].execution_count, 0u);
    EXPECT_EQ(result.lines[0].index, ~std::uint32_t{0});
    EXPECT_EQ(result.lines[2].text, "y = 2;");
    EXPECT_EQ(result.lines[2].execution_count, 3u);
    EXPECT_EQ(result.lines[2].value, 1.5);
    EXPECT_EQ(result.lines[2].index, 12u);
    EXPECT_EQ(result.lines[2].sub_index, 3u);
}

// One row of the note table. Each entry of executions becomes one source line with that count, and
// summary tells whether a summary line is expected in front of them.
struct NoteCase {
    const char* name;
    std::uint32_t skipSummary;
    const char* message;
    std::vector<std::uint64_t> executions;
    bool summary;
    const char* note;
};

class ProfileNote : public ::testing::TestWithParam<NoteCase> {};

// The profile has 2 invocations in every case, yet some cases expect the note that the shader was
// not executed. The note goes by the execution counts of the lines, not by the invocations.
TEST_P(ProfileNote, SaysWhyThereIsNoProfile) {
    const NoteCase& c = GetParam();
    ShaderProfile profile = Profile(2, 8, 4.0);
    profile.skip_summary = c.skipSummary;
    profile.message = c.message;
    for (const std::uint64_t executions : c.executions) profile.lines.push_back(Line("s;", executions));
    const std::vector<ShaderResult> results = Annotate({profile});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].note, c.note);
    // Source lines are kept even when there is a note, so the total differs from their number only
    // by the summary line.
    EXPECT_EQ(results[0].lines.size(), c.executions.size() + (c.summary ? 1 : 0));
    if (c.summary) {
        EXPECT_THAT(results[0].lines[0].text, ::testing::StartsWith("Invocations: 2,"));
    }
}

// A message comes first: it drops the summary and fills the note, even though the line in the
// first case ran 5 times. Without a message, the note appears when no line has a count above 0,
// which includes a profile with no lines. Skipping the summary does not affect the note: with
// counts 0 and 1 it is empty, with a single 0 it is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileNote,
    ::testing::Values(
        NoteCase{"MessageInsteadOfSummary", 0, "busy", {5}, false, "Profiling data is not available. busy"},
        NoteCase{"MessageWithoutLines", 1, "busy", {}, false, "Profiling data is not available. busy"},
        NoteCase{"NothingExecuted", 0, "", {0, 0}, true,
                 "Profiling data is not available. Shader was not executed."},
        NoteCase{"NoLines", 0, "", {}, true, "Profiling data is not available. Shader was not executed."},
        NoteCase{"SkippedSummaryNothingExecuted", 1, "", {0}, false,
                 "Profiling data is not available. Shader was not executed."},
        NoteCase{"SkippedSummaryExecuted", 1, "", {0, 1}, false, ""}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

// The ids descend, 2 before 1, so a result sorted by id would fail. No profiles give no results,
// and that is still a success.
TEST(ProfileNotes, OneResultPerProfileInOrder) {
    ShaderProfile first = Profile(1, 1, 1.0);
    first.shader_id = 2;
    ShaderProfile second = Profile(1, 1, 1.0);
    second.shader_id = 1;
    const std::vector<ShaderResult> results = Annotate({first, second});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].shader_id, 2u);
    EXPECT_EQ(results[1].shader_id, 1u);
    EXPECT_TRUE(Annotate({}).empty());
}

}  // namespace
