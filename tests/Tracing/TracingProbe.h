#pragma once

// Helpers of the tracing scenarios. Tracing binds once per process, so each
// scenario is its own program that sets its environment before any traced call.

#include "StandIns/Tracing/CollectorReport.h"
#include "Utils/Tracing/TraceApi.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TracingProbe {

using Tolk::Trace::Entry;

// Sets the four tracing variables: the listed ones to their values, the others unset.
bool SetTracingEnvironment(std::initializer_list<std::pair<const char*, const char*>> values);

struct RaisedError {
    int code = 0;
    std::optional<std::string> library;  // empty for the default name
    std::string detail;                  // loader message, entry name or variable name
    std::size_t length = 0;
    std::size_t fits = 0;
};

// Records every error the API raises from now on.
void RecordErrors();
std::vector<RaisedError> RaisedErrors();
std::vector<std::string> MissingEntriesRaised();

// Records errors, then makes the first traced call; later calls do nothing.
void StartTracing();

// Traced operations of this source unit.
void TracedOperation();
[[noreturn]] void ThrowingTracedOperation();
inline constexpr const char* kTracedOperationName = "TracingProbe::TracedOperation";
inline constexpr const char* kThrowingOperationName = "TracingProbe::ThrowingTracedOperation";

const __zeb_api_entry& Row(Entry entry);
const __zeb_api_entry& Row(std::size_t index);
void* LoadedCollector();
__zeb_any_function CollectorExport(const char* name);
// The report of the loaded collector; empty when none is loaded.
CollectorReport Report();

// Names of the rows whose pointer variable differs from what binding by the
// groups gives: the collector's export for a row whose group is on, else the
// null function. Expected values of single rows may be overridden.
std::vector<std::string> RowsNotBoundByGroups(std::uint32_t groups,
                                              const std::map<Entry, __zeb_any_function>& overrides = {});
// Names of the rows whose group is on but which the collector does not export.
std::vector<std::string> EntriesMissingFor(std::uint32_t groups);

std::vector<std::string> DomainNames();
std::vector<std::string> StringHandleTexts();

template <class Function>
__zeb_any_function Any(Function* function) {
    return reinterpret_cast<__zeb_any_function>(function);
}

}  // namespace TracingProbe
