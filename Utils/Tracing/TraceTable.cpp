/*
 * Expands the one list of entries several times: into the function pointers, the binding table,
 * and compile-time arrays of kinds and names. The pointers start at local functions or stubs, so
 * an entry can be called before anything is bound. The state record points to the table, and each
 * row points back to its entry's pointer, which RowValue and SetRowValue read and write. The
 * static assertions stop the build when the list's order no longer matches the fixed row
 * positions.
 */
#include "Utils/Tracing/TraceApi.h"

#include <array>
#include <string_view>

using Tolk::Trace::Entry;
using Tolk::Trace::Index;
using Tolk::Trace::kEntryCount;

extern "C" {

#define TOLK_TRACE_INITIAL_LOCAL(identifier) identifier##_local
#define TOLK_TRACE_INITIAL_STUB(identifier) identifier##_stub
// For the local entry __zeb_pause this defines __zeb_pause_ptr, starting at &__zeb_pause_local.
// With constinit the value is in place before any constructor of a static object runs, so tracing
// from such constructors works.
#define TOLK_TRACE_POINTER(kind, identifier, name, group, result, parameters, arguments) \
    constinit identifier##_function* identifier##_ptr = &TOLK_TRACE_INITIAL_##kind(identifier);
TOLK_TRACE_ENTRIES(TOLK_TRACE_POINTER)
#undef TOLK_TRACE_POINTER

constinit __zeb_collector_init_function* __zeb_collector_init_ptr = &__zeb_collector_init;

#define TOLK_TRACE_ANY(function) reinterpret_cast<__zeb_any_function>(&function)
// An unbound local entry falls back to its own function and keeps working. An unbound stub entry
// becomes null, which callers such as CTraceScope test in order to skip the call.
#define TOLK_TRACE_NULL_LOCAL(identifier) TOLK_TRACE_ANY(identifier##_local)
#define TOLK_TRACE_NULL_STUB(identifier) nullptr
#define TOLK_TRACE_ROW(kind, identifier, name, group, result, parameters, arguments)                         \
    {name, &identifier##_ptr, TOLK_TRACE_ANY(TOLK_TRACE_INITIAL_##kind(identifier)), TOLK_TRACE_NULL_##kind(identifier), \
     group},
// The extra last row is all null, so the table can be walked without knowing its length: 166
// entries make 167 rows.
__zeb_api_entry __zeb_api_table[kEntryCount + 1] = {
    TOLK_TRACE_ENTRIES(TOLK_TRACE_ROW){nullptr, nullptr, nullptr, nullptr, 0},
};
#undef TOLK_TRACE_ROW

namespace {
// The record's pointer to a null value; nothing here reads it.
const void* const kNullValue = nullptr;
}  // namespace

// The initialisers must follow the order of the fields. The lock bytes are not a usable mutex
// until ApiLock::lock has created it and set lock_ready to 1.
constinit __zeb_api_state __zeb_api_state_record{
    .magic = {0xED, 0xAB, 0xAB, 0xEC, 0x0D, 0xEE, 0xDA, 0x30},
    .version_major = 3,
    .version_minor = 0,
    .build_date = 20151119,
    .initialised = 0,
    .lock_ready = 0,
    .lock_creations = 0,
    .lock = {},
    .library = nullptr,
    .error_handler = nullptr,
    .null_value = &kNullValue,
    .table = __zeb_api_table,
    .reserved = nullptr,
    .collector_pointer = nullptr,
    .domains = nullptr,
    .string_handles = nullptr,
    .paused = 0,
    .padding = 0,
    .counters = nullptr,
};

}  // extern "C"

