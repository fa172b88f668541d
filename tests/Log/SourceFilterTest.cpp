#include "Utils/Log/SourceFilter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

SourceTables Parse(const std::string& text) {
    std::istringstream stream(text);
    return ParseDisabledSources(stream);
}

constexpr const char kHead[] =
    "#By default every source is not disabled, to disable it you need to uncomment the entrance\n"
    "#Please don't remove separators between sections\n";

TEST(SourceFilterTest, ParsesSectionsInKindFileFunctionComponentOrder) {
    const SourceTables tables = Parse(std::string(kHead) +
                                      "----------\nERROR\n#INFO\n"
                                      "----------\n$a.cpp\n"
                                      "----------\n$ns::F\nns::G\n"
                                      "----------\nTolk\n");
    EXPECT_EQ(tables[0], (CLogInterface::SourceTable{{"ERROR", 2}}));
    EXPECT_EQ(tables[1], (CLogInterface::SourceTable{{"a.cpp", 1}}));
    EXPECT_EQ(tables[2], (CLogInterface::SourceTable{{"ns::F", 1}, {"ns::G", 2}}));
    EXPECT_EQ(tables[3], (CLogInterface::SourceTable{{"Tolk", 2}}));
}

struct MalformedCase {
    const char* name;
    std::string text;
};

class MalformedFilterTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFilterTest, DisablesNothing) {
    for (const auto& table : Parse(GetParam().text)) EXPECT_TRUE(table.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFilterTest,
    testing::Values(MalformedCase{"NoSeparators", "ERROR\nns::F\nTolk\n"}, MalformedCase{"Empty", ""},
                    MalformedCase{"OnlyComments", std::string(kHead) + "----------\n#a\n----------\n#b\n"},
                    MalformedCase{"PastFourthSection", "-\n-\n-\n-\n-\nlate\n"},
                    MalformedCase{"EmptyLines", "\n\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceFilterTest, BinaryGarbageIsReadAsNamesWithoutHarm) {
    std::string text = "-\n";
    text.append(std::string("\0\xff\x01", 3)).append("\n").append(100000, 'x').append("\r\n");
    const SourceTables tables = Parse(text);
    EXPECT_EQ(tables[0].size(), 2u);
    EXPECT_EQ(tables[0].count(std::string(100000, 'x')), 1u);
}

TEST(SourceFilterTest, CarriageReturnsAreNotPartOfNames) {
    const SourceTables tables = Parse("----------\r\n$INFO\r\n----------\r\na.cpp\r\n");
    EXPECT_EQ(tables[0], (CLogInterface::SourceTable{{"INFO", 1}}));
    EXPECT_EQ(tables[1], (CLogInterface::SourceTable{{"a.cpp", 2}}));
}

TEST(SourceFilterTest, FormatsWithStatePrefixesAndRoundTrips) {
    SourceTables tables;
    tables[0] = {{"ERROR", 0}};
    tables[1] = {{"a.cpp", 1}};
    tables[2] = {{"ns::F", 2}};
    const std::string text = FormatDisabledSources(tables);
    EXPECT_EQ(text, std::string(kHead) + "----------\n#ERROR\n----------\n$a.cpp\n----------\nns::F\n----------\n");
    const SourceTables back = Parse(text);
    EXPECT_TRUE(back[0].empty());  // a commented name is not listed
    EXPECT_EQ(back[1], tables[1]);
    EXPECT_EQ(back[2], tables[2]);
}

TEST(SourceFilterTest, MergeTakesTheFileStatesAndResetsUnlistedNames) {
    SourceTables log;
    log[2] = {{"ns::F", 2}, {"ns::G", 0}};
    SourceTables file;
    file[2] = {{"ns::G", 1}, {"ns::H", 2}};
    const SourceTableRefs refs{&log[0], &log[1], &log[2], &log[3]};
    EXPECT_TRUE(MergeDisabledSources(refs, file));
    EXPECT_EQ(log[2], (CLogInterface::SourceTable{{"ns::F", 0}, {"ns::G", 1}, {"ns::H", 2}}));
    EXPECT_FALSE(MergeDisabledSources(refs, file)) << "the same file again changes nothing";
}

TEST(SourceFilterTest, DeletedLineReturnsNameToEnabledAndItIsListedCommented) {
    SourceTables log;
    log[0] = {{"ERROR", 2}};
    const SourceTableRefs refs{&log[0], &log[1], &log[2], &log[3]};
    EXPECT_TRUE(MergeDisabledSources(refs, Parse("----------\n")));
    EXPECT_EQ(log[0].at("ERROR"), 0);
    EXPECT_NE(FormatDisabledSources(log).find("----------\n#ERROR\n"), std::string::npos);
}

}  // namespace
