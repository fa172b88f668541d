#pragma once

// The recording shared by every stand-in collector. Each collector library
// exports the domain and string-handle creators, the task begin and end and the
// report; the version-specific files add their markers and legacy entries.

#include "StandIns/Tracing/CollectorReport.h"
#include "Utils/Tracing/TraceRecords.h"

#include <string>

namespace StandIn {

void RecordEvent(std::string event);

// Notes a "__zeb_api_init" call: the record, the mask and the domains already made.
void RecordInit(__zeb_api_state* state, std::uint32_t mask);
void RecordFini();
void RecordNestedCallsReturned();

// Points the rows of the entries this collector implements at its own functions.
void BindOwnEntries(__zeb_api_state* state);

}  // namespace StandIn
