#pragma once

#include "Utils/Log/Log.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The source tables in filter-file section order: kind, file, function, component.
enum SourceSection : std::size_t { kKindSection, kFileSection, kFunctionSection, kComponentSection };
using SourceTables = std::array<CLogInterface::SourceTable, 4>;
using SourceTableRefs = std::array<CLogInterface::SourceTable*, 4>;
// The names of each section, in the order they were first seen.
using SourceNames = std::array<std::vector<std::string>, 4>;

// The names a filter file lists, with their states. Before the first "-" line
// and after the fourth section lines are ignored; empty and "#" lines are
// skipped; "$name" lists a name with state 1 and a bare name disables it
// (state 2). A line may end with "\r", which is not part of the name.
SourceTables ParseDisabledSources(std::string_view text);

// The filter file text: two comment lines, then per section the separator and
// each name of `names` in order, "#" for state 0, "$" for 1 and bare for 2,
// the state being the one `listed` gives (0 when it lists none). Lines end
// with "\n". A name that would not read back as itself with its state is left
// out: one holding a line break or ending in "\r", and a disabled one that is
// empty or starts with "#", "$" or "-".
std::string FormatDisabledSources(const SourceNames& names, const SourceTables& listed);

// One name's new state.
struct SourceChange {
    std::size_t section;
    const std::string* name;  // into the tables the change was made from
    int state;
};

// The changes that take the tables from the listing `before` to `after`:
// names `after` no longer lists return to 0, and names it lists take their
// state where it differs.
std::vector<SourceChange> ListingChanges(const SourceTables& before, const SourceTables& after);