namespace {

// The names must equal the kind words of the entry list, since the macro below pastes them after
// Kind::.
enum class Kind { LOCAL, STUB };

#define TOLK_TRACE_KIND(kind, identifier, name, group, result, parameters, arguments) Kind::kind,
constexpr std::array<Kind, kEntryCount> kKinds{TOLK_TRACE_ENTRIES(TOLK_TRACE_KIND)};
#undef TOLK_TRACE_KIND

#define TOLK_TRACE_NAME(kind, identifier, name, group, result, parameters, arguments) std::string_view(name),
constexpr std::array<std::string_view, kEntryCount> kNames{TOLK_TRACE_ENTRIES(TOLK_TRACE_NAME)};
#undef TOLK_TRACE_NAME

// Rows 0 to 16: four domain and string handle creations, four counter creations, pause and resume,
// three thread entries, three thr entries and __zeb_enable_attach.
constexpr std::size_t kLocalEntries = 17;

// Fails both for a stub among the first 17 rows and for a local entry after them.
constexpr bool LocalEntriesComeFirst() {
    for (std::size_t row = 0; row < kEntryCount; ++row)
        if ((kKinds[row] == Kind::LOCAL) != (row < kLocalEntries)) return false;
    return true;
}

// Compares rows 23 to 26 with rows 31 to 34, one by one.
constexpr bool SecondSyncRowsRepeatTheFirst() {
    for (std::size_t offset = 0; offset < 4; ++offset)
        if (kNames[Index(Entry::__zeb_sync_prepare) + offset] != kNames[Index(Entry::__zeb_fsync_prepare) + offset])
            return false;
    return true;
}

// Apart from the repeated sync rows, the identifier is the export name.
constexpr bool NamesAreUniqueApartFromTheSyncRows() {
    // Each pair is compared once, with other as the later row. Equal names are accepted only when
    // that later row is one of 31 to 34, so rows 23 and 31 may share a name but rows 18 and 19 may
    // not.
    for (std::size_t row = 0; row < kEntryCount; ++row)
        for (std::size_t other = row + 1; other < kEntryCount; ++other)
            if (kNames[row] == kNames[other] &&
                !(other >= Index(Entry::__zeb_fsync_prepare) && other < Index(Entry::__zeb_fsync_prepare) + 4))
                return false;
    return true;
}

static_assert(kEntryCount == 166);
static_assert(LocalEntriesComeFirst());
static_assert(SecondSyncRowsRepeatTheFirst());
static_assert(NamesAreUniqueApartFromTheSyncRows());
// The first row of every run of the table.
static_assert(Index(Entry::__zeb_domain_createA) == 0);
static_assert(Index(Entry::__zeb_counter_createA) == 4);
// An entry added to the counter run before this one would move __zeb_pause from 8 to 9 and stop
// the build here.
static_assert(Index(Entry::__zeb_pause) == 8);
static_assert(Index(Entry::__zeb_thread_set_nameA) == 10);
static_assert(Index(Entry::__zeb_thr_name_setA) == 13);
static_assert(Index(Entry::__zeb_enable_attach) == 16);
static_assert(Index(Entry::__zeb_detach) == 17);
static_assert(Index(Entry::__zeb_sync_createA) == 18);
static_assert(Index(Entry::__zeb_sync_prepare) == 23);
static_assert(Index(Entry::__zeb_suppress_push) == 27);
static_assert(Index(Entry::__zeb_fsync_prepare) == 31);
static_assert(Index(Entry::__zeb_model_site_begin) == 35);
static_assert(Index(Entry::__zeb_heap_function_createA) == 63);
static_assert(Index(Entry::__zeb_id_create) == 77);
static_assert(Index(Entry::__zeb_task_begin) == 86);
static_assert(Index(Entry::__zeb_task_end) == 88);
static_assert(Index(Entry::__zeb_event_createA) == 99);
static_assert(Index(Entry::__zeb_sync_set_nameA) == 103);
static_assert(Index(Entry::__zeb_notify_sync_prepare) == 107);
static_assert(Index(Entry::__zeb_memory_read) == 111);
static_assert(Index(Entry::__zeb_frame_createA) == 118);
static_assert(Index(Entry::__zeb_counter_destroy) == 122);
static_assert(Index(Entry::__zeb_mark_createA) == 129);
static_assert(Index(Entry::__zeb_stack_caller_create) == 137);
static_assert(Index(Entry::__zeb_clock_domain_create) == 141);
static_assert(Index(Entry::__zeb_api_version) == 161);
static_assert(Index(Entry::__zeb_av_saveA) == 162);
static_assert(Index(Entry::__zeb_module_loadA) == 164);
static_assert(Index(Entry::__zeb_module_loadW) == 165);

// Binding writes every function pointer through the row's untyped address;
// all function pointers share one representation.
typedef __zeb_any_function __attribute__((may_alias)) AliasedFunction;
// A row's variable is read and written as one whole pointer, so the sizes must agree.
static_assert(sizeof(AliasedFunction) == sizeof(void*));

}  // namespace

namespace Tolk::Trace {

// The variable was defined with its entry's own function type; the may_alias type allows access to
// it as an untyped function pointer.
__zeb_any_function RowValue(const __zeb_api_entry& row) noexcept {
    return LoadEntry(*static_cast<AliasedFunction*>(row.pointer_variable));
}

void SetRowValue(const __zeb_api_entry& row, __zeb_any_function value) noexcept {
    StoreEntry(*static_cast<AliasedFunction*>(row.pointer_variable), static_cast<AliasedFunction>(value));
}

// Called both with the API lock held, in CreateLocally, and without it, in
// InitialiseUnlessCollectorKnown.
bool Initialised() noexcept { return LoadEntry(__zeb_api_state_record.initialised) != 0; }

}  // namespace Tolk::Trace
