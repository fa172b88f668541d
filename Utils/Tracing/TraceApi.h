#pragma once

// The static part of the tracing API. Every entry of the binding table is
// reached through its pointer variable `<entry>_ptr`, which starts out at the
// row's initial function: `<entry>_local` for the entries the static part
// implements, `<entry>_stub` for the others. The first stub call binds the
// entries to a collector library once per process, or switches them off.

#include "Utils/Tracing/TraceEntries.h"
#include "Utils/Tracing/TraceRecords.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" {

#define TOLK_TRACE_DECLARE_LOCAL(identifier, result, parameters) result identifier##_local parameters;
#define TOLK_TRACE_DECLARE_STUB(identifier, result, parameters) result identifier##_stub parameters;
#define TOLK_TRACE_DECLARE(kind, identifier, name, group, result, parameters, arguments) \
    using identifier##_function = result parameters;                                     \
    extern identifier##_function* identifier##_ptr;                                      \
    TOLK_TRACE_DECLARE_##kind(identifier, result, parameters)
TOLK_TRACE_ENTRIES(TOLK_TRACE_DECLARE)
#undef TOLK_TRACE_DECLARE
#undef TOLK_TRACE_DECLARE_STUB
#undef TOLK_TRACE_DECLARE_LOCAL

// The one state record and the binding table: one row per entry, then a row
// whose name is null.
extern __zeb_api_state __zeb_api_state_record;
extern __zeb_api_entry __zeb_api_table[];

// Binds the entries once per process: to the named library, else to the one
// "VARNEL_LIBZEBNOTIFY64" names, else to "libzebnotify.so" when the group
// variables give a non-zero mask; without any, switches the entries off. A
// call made on the binding thread while it binds (a collector calling back)
// returns at once. Returns 1 when some row whose group shares a bit with the
// mask holds something other than its null function, else 0.
int __zeb_collector_init(const char* library, std::uint32_t mask);
using __zeb_collector_init_function = int(const char* library, std::uint32_t mask);
// What every entry stub calls; holds __zeb_collector_init.
extern __zeb_collector_init_function* __zeb_collector_init_ptr;

// Undoes the binding: tells the collector ("__zeb_api_fini"), switches every
// entry off and clears the initialised flag. The library stays loaded.
void __zeb_collector_fini();

// The variable's value, kept for the rest of the process in a fixed buffer;
// "" for an empty value; null when the variable is not set or its value no
// longer fits (error 5).
const char* __zeb_read_env(const char* name);

// The group mask the environment asks for: the groups named in
// "VARNEL_ZEBNOTIFY_GROUPS" plus the always-on ones, else 0x1E for
// "QJB_FOR_TPROFILE", else 0x203E for "QJB_FOR_TCHECK", else 0.
std::uint32_t __zeb_parse_groups();

// 2 when the library exports "__zeb_api_init", 1 when it exports
// "__zeb_api_version", else 0. Only the library's own exports count.
int __zeb_probe_collector_version(void* library);

// Sets every pointer variable to its row's null function.
void __zeb_reset_entry_points();

// Passes the code and its details to the installed handler, if any.
// The code is taken as its int: the last parameter before the details must
// not be one that the call promotes, which an enumeration is.
void __zeb_raise_error(int code, ...);
// Installs the handler (null removes it); returns the one it replaces.
__zeb_error_handler __zeb_install_error_handler(__zeb_error_handler handler);

}  // extern "C"

namespace Tolk::Trace {

// Row indices, in table order.
enum class Entry : std::size_t {
#define TOLK_TRACE_INDEX(kind, identifier, name, group, result, parameters, arguments) identifier,
    TOLK_TRACE_ENTRIES(TOLK_TRACE_INDEX)
#undef TOLK_TRACE_INDEX
        Count
};
inline constexpr std::size_t kEntryCount = static_cast<std::size_t>(Entry::Count);

constexpr std::size_t Index(Entry entry) { return static_cast<std::size_t>(entry); }

struct GroupName {
    std::string_view name;
    std::uint32_t mask;
};

// The words of "VARNEL_ZEBNOTIFY_GROUPS". Bit 0x1 is the legacy group, which
// has no name.
inline constexpr GroupName kGroupNames[] = {
    {"all", 0xFFFFFFFF},  {"control", 0x2},   {"thread", 0x4},     {"mark", 0x8},       {"sync", 0x10},
    {"fsync", 0x20},      {"jit", 0x40},      {"model", 0x80},     {"counter", 0x100},  {"frame", 0x200},
    {"stitch", 0x400},    {"heap", 0x800},    {"structure", 0x1000}, {"suppress", 0x2000}, {"arrays", 0x4000},
};
inline constexpr std::uint32_t kLegacyGroup = 0x1;
inline constexpr std::uint32_t kAllEntries = 0xFFFFFFFF;

// Every named group from 0x81 to 0xFFF is on whenever a group list is given.
constexpr std::uint32_t AlwaysOnGroups() {
    std::uint32_t groups = 0;
    for (const GroupName& group : kGroupNames)
        if (group.mask >= 0x81 && group.mask <= 0xFFF) groups |= group.mask;
    return groups;
}
static_assert(AlwaysOnGroups() == 0xF00);

inline constexpr const char* kLibraryVariable = "VARNEL_LIBZEBNOTIFY64";
inline constexpr const char* kGroupsVariable = "VARNEL_ZEBNOTIFY_GROUPS";
inline constexpr const char* kProfileVariable = "QJB_FOR_TPROFILE";
inline constexpr const char* kCheckVariable = "QJB_FOR_TCHECK";
inline constexpr const char* kDefaultLibrary = "libzebnotify.so";

// Pointer variables are read without the API lock while another thread may
// bind them, so every access is atomic; on this target both compile to plain
// moves.
template <class Pointer>
Pointer LoadEntry(Pointer& variable) noexcept {
    return __atomic_load_n(&variable, __ATOMIC_ACQUIRE);
}
template <class Pointer>
void StoreEntry(Pointer& variable, Pointer value) noexcept {
    __atomic_store_n(&variable, value, __ATOMIC_RELEASE);
}

// A row's pointer variable, seen through the table's untyped view.
__zeb_any_function RowValue(const __zeb_api_entry& row) noexcept;
void SetRowValue(const __zeb_api_entry& row, __zeb_any_function value) noexcept;

bool Initialised() noexcept;

}  // namespace Tolk::Trace
