/*
 * Checks the text form of the source filter in both directions: text parsed into four tables of
 * name to state, and names with their states formatted back into text. A bare name reads as state
 * 2, a `$` prefix gives state 1, and a `#` line leaves no entry, which stands for state 0. The
 * round-trip cases feed the formatter's output to the parser, so both must agree on separators,
 * prefixes and line breaks. A last test covers the changes listed between two sets of tables.
 */
#include "Utils/Log/SourceFilter.h"

#include <gtest/gtest.h>

namespace {

using Table = CLogInterface::SourceTable;

// The formatting tests compare whole texts, so this must match the formatter's heading byte for
// byte.
constexpr const char kHead[] =
    "#By default every source is not disabled, to disable it you need to uncomment the entrance\n"
    "#Please don't remove separators between sections\n";

TEST(SourceFilterTest, ParsesSectionsInKindFileFunctionComponentOrder) {
    const SourceTables tables = ParseDisabledSources(std::string(kHead) +
                                                     "----------\nERROR\n#INFO\n"
                                                     "----------\n$a.cpp\n"
                                                     "----------\n$ns::F\nns::G\n"
                                                     "----------\nTolk\n");
    EXPECT_EQ(tables[0], (Table{{"ERROR", 2}}));
    EXPECT_EQ(tables[1], (Table{{"a.cpp", 1}}));
    EXPECT_EQ(tables[2], (Table{{"ns::F", 1}, {"ns::G", 2}}));
    EXPECT_EQ(tables[3], (Table{{"Tolk", 2}}));
}

struct MalformedCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique and made of letters and
    // digits.
    const char* name;
    std::string text;
};

class MalformedFilterTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFilterTest, DisablesNothing) {
    for (const auto& table : ParseDisabledSources(GetParam().text)) EXPECT_TRUE(table.empty());
}

