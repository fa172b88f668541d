/*
 * Gives the tracing scenarios their environment setup, a recording error handler, sample traced
 * operations and views of the API's state record. A scenario sets its variables first;
 * StartTracing then installs the handler and makes the traced call that binds the API. Afterwards
 * the row, export, domain and handle helpers read the record, so they show what binding really
 * left behind. The error list is the only state kept here, apart from the once-only start.
 */
#include "tests/Tracing/TracingProbe.h"

#include "Utils/PAL/Symbols.h"
#include "Utils/Tracing/TraceScope.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace TracingProbe {

namespace {

std::mutex g_errors_mutex;
std::vector<RaisedError> g_errors;

std::optional<std::string> Text(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

// The code decides how many details follow and of which types. They must be read in exactly this
// order and type, as va_arg cannot check either.
void RecordError(__zeb_error_code code, va_list details) {
    RaisedError error;
    error.code = code;
    switch (code) {
        case __zeb_error_library_not_loaded:
        case __zeb_error_entry_missing:
            // The library name may be null, which Text keeps apart from an empty name.
            error.library = Text(va_arg(details, const char*));
            error.detail = va_arg(details, const char*);
            break;
        case __zeb_error_reading_variable:
            error.detail = va_arg(details, const char*);
            // The length comes as an int for this code but as std::size_t for the next one.
            error.length = static_cast<std::size_t>(va_arg(details, int));
            break;
        case __zeb_error_value_too_long:
            error.detail = va_arg(details, const char*);
            error.length = va_arg(details, std::size_t);
            error.fits = va_arg(details, std::size_t);
            break;
    }
    // Errors can be raised on any thread that makes a traced call, so the list is locked for the
    // append, and RaisedErrors hands out a copy.
    std::lock_guard lock(g_errors_mutex);
    g_errors.push_back(std::move(error));
}

}  // namespace

bool SetTracingEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    using namespace Tolk::Trace;
    for (const char* name : {kLibraryVariable, kGroupsVariable, kProfileVariable, kCheckVariable}) unsetenv(name);
    for (const auto& [name, value] : values) setenv(name, value, 1);
    // The constant result lets a scenario call this from the initialiser of a namespace-scope
    // constant, before main.
    return true;
}

void RecordErrors() { __zeb_install_error_handler(&RecordError); }

std::vector<RaisedError> RaisedErrors() {
    std::lock_guard lock(g_errors_mutex);
    return g_errors;
}

std::vector<std::string> MissingEntriesRaised() {
    std::vector<std::string> names;
    for (const RaisedError& error : RaisedErrors())
        if (error.code == __zeb_error_entry_missing) names.push_back(error.detail);
    return names;
}

void StartTracing() {
    // A static local is initialised once, even with several threads arriving together. The handler
    // has to be in place before the traced call, because binding raises its errors during that
    // call.
    static const bool started = [] {
        RecordErrors();
        TracedOperation();
        return true;
    }();
    (void)started;
}

void TracedOperation() { TOLK_TRACE_FUNCTION(); }

void ThrowingTracedOperation() {
    TOLK_TRACE_FUNCTION();
    throw std::runtime_error("left by an exception");
}

const __zeb_api_entry& Row(Entry entry) { return Row(Tolk::Trace::Index(entry)); }

const __zeb_api_entry& Row(std::size_t index) { return __zeb_api_state_record.table[index]; }

void* LoadedCollector() { return __zeb_api_state_record.library; }

__zeb_any_function CollectorExport(const char* name) {
    return reinterpret_cast<__zeb_any_function>(Tolk::PAL::FindOwnSymbol(LoadedCollector(), name));
}

CollectorReport Report() {
    auto* report = reinterpret_cast<CollectorReportFunction*>(CollectorExport(kCollectorReportExport));
    return report ? report() : CollectorReport{};
}

// Later rules override earlier ones: the null function, then the export if the group is on and the
// export exists, then an override. With groups 0xF00, a row of mask 0x10 gives 0x10 & 0xF00 = 0
// and so expects its null function.
std::vector<std::string> RowsNotBoundByGroups(std::uint32_t groups,
                                              const std::map<Entry, __zeb_any_function>& overrides) {
    std::vector<std::string> differing;
    for (std::size_t index = 0; index < Tolk::Trace::kEntryCount; ++index) {
        const __zeb_api_entry& row = Row(index);
        __zeb_any_function expected = row.null_function;
        if (row.group_mask & groups)
            if (__zeb_any_function exported = CollectorExport(row.name)) expected = exported;
        if (auto found = overrides.find(static_cast<Entry>(index)); found != overrides.end()) expected = found->second;
        if (Tolk::Trace::RowValue(row) != expected) differing.push_back(row.name);
    }
    return differing;
}

std::vector<std::string> EntriesMissingFor(std::uint32_t groups) {
    std::vector<std::string> missing;
    for (std::size_t index = 0; index < Tolk::Trace::kEntryCount; ++index)
        if ((Row(index).group_mask & groups) && !CollectorExport(Row(index).name)) missing.push_back(Row(index).name);
    return missing;
}

std::vector<std::string> DomainNames() {
    std::vector<std::string> names;
    for (const __zeb_domain* domain = __zeb_api_state_record.domains; domain; domain = domain->next)
        names.emplace_back(domain->nameA ? domain->nameA : "");
    return names;
}

std::vector<std::string> StringHandleTexts() {
    std::vector<std::string> texts;
    for (const __zeb_string_handle* handle = __zeb_api_state_record.string_handles; handle; handle = handle->next)
        texts.emplace_back(handle->textA ? handle->textA : "");
    return texts;
}

}  // namespace TracingProbe
