/*
 * Converts between filter-file text and per-section tables of name states, and works out what
 * differs between two listings. Parsing and formatting share one line syntax, so text written from
 * the tables reads back to the same non-zero states. Formatting takes names and their order from
 * one argument and states from the other, so a listed name absent from the first is not written.
 */
#include "Utils/Log/SourceFilter.h"

namespace {

constexpr std::string_view kSeparator = "----------";
constexpr std::string_view kStatePrefixes[] = {"#", "$", ""};

bool ReadsBackAsItself(const std::string& name, int state) {
    if (name.find('\n') != std::string::npos || name.ends_with('\r')) return false;
    // Only a bare line exposes the name's first character to the parser; behind "#" or "$" it
    // cannot be mistaken for a prefix.
    if (state != 2) return true;
    return !name.empty() && name.front() != '#' && name.front() != '$' && name.front() != '-';
}

}  // namespace

SourceTables ParseDisabledSources(std::string_view text) {
    SourceTables tables;
    std::size_t section = 0;  // 0 before the first separator, 1..4 inside the sections.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '-') {
            ++section;
            continue;
        }
        if (section == 0 || section > tables.size()) continue;
        auto& table = tables[section - 1];
        // A name listed twice in a section keeps its last state: "$a" followed by "a" leaves 2.
        if (line.front() == '$')
            table[std::string(line.substr(1))] = 1;
        else
            table[std::string(line)] = 2;
    }
    return tables;
}

std::string FormatDisabledSources(const SourceNames& names, const SourceTables& listed) {
    std::string text =
        "#By default every source is not disabled, to disable it you need to uncomment the entrance\n"
        "#Please don't remove separators between sections\n";
    for (std::size_t section = 0; section < names.size(); ++section) {
        text.append(kSeparator).append(1, '\n');
        for (const std::string& name : names[section]) {
            const auto entry = listed[section].find(name);
            const int state = entry == listed[section].end() ? 0 : entry->second;
            // A state outside 0 to 2 is written as 0, which also keeps the prefix index in range.
            const std::size_t prefix = state >= 0 && state <= 2 ? static_cast<std::size_t>(state) : 0;
            if (ReadsBackAsItself(name, static_cast<int>(prefix)))
                text.append(kStatePrefixes[prefix]).append(name).append(1, '\n');
        }
    }
    return text;
}

// The changes point at keys of both tables, which must outlive the result. Before {a:2, b:1} and
// after {b:2, c:1} give a 0, b 2, c 1.
std::vector<SourceChange> ListingChanges(const SourceTables& before, const SourceTables& after) {
    std::vector<SourceChange> changes;
    for (std::size_t section = 0; section < after.size(); ++section) {
        for (const auto& [name, state] : before[section])
            if (!after[section].contains(name)) changes.push_back({section, &name, 0});
        for (const auto& [name, state] : after[section]) {
            const auto old = before[section].find(name);
            if (old == before[section].end() || old->second != state) changes.push_back({section, &name, state});
        }
    }
    return changes;
}