// Names before the first separator belong to no section. In PastFourthSection the fourth `-` opens
// table 3, so `late`, after the fifth, has no table to go to and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFilterTest,
    testing::Values(MalformedCase{"NoSeparators", "ERROR\nns::F\nTolk\n"}, MalformedCase{"Empty", ""},
                    MalformedCase{"OnlyComments", std::string(kHead) + "----------\n#a\n----------\n#b\n"},
                    MalformedCase{"PastFourthSection", "-\n-\n-\n-\n-\nlate\n"},
                    MalformedCase{"EmptyLines", "\n\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceFilterTest, BinaryGarbageIsReadAsNamesWithoutHarm) {
    std::string text = "-\n";
    // The explicit length 3 keeps the leading zero byte, which would otherwise end the literal and
    // leave an empty string.
    text.append(std::string("\0\xff\x01", 3)).append("\n").append(100000, 'x').append("\r\n");
    const SourceTables tables = ParseDisabledSources(text);
    EXPECT_EQ(tables[0].size(), 2u);
    EXPECT_EQ(tables[0].count(std::string(100000, 'x')), 1u);
}

TEST(SourceFilterTest, CarriageReturnsAreNotPartOfNamesAndALastLineNeedsNoBreak) {
    const SourceTables tables = ParseDisabledSources("----------\r\n$INFO\r\n----------\r\na.cpp");
    EXPECT_EQ(tables[0], (Table{{"INFO", 1}}));
    EXPECT_EQ(tables[1], (Table{{"a.cpp", 2}}));
}

// WARNING stays ahead of ERROR, so names are not sorted. The component section has no names yet
// still gets its separator, because sections are told apart only by position.
TEST(SourceFilterTest, FormatsNamesInTheirOrderWithStatePrefixes) {
    SourceNames names;
    names[0] = {"WARNING", "ERROR"};
    names[1] = {"a.cpp"};
    names[2] = {"ns::F"};
    SourceTables listed;
    listed[1] = {{"a.cpp", 1}};
    listed[2] = {{"ns::F", 2}};
    EXPECT_EQ(FormatDisabledSources(names, listed),
              std::string(kHead) + "----------\n#WARNING\n#ERROR\n----------\n$a.cpp\n----------\nns::F\n----------\n");
}

// A name of the function section with its state.
struct NameCase {
    const char* label;
    std::string name;
    // 0 is enabled, 1 is listed with `$`, 2 is disabled.
    int state;
};

class FilterRoundTripTest : public testing::TestWithParam<NameCase> {};

// Around the name under test, names whose states it must not disturb.
TEST_P(FilterRoundTripTest, EveryListedNameReadsBackAsItselfAndNoOtherNameChanges) {
    const NameCase& tested = GetParam();
    SourceNames names;
    SourceTables listed;
    names[0] = {"ERROR"};
    names[2] = {"ns::Before", tested.name, "ns::Other", "ns::Off"};
    names[3] = {"Tolk"};
    listed[2] = {{"ns::Off", 2}};
    // State 0 is expressed by absence from the table, not by a stored zero.
    if (tested.state != 0) listed[2][tested.name] = tested.state;

    const SourceTables back = ParseDisabledSources(FormatDisabledSources(names, listed));
    EXPECT_TRUE(back[0].empty());
    EXPECT_TRUE(back[1].empty());
    EXPECT_TRUE(back[3].empty());
    SourceTables expected;
    expected[2] = {{"ns::Off", 2}};
    // A line break would split the name, and a carriage return at the end would be taken as part
    // of the line ending. One inside the name survives, so `a\rb` must come back whole while
    // `cr\r` must not come back at all.
    const bool representable = tested.name.find('\n') == std::string::npos && !tested.name.ends_with('\r');
    if (tested.state != 0 && representable) expected[2][tested.name] = tested.state;
    EXPECT_EQ(back[2], expected[2]);
}

// Written raw, `evil\nns::Other` would put `ns::Other` on its own line and disable it, and
// `evil\n-\nTolk` would move on to the component section and disable `Tolk`. Names starting with a
// marker appear here only in states 0 and 1, since state 2 has no prefix to shield them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterRoundTripTest,
    testing::Values(NameCase{"Plain", "ns::F", 2}, NameCase{"PlainListed", "ns::F", 1},
                    NameCase{"LineBreakInjectingAName", "evil\nns::Other", 0},
                    NameCase{"LineBreakInjectingASeparator", "evil\n-\nTolk", 0},
                    NameCase{"LineBreakWhenListed", "evil\nns::Other", 1},
                    NameCase{"LineBreakWhenDisabled", "evil\n-x", 2},
                    NameCase{"TrailingCarriageReturn", "cr\r", 1},
                    NameCase{"InnerCarriageReturn", "a\rb", 2}, NameCase{"Tab", "a\tb", 2},
                    NameCase{"LeadingHashEnabled", "#hash", 0}, NameCase{"LeadingHashListed", "#hash", 1},
                    NameCase{"LeadingDollarEnabled", "$dollar", 0}, NameCase{"LeadingDollarListed", "$dollar", 1},
                    NameCase{"LeadingDashEnabled", "-dash", 0}, NameCase{"LeadingDashListed", "-dash", 1},
                    NameCase{"EmptyEnabled", "", 0}, NameCase{"EmptyListed", "", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SourceFilterTest, DisabledNamesTheFormatCannotHoldAreLeftOut) {
    // The file never gives such a state; a table that holds one still makes a sound file.
    SourceNames names;
    SourceTables listed;
    // As bare lines, `#hash` would read as a comment, `$dollar` as `dollar` in state 1, and
    // `-dash` as a separator that pushes `ns::Kept` into the next section.
    for (const std::string name : {"", "#hash", "$dollar", "-dash"}) {
        names[2].push_back(name);
        listed[2][name] = 2;
    }
    names[2].push_back("ns::Kept");
    listed[2]["ns::Kept"] = 2;
    const std::string text = FormatDisabledSources(names, listed);
    EXPECT_EQ(text, std::string(kHead) + "----------\n----------\n----------\nns::Kept\n----------\n");
}

TEST(SourceFilterTest, ListingChangesResetDroppedNamesAndSetChangedOnes) {
    SourceTables before;
    before[2] = {{"ns::Dropped", 2}, {"ns::Same", 1}, {"ns::Changed", 1}};
    SourceTables after;
    after[2] = {{"ns::Same", 1}, {"ns::Changed", 2}, {"ns::New", 2}};
    after[0] = {{"INFO", 1}};
    Table states;
    for (const SourceChange& change : ListingChanges(before, after)) {
        // The prefix below tells only these two sections apart; another one would be mislabelled
        // as a function.
        ASSERT_TRUE(change.section == 0 || change.section == 2);
        // The emplace fails on a key already present, which catches a name reported twice.
        EXPECT_TRUE(states.emplace((change.section == 0 ? "kind:" : "function:") + *change.name, change.state).second)
            << *change.name << " changed twice";
    }
    // `ns::Dropped` goes from 2 to 0 because it is gone from the new tables, while `ns::Same`
    // stays at 1 and is not reported.
    EXPECT_EQ(states, (Table{{"function:ns::Dropped", 0}, {"function:ns::Changed", 2}, {"function:ns::New", 2},
                             {"kind:INFO", 1}}));
    EXPECT_TRUE(ListingChanges(after, after).empty());
}

}  // namespace
