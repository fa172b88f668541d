/*
 * Checks the strings built into the program against their source files and against the layout
 * rules the documents share. The tests loop over the table from Documents, so a document entered
 * there gets each check. The byte comparison, line-ending and declaration tests work on the raw
 * string, while the later ones parse it with ParseXmlOutline and look at namespaces, prefixes and
 * ids.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "tests/Documents/XmlOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using documents_test::ParseXmlOutline;
using documents_test::XmlElement;

// Describes one document. The content is a pointer, so the table refers to the global string
// without copying it. The declaration leaves out its line ending, and the prefixes stand in the
// order in which the root declares them.
struct DocumentCase {
    const char* file;
    const std::string* content;
    const char* declaration;
    std::vector<std::string> prefixes;
};

const std::vector<DocumentCase>& Documents() {
    static const std::vector<DocumentCase> documents = {
        {"types.xml", &g_types_xml_content, R"(<?xml version="1.0"?>)", {"uint32"}},
        {"state.xml",
         &g_state_xml_content,
         R"(<?xml version="1.0" encoding="utf-8"?>)",
         {"bool", "int32", "uint32", "int64", "uint64", "float", "enum", "bitmask8", "bitmask32", "hash64"}},
        {"resources.xml", &g_resources_xml_content, R"(<?xml version="1.0" encoding="utf-8"?>)", {"bool", "uint64"}},
    };
    return documents;
}

std::string ReadSourceFile(const std::string& name) {
    // Binary mode matters because text mode on Windows would turn each CR LF into LF, and the byte
    // comparison would then fail. A file that cannot be opened gives an empty string, which the
    // caller checks for.
    std::ifstream in(std::string(DOCUMENTS_SOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Visits parents before their children but leaves out the starting element. Called with the root,
// it thus skips the xmlns attributes, whose prefix is not among the declared ones.
template <typename Visit>
void ForEachElementBelow(const XmlElement& element, const Visit& visit) {
    for (const XmlElement& child : element.children) {
        visit(child);
        ForEachElementBelow(child, visit);
    }
}

TEST(EmbeddedDocuments, MatchTheirSourceFilesByteForByte) {
    for (const DocumentCase& document : Documents()) {
        const std::string source = ReadSourceFile(document.file);
        ASSERT_FALSE(source.empty()) << document.file << " not found beside the state manager";
        EXPECT_EQ(*document.content, source) << document.file;
    }
}

TEST(EmbeddedDocuments, EndEveryLineWithCarriageReturnAndLineFeed) {
    for (const DocumentCase& document : Documents()) {
        const std::string& text = *document.content;
        EXPECT_TRUE(text.ends_with("\r\n")) << document.file;
        int line = 1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                // Testing i > 0 first keeps a line feed at the very start from reading before the
                // string. The line number goes up after the check, so the message names the line
                // that the feed ends.
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << document.file << ": bare line feed ending line " << line;
                ++line;
            } else if (text[i] == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n')
                    << document.file << ": bare carriage return on line " << line;
            }
            EXPECT_NE(text[i], '\t') << document.file << ": tab on line " << line;
        }
    }
}

TEST(EmbeddedDocuments, StartWithTheirDeclarationLine) {
    for (const DocumentCase& document : Documents()) {
        EXPECT_TRUE(document.content->starts_with(std::string(document.declaration) + "\r\n"))
            << document.file << " starts with " << document.content->substr(0, 60);
    }
}

TEST(EmbeddedDocuments, RootDeclaresOneSchemaNamespacePerPrefixInOrder) {
    for (const DocumentCase& document : Documents()) {
        const XmlElement root = ParseXmlOutline(*document.content);
        EXPECT_EQ(root.name, "root") << document.file;
        // The outline keeps xmlns declarations as ordinary attributes in document order, so they
        // can be compared directly. The schema name equals the prefix, except that "bool" maps to
        // "boolean".
        std::vector<std::pair<std::string, std::string>> expected;
        for (const std::string& prefix : document.prefixes) {
            expected.emplace_back("xmlns:" + prefix,
                                  "http://www.w3.org/2001/XMLSchema#" + (prefix == "bool" ? "boolean" : prefix));
        }
        EXPECT_EQ(root.attributes, expected) << document.file;
    }
}

TEST(EmbeddedDocuments, UseOnlyDeclaredPrefixes) {
    for (const DocumentCase& document : Documents()) {
        const XmlElement root = ParseXmlOutline(*document.content);
        ForEachElementBelow(root, [&](const XmlElement& element) {
            for (const auto& [name, value] : element.attributes) {
                const auto colon = name.find(':');
                // Plain names such as id or type-id have no prefix to check.
                if (colon == std::string::npos) continue;
                const std::string prefix = name.substr(0, colon);
                EXPECT_NE(std::find(document.prefixes.begin(), document.prefixes.end(), prefix),
                          document.prefixes.end())
                    << document.file << ": undeclared prefix of " << name << " on " << element.Id();
            }
        });
    }
}

TEST(EmbeddedDocuments, EveryElementBelowRootGivesItsIdFirst) {
    for (const DocumentCase& document : Documents()) {
        const XmlElement root = ParseXmlOutline(*document.content);
        ForEachElementBelow(root, [&](const XmlElement& element) {
            // ASSERT returns from the lambda alone, which protects the front() calls below while
            // the walk goes on to the next element.
            ASSERT_FALSE(element.attributes.empty()) << document.file << ": bare <" << element.name << ">";
            EXPECT_EQ(element.attributes.front().first, "id") << document.file << ": <" << element.name << ">";
            EXPECT_FALSE(element.attributes.front().second.empty()) << document.file << ": <" << element.name << ">";
        });
    }
}

}  // namespace
