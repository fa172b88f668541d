/*
 * Checks the text helpers of the log without running a log: replacing text, naming files and
 * formatting a record as one line. The line tests build a record in place through MakeRecord, pass
 * it to FormatLogLine with a start time and compare the whole line or split it into its columns.
 * Escaping is what makes that split reliable, as a raw tab or line break in a field would shift
 * the columns. The parameterized tests at the end feed over-long fields and check that the bounded
 * part of the line stays within its limit.
 */
#include "Utils/Log/LogText.h"

#include "Utils/Log/Log.h"
#include "tests/Log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using logtest::SplitColumns;

struct ReplaceCase {
    std::string text, from, to, expected;
};

class ReplaceAllTest : public testing::TestWithParam<ReplaceCase> {};

// The scan goes on behind the inserted text. With "a" replaced by "aa" the text "aaa" becomes six
// letters and the loop ends, although the insert contains the search text.
TEST_P(ReplaceAllTest, ReplacesEveryOccurrenceScanningOnAfterTheInsert) {
    std::string text = GetParam().text;
    ReplaceAll(text, GetParam().from, GetParam().to);
    EXPECT_EQ(text, GetParam().expected);
}

// In "x.last.last.tsv" the first match also takes the dot before the second "last". The inserted
// dot is not scanned again, so one "last" remains. An empty search text leaves the text as it is.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceAllTest,
                         testing::Values(ReplaceCase{"a.last.b.last.tsv", ".last.", ".", "a.b.tsv"},
                                         ReplaceCase{"abc", "", "x", "abc"},
                                         ReplaceCase{"aaa", "a", "aa", "aaaaaa"},
                                         ReplaceCase{"x.last.last.tsv", ".last.", ".", "x.last.tsv"},
                                         ReplaceCase{"", "a", "b", ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The fields of std::tm count years from 1900 and months from 0, so May 2021 is stored as 121 and
// 4.
std::tm MakeTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// The last argument is the number that tells apart files of one millisecond: 0 adds nothing, 2
// adds "-2" after the milliseconds.
TEST(LogFileNameTest, NamesFromLocalTimeAndMillisecondsWithoutLeadingZeros) {
    const std::tm time = MakeTime(2021, 5, 3, 14, 22, 5);
    EXPECT_EQ(MakeLogFileName(time, 123, 0), "2021-05-03_14.22.05_123.last.tsv");
    EXPECT_EQ(MakeLogFileName(time, 7, 0), "2021-05-03_14.22.05_7.last.tsv");
    EXPECT_EQ(MakeLogFileName(time, 0, 0), "2021-05-03_14.22.05_0.last.tsv");
    EXPECT_EQ(MakeLogFileName(time, 999, 2), "2021-05-03_14.22.05_999-2.last.tsv");
}

TEST(LogFileNameTest, ClosedNameDropsLast) {
    EXPECT_EQ(ClosedLogFileName("2021-05-03_14.22.05_123.last.tsv"), "2021-05-03_14.22.05_123.tsv");
    EXPECT_EQ(ClosedLogFileName("2021-05-03_14.22.05_123-4.last.tsv"), "2021-05-03_14.22.05_123-4.tsv");
}

// Records are slots, not values: built in place.
std::unique_ptr<CLogRecord> MakeRecord(std::uint32_t line, std::string function, std::string component,
                                       std::string kind) {
    auto made = std::make_unique<CLogRecord>();
    CLogRecord& record = *made;
    record.file = "src/a.cpp";
    record.line = line;
    record.function = std::move(function);
    record.component = std::move(component);
    record.kind = std::move(kind);
    record.thread_id = 0xBEEF;
    record.timestamp = 3'500'001'999;  // 3.500001999 s after a start of 0
    record.message = "the message";
    return made;
}

TEST(LogLineTest, FormatsTabSeparatedColumnsInOrder) {
    const std::string line = FormatLogLine(*MakeRecord(42, "ns::C::F", "Tolk", "ERROR"), 0);
    EXPECT_EQ(line, "src/a.cpp(42):\tns::C::F\tTolk\tERROR\t0xBEEF\t3.500001\tthe message\n");
}

// The record lies 0.500001999 s after the start. The digits past the microseconds are cut, as
// rounding would give 0.500002.
TEST(LogLineTest, SecondsCountFromTheStartAndDropSubMicroseconds) {
    const std::string line = FormatLogLine(*MakeRecord(1, "f", "c", "k"), 3'000'000'000);
    EXPECT_EQ(SplitColumns(line)[5], "0.500001");
}

// A backslash is not doubled, so a real line break and a typed backslash followed by n look the
// same in the file; the escaping cannot be reversed for certain.
TEST(LogLineTest, TabsAndLineBreaksInEveryTextAreEscapedAndBackSlashesKept) {
    const auto made = MakeRecord(5, "ns::\tF\n", "To\rlk", "ER\tROR");
    CLogRecord& record = *made;
    record.file = "C:\\src\ta.cpp";
    record.message = "one\r\ntwo\tthree\\n";
    EXPECT_EQ(FormatLogLine(record, 0),
              "C:\\src\\ta.cpp(5):\tns::\\tF\\n\tTo\\rlk\tER\\tROR\t0xBEEF\t3.500001\tone\\r\\ntwo\\tthree\\n\n");
}

TEST(LogLineTest, LineZeroIsPrinted) {
    EXPECT_EQ(SplitColumns(FormatLogLine(*MakeRecord(0, "f", "c", "k"), 0))[0], "src/a.cpp(0):");
}

struct LongFieldCase {
    const char* name;
    std::size_t function, component, kind;
};

class LogLineBoundTest : public testing::TestWithParam<LongFieldCase> {};

TEST_P(LogLineBoundTest, FormattedPartStaysWithinBoundAndKeepsEveryColumn) {
    const auto& sizes = GetParam();
    // Ten digits are the most a 32-bit line number can have, so the line number takes its widest
    // form here.
    const auto made = MakeRecord(4'000'000'000u, std::string(sizes.function, 'f'), std::string(sizes.component, 'c'),
                                 std::string(sizes.kind, 'k'));
    CLogRecord& record = *made;
    record.message = std::string(5000, 'm');
    const std::string line = FormatLogLine(record, 0);
    // The bound covers neither the file name nor the message, so both are subtracted, along with
    // the closing line break.
    const std::size_t formatted = line.size() - record.file.size() - record.message.size() - 1;
    EXPECT_LE(formatted, kMaxFormattedPart);
    // The line break is cut off first, or it would stay attached to the message column.
    const auto columns = SplitColumns(line.substr(0, line.size() - 1));
    ASSERT_EQ(columns.size(), 7u);
    EXPECT_EQ(columns[0], "src/a.cpp(4000000000):");
    EXPECT_EQ(columns[4], "0xBEEF");
    EXPECT_EQ(columns[6], record.message);
    // Short fields are kept whole; only what does not fit is cut.
    if (sizes.function < 100) {
        EXPECT_EQ(columns[1].size(), sizes.function);
    }
    if (sizes.kind < 100) {
        EXPECT_EQ(columns[3].size(), sizes.kind);
    }
    if (sizes.component < 100) {
        EXPECT_EQ(columns[2].size(), sizes.component);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLineBoundTest,
                         testing::Values(LongFieldCase{"LongFunction", 5000, 4, 5},
                                         LongFieldCase{"LongComponent", 10, 5000, 5},
                                         LongFieldCase{"LongKind", 10, 4, 5000},
                                         LongFieldCase{"AllLong", 3000, 3000, 3000},
                                         LongFieldCase{"JustOver", 1000, 4, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
