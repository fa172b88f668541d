#pragma once

// Records shared with tracing collectors. A collector reads and makes records
// of these exact layouts, so every offset is fixed and checked below.
//
// A collector never finds these by symbol: the module exports nothing but its
// factory. A version-2 collector receives the state record's address from
// "__zeb_api_init" and reaches the binding table through the record.

#include <pthread.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" {

struct __zeb_domain {
    std::int32_t flags;  // non-zero while the domain is enabled
    const char* nameA;
    const wchar_t* nameW;
    std::int32_t collector_word;
    std::uint64_t collector_quad;
    __zeb_domain* next;
};

struct __zeb_string_handle {
    const char* textA;
    const wchar_t* textW;
    std::int32_t collector_word;
    std::uint64_t collector_quad;
    __zeb_string_handle* next;
};

// Counter types; the untyped creation forms make counters of this one.
inline constexpr std::int32_t __zeb_counter_untyped = 1;

struct __zeb_counter {
    const char* nameA;
    const wchar_t* nameW;
    const char* domainA;
    const wchar_t* domainW;
    std::int32_t type;
    std::int32_t extra;
    std::uint8_t collector_reserved[16];
    __zeb_counter* next;
};

struct __zeb_id {
    std::uint64_t first;
    std::uint64_t second;
    std::uint64_t third;
};
inline constexpr __zeb_id __zeb_null_id{0, 0, 0};

// Codes passed to the error handler, each followed by its details.
enum __zeb_error_code : int {
    // const char* library (null for the default name), const char* loader message
    __zeb_error_library_not_loaded = 1,
    // const char* library (null for the default name), const char* entry name
    __zeb_error_entry_missing = 2,
    // const char* variable, int error code; reading the environment cannot fail
    // on this platform, so it is never raised here
    __zeb_error_reading_variable = 4,
    // const char* variable, size_t value length, size_t longest length that fits
    __zeb_error_value_too_long = 5,
};
using __zeb_error_handler = void (*)(__zeb_error_code code, va_list details);

// The table's untyped view of an entry's functions.
using __zeb_any_function = void (*)();

// One row of the binding table.
struct __zeb_api_entry {
    const char* name;          // also the export looked up in a collector
    void* pointer_variable;    // address of the entry's function pointer
    __zeb_any_function initial_function;
    __zeb_any_function null_function;  // held when the entry is not bound
    std::uint32_t group_mask;
};

struct __zeb_api_state {
    std::uint8_t magic[8];
    std::int32_t version_major;
    std::int32_t version_minor;
    std::int32_t build_date;
    std::int32_t initialised;
    std::int32_t lock_ready;
    std::int32_t lock_creations;
    pthread_mutex_t lock;  // recursive: a collector may call back while it is bound
    void* library;
    __zeb_error_handler error_handler;
    const void* null_value;
    __zeb_api_entry* table;
    void* reserved;
    void* collector_pointer;  // filled only by a collector
    __zeb_domain* domains;
    __zeb_string_handle* string_handles;
    std::int32_t paused;
    std::int32_t padding;
    __zeb_counter* counters;
};

}  // extern "C"

static_assert(sizeof(wchar_t*) == 8 && sizeof(void*) == 8, "the records are laid out for 64-bit pointers");

static_assert(offsetof(__zeb_domain, flags) == 0);
static_assert(offsetof(__zeb_domain, nameA) == 8);
static_assert(offsetof(__zeb_domain, nameW) == 16);
static_assert(offsetof(__zeb_domain, collector_word) == 24);
static_assert(offsetof(__zeb_domain, collector_quad) == 32);
static_assert(offsetof(__zeb_domain, next) == 40);
static_assert(sizeof(__zeb_domain) == 48);

static_assert(offsetof(__zeb_string_handle, textA) == 0);
static_assert(offsetof(__zeb_string_handle, textW) == 8);
static_assert(offsetof(__zeb_string_handle, collector_word) == 16);
static_assert(offsetof(__zeb_string_handle, collector_quad) == 24);
static_assert(offsetof(__zeb_string_handle, next) == 32);
static_assert(sizeof(__zeb_string_handle) == 40);

static_assert(offsetof(__zeb_counter, nameA) == 0);
static_assert(offsetof(__zeb_counter, nameW) == 8);
static_assert(offsetof(__zeb_counter, domainA) == 16);
static_assert(offsetof(__zeb_counter, domainW) == 24);
static_assert(offsetof(__zeb_counter, type) == 32);
static_assert(offsetof(__zeb_counter, extra) == 36);
static_assert(offsetof(__zeb_counter, collector_reserved) == 40);
static_assert(offsetof(__zeb_counter, next) == 56);
static_assert(sizeof(__zeb_counter) == 64);

static_assert(sizeof(__zeb_id) == 24);

static_assert(offsetof(__zeb_api_entry, name) == 0);
static_assert(offsetof(__zeb_api_entry, pointer_variable) == 8);
static_assert(offsetof(__zeb_api_entry, initial_function) == 16);
static_assert(offsetof(__zeb_api_entry, null_function) == 24);
static_assert(offsetof(__zeb_api_entry, group_mask) == 32);
static_assert(sizeof(__zeb_api_entry) == 40);

static_assert(sizeof(pthread_mutex_t) == 40, "the API lock takes the 40 bytes of the record's lock field");
static_assert(offsetof(__zeb_api_state, magic) == 0);
static_assert(offsetof(__zeb_api_state, version_major) == 8);
static_assert(offsetof(__zeb_api_state, version_minor) == 12);
static_assert(offsetof(__zeb_api_state, build_date) == 16);
static_assert(offsetof(__zeb_api_state, initialised) == 20);
static_assert(offsetof(__zeb_api_state, lock_ready) == 24);
static_assert(offsetof(__zeb_api_state, lock_creations) == 28);
static_assert(offsetof(__zeb_api_state, lock) == 32);
static_assert(offsetof(__zeb_api_state, library) == 72);
static_assert(offsetof(__zeb_api_state, error_handler) == 80);
static_assert(offsetof(__zeb_api_state, null_value) == 88);
static_assert(offsetof(__zeb_api_state, table) == 96);
static_assert(offsetof(__zeb_api_state, reserved) == 104);
static_assert(offsetof(__zeb_api_state, collector_pointer) == 112);
static_assert(offsetof(__zeb_api_state, domains) == 120);
static_assert(offsetof(__zeb_api_state, string_handles) == 128);
static_assert(offsetof(__zeb_api_state, paused) == 136);
static_assert(offsetof(__zeb_api_state, padding) == 140);
static_assert(offsetof(__zeb_api_state, counters) == 144);
static_assert(sizeof(__zeb_api_state) == 152);
