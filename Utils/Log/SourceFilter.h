#pragma once

#include "Utils/Log/Log.h"

#include <array>
#include <istream>
#include <string>

// The source tables in filter-file section order: kind, file, function, component.
using SourceTables = std::array<CLogInterface::SourceTable, 4>;
using SourceTableRefs = std::array<CLogInterface::SourceTable*, 4>;

// The entries of a filter file. Before the first "-" line and after the fourth
// section lines are ignored; empty and "#" lines are skipped; "$name" lists a
// name with state 1 and a bare name disables it (state 2). A line may end with
// "\r", which is not part of the name. Commented names are not listed.
SourceTables ParseDisabledSources(std::istream& text);

// The filter file text: two comment lines, then per section the separator and
// each name of the table in the table's order, "#" for state 0, "$" for 1 and
// bare for 2. Lines end with "\n".
std::string FormatDisabledSources(const SourceTables& tables);

// Gives every name of `tables` the state `file` gives it (0 when the file does
// not list it) and adds the names only the file lists. True when a state changed.
bool MergeDisabledSources(const SourceTableRefs& tables, const SourceTables& file);
