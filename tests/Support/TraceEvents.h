#pragma once

// Trace events as the stand-in collector records them. Tracing binds once per
// process, so a program names its collector (`TRACE_COLLECTOR_PATH`) before
// its first traced call.

#include "StandIns/Tracing/CollectorReport.h"
#include "Utils/Tracing/TraceApi.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

inline const bool kTraceCollectorSet = setenv(Tolk::Trace::kLibraryVariable, TRACE_COLLECTOR_PATH, 1) == 0;

// Every event the collector has received so far.
inline std::vector<std::string> CollectorEvents() {
    void* const collector = dlopen(TRACE_COLLECTOR_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!collector) return {};
    auto* const report = reinterpret_cast<CollectorReportFunction*>(dlsym(collector, kCollectorReportExport));
    std::vector<std::string> events = report ? report().events : std::vector<std::string>{};
    dlclose(collector);
    return events;
}

// The events that one call adds.
template <class Call>
std::vector<std::string> EventsOf(Call&& call) {
    const std::size_t before = CollectorEvents().size();
    call();
    const std::vector<std::string> events = CollectorEvents();
    return {events.begin() + static_cast<std::ptrdiff_t>(before), events.end()};
}

inline std::string Begin(const std::string& task) { return "begin tolk.internal.low-level " + task; }
inline const std::string kEnd = "end tolk.internal.low-level";

}  // namespace testsupport
