#include "Utils/Log/SourceFilter.h"

#include <string_view>

namespace {

constexpr std::string_view kSeparator = "----------";
constexpr std::string_view kStatePrefixes[] = {"#", "$", ""};

}  // namespace

SourceTables ParseDisabledSources(std::istream& text) {
    SourceTables tables;
    std::size_t section = 0;  // 0 before the first separator, 1..4 inside the sections.
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '-') {
            ++section;
            continue;
        }
        if (section == 0 || section > tables.size()) continue;
        auto& table = tables[section - 1];
        if (line.front() == '$')
            table[line.substr(1)] = 1;
        else
            table[line] = 2;
    }
    return tables;
}

std::string FormatDisabledSources(const SourceTables& tables) {
    std::string text =
        "#By default every source is not disabled, to disable it you need to uncomment the entrance\n"
        "#Please don't remove separators between sections\n";
    for (const auto& table : tables) {
        text.append(kSeparator).append(1, '\n');
        for (const auto& [name, state] : table) {
            const std::size_t prefix = state >= 0 && state <= 2 ? static_cast<std::size_t>(state) : 0;
            text.append(kStatePrefixes[prefix]).append(name).append(1, '\n');
        }
    }
    return text;
}

bool MergeDisabledSources(const SourceTableRefs& tables, const SourceTables& file) {
    bool changed = false;
    for (std::size_t section = 0; section < tables.size(); ++section) {
        auto& table = *tables[section];
        const auto& listed = file[section];
        for (auto& [name, state] : table) {
            const auto entry = listed.find(name);
            const int wanted = entry == listed.end() ? 0 : entry->second;
            changed |= state != wanted;
            state = wanted;
        }
        for (const auto& [name, state] : listed) changed |= table.try_emplace(name, state).second;
    }
    return changed;
}
