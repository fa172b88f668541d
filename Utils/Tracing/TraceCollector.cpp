/*
 * Binds the tracing entries to a collector library and undoes that binding. Initialisation picks a
 * library and a group mask, loads the library, then either hands over to its own init export or
 * looks up each table row by name. Rows that get no export fall back to their null function. Both
 * directions run under the API lock, with the busy thread recorded so that a collector calling
 * back does not start them again.
 */
#include "Utils/PAL/Symbols.h"
#include "Utils/Tracing/TraceApi.h"
#include "Utils/Tracing/TraceLock.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Tolk::Trace;

namespace {

using ApiInit = void(__zeb_api_state* state, std::uint32_t mask);
using ApiFini = void(__zeb_api_state* state);

// The thread binding or unbinding the API; read and written under the API lock.
std::thread::id g_busy_thread;

// With only the legacy group on, these rows take what the legacy rows were
// bound to. An unbound legacy row is not copied: its null function is a local
// one that forwards to the target row, and would then call itself.
struct LegacyCopy {
    Entry target;
    Entry source;
};
// Each target lacks bit 0x1 (masks 0x4, 0x30, 0x10) while its source has it (0x5, 0x31). The two
// signatures of a pair must match, as the pointer is copied untyped.
constexpr LegacyCopy kLegacyCopies[] = {
    {Entry::__zeb_thread_ignore, Entry::__zeb_thr_ignore},
    {Entry::__zeb_sync_createA, Entry::__zeb_sync_set_nameA},
    {Entry::__zeb_sync_createW, Entry::__zeb_sync_set_nameW},
    {Entry::__zeb_sync_prepare, Entry::__zeb_notify_sync_prepare},
    {Entry::__zeb_sync_cancel, Entry::__zeb_notify_sync_cancel},
    {Entry::__zeb_sync_acquired, Entry::__zeb_notify_sync_acquired},
    {Entry::__zeb_sync_releasing, Entry::__zeb_notify_sync_releasing},
};

template <class Function>
Function* Export(void* library, const char* name) {
    return reinterpret_cast<Function*>(Tolk::PAL::FindOwnSymbol(library, name));
}

const __zeb_api_entry& Row(Entry entry) { return __zeb_api_table[Index(entry)]; }

void BindRows(void* library, const char* library_name, std::uint32_t mask, std::uint32_t groups) {
    for (std::size_t index = 0; index < kEntryCount; ++index) {
        const __zeb_api_entry& row = __zeb_api_table[index];
        __zeb_any_function value = nullptr;
        // All three masks must share a bit. With groups 0x1 and a full mask, a row of 0x5 is
        // looked up, while one of 0x4 gets its null function.
        if (mask & row.group_mask & groups) {
            value = Export<void()>(library, row.name);
            if (!value) __zeb_raise_error(__zeb_error_entry_missing, library_name, row.name);
        }
        SetRowValue(row, value ? value : row.null_function);
    }
    // This runs after the loop because the sources must be bound first.
    if (groups != kLegacyGroup) return;
    for (const LegacyCopy& copy : kLegacyCopies) {
        const __zeb_any_function value = RowValue(Row(copy.source));
        if (value != Row(copy.source).null_function) SetRowValue(Row(copy.target), value);
    }
}

// Loading fails for an empty name, as it does on the systems the name comes from.
void* LoadLibrary(const char* library_name) {
    // An empty environment value arrives here as "", for which glibc's dlopen would return the
    // main program. Null selects the default library instead.
    if (library_name && !*library_name) return nullptr;
    return dlopen(library_name ? library_name : kDefaultLibrary, RTLD_NOW | RTLD_LOCAL);
}

const char* LoaderMessage(const char* library_name) {
    if (library_name && !*library_name) return "empty library name";
    const char* message = dlerror();
    return message ? message : "";
}

void Bind(const char* library, std::uint32_t mask) {
    const char* library_name = library ? library : __zeb_read_env(kLibraryVariable);
    std::uint32_t groups = __zeb_parse_groups();
    if (groups == 0 && !library_name) {
        __zeb_reset_entry_points();
        return;
    }
    __zeb_api_state& state = __zeb_api_state_record;
    void* handle = LoadLibrary(library_name);
    // Stored before the collector's init runs; __zeb_collector_fini later finds the fini export
    // through it.
    StoreEntry(state.library, handle);
    if (!handle) {
        __zeb_reset_entry_points();
        __zeb_raise_error(__zeb_error_library_not_loaded, library_name, LoaderMessage(library_name));
        return;
    }
    switch (__zeb_probe_collector_version(handle)) {
        case 2:
            // The probe has just found this export, so it is not null. BindRows is skipped and the
            // rows stay as the collector leaves them.
            Export<ApiInit>(handle, "__zeb_api_init")(&state, mask);
            return;
        case 0:
            groups = kLegacyGroup;
            break;
        default:
            break;
    }
    BindRows(handle, library_name, mask, groups);
}

bool AnyRowBound(std::uint32_t mask) {
    for (std::size_t index = 0; index < kEntryCount; ++index) {
        const __zeb_api_entry& row = __zeb_api_table[index];
        if ((row.group_mask & mask) && RowValue(row) != row.null_function) return true;
    }
    return false;
}

void SetInitialised(std::int32_t value) { StoreEntry(__zeb_api_state_record.initialised, value); }

}  // namespace

extern "C" {

int __zeb_collector_init(const char* library, std::uint32_t mask) {
    if (!Initialised()) {
        std::lock_guard lock(g_api_lock);
        // Another thread may have finished binding during the wait for the lock. The thread test
        // stops a collector's callback from binding again.
        if (!Initialised() && g_busy_thread != std::this_thread::get_id()) {
            g_busy_thread = std::this_thread::get_id();
            Bind(library, mask);
            // Set after a failed load too, so later calls do not retry it.
            SetInitialised(1);
            g_busy_thread = std::thread::id();
        }
    }
    return AnyRowBound(mask) ? 1 : 0;
}

void __zeb_collector_fini() {
    if (!Initialised()) return;
    std::lock_guard lock(g_api_lock);
    // Under the lock, a busy thread can only be this one, so a call from inside a binding or
    // unbinding does nothing.
    if (!Initialised() || g_busy_thread != std::thread::id()) return;
    g_busy_thread = std::this_thread::get_id();
    __zeb_api_state& state = __zeb_api_state_record;
    if (ApiFini* fini = Export<ApiFini>(LoadEntry(state.library), "__zeb_api_fini")) fini(&state);
    __zeb_reset_entry_points();
    SetInitialised(0);
    g_busy_thread = std::thread::id();
}

int __zeb_probe_collector_version(void* library) {
    if (Tolk::PAL::FindOwnSymbol(library, "__zeb_api_init")) return 2;
    if (Tolk::PAL::FindOwnSymbol(library, "__zeb_api_version")) return 1;
    return 0;
}

// STUB rows become null rather than returning to their stubs, so a reset does not prepare them for
// another binding on first use.
void __zeb_reset_entry_points() {
    for (std::size_t index = 0; index < kEntryCount; ++index)
        SetRowValue(__zeb_api_table[index], __zeb_api_table[index].null_function);
}

}  // extern "C"
