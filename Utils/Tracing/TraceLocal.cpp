// The entries the static part implements itself: creation of domains, string
// handles and counters, pause and resume, and thread naming.

#include "Utils/Tracing/TraceApi.h"
#include "Utils/Tracing/TraceLock.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <type_traits>

using namespace Tolk::Trace;

namespace {

// The function the variable holds when that is not the given one; else null.
template <class Function>
Function* BoundElsewhere(Function*& variable, Function* self) {
    // The pointer is read once, so the value tested is the value returned. The comparison with
    // self keeps a local function from forwarding to itself without end while its own address is
    // still in the variable.
    Function* bound = LoadEntry(variable);
    return bound != self ? bound : nullptr;
}

// The two member pointers passed in differ in type, so a conditional expression could not choose
// between them; if constexpr leaves only the chosen return in each instance.
template <class Char, class Narrow, class Wide>
constexpr auto Pick(Narrow narrow, Wide wide) {
    if constexpr (std::is_same_v<Char, char>)
        return narrow;
    else
        return wide;
}

bool Equal(const char* left, const char* right) { return std::strcmp(left, right) == 0; }
bool Equal(const wchar_t* left, const wchar_t* right) { return std::wcscmp(left, right) == 0; }
// Both copies come from malloc, so the failure paths below release them with std::free.
char* Copy(const char* text) { return strdup(text); }
wchar_t* Copy(const wchar_t* text) { return wcsdup(text); }

// The first record of the list that matches, else a new one appended at its
// end; null when memory runs out. Called under the API lock.
template <class Record, class Match, class Make>
Record* FindOrAppend(Record*& head, Match matches, Make make) {
    // The link is the address of the pointer to follow next, first the head and then each record's
    // next. When the loop ends it is the null pointer at the end of the list, so an empty list
    // needs no case of its own.
    Record** link = &head;
    for (; *link; link = &(*link)->next)
        if (matches(**link)) return *link;
    Record* made = make();
    // A record is linked only after it is completely made; when making fails the list stays as it
    // was.
    if (made) StoreEntry(*link, made);
    return made;
}

// A zeroed record whose name field of the name's width holds a copy of it.
template <class Record, class Char, class Field>
Record* MakeNamed(Field field, const Char* name) {
    // The zeroes matter: a null next ends the list after the append, and the name field of the
    // other width stays null.
    auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (!record) return nullptr;
    Char* copy = Copy(name);
    if (!copy) {
        std::free(record);
        return nullptr;
    }
    record->*field = copy;
    return record;
}

template <class Char>
bool NameMatches(const Char* held, const Char* asked) {
    // A record made here holds its name in one width only, so the held pointer may be null. Asking
    // for "a" and then for L"a" therefore makes two records.
    return held && Equal(held, asked);
}

// Asking again for the same name in the same width returns the first record, not a new one.
template <class Char>
__zeb_domain* CreateDomain(const Char* name) {
    constexpr auto field = Pick<Char>(&__zeb_domain::nameA, &__zeb_domain::nameW);
    return FindOrAppend(
        __zeb_api_state_record.domains, [&](const __zeb_domain& domain) { return NameMatches(domain.*field, name); },
        [&] {
            __zeb_domain* domain = MakeNamed<__zeb_domain>(field, name);
            // Zeroed flags would mean a disabled domain, and CTraceScope begins tasks only when
            // flags is non-zero.
            if (domain) domain->flags = 1;
            return domain;
        });
}

template <class Char>
__zeb_string_handle* CreateStringHandle(const Char* text) {
    constexpr auto field = Pick<Char>(&__zeb_string_handle::textA, &__zeb_string_handle::textW);
    return FindOrAppend(
        __zeb_api_state_record.string_handles,
        [&](const __zeb_string_handle& handle) { return NameMatches(handle.*field, text); },
        [&] { return MakeNamed<__zeb_string_handle>(field, text); });
}

// A counter is identified by name, domain and type together, so the same name and domain with
// another type makes a separate record.
template <class Char>
__zeb_counter* CreateCounter(const Char* name, const Char* domain, std::int32_t type) {
    constexpr auto name_field = Pick<Char>(&__zeb_counter::nameA, &__zeb_counter::nameW);
    constexpr auto domain_field = Pick<Char>(&__zeb_counter::domainA, &__zeb_counter::domainW);
    const auto matches = [&](const __zeb_counter& counter) {
        const Char* held_domain = counter.*domain_field;
        // A null domain matches only counters without one. The name "n" with no domain and "n" in
        // domain "d" are two counters.
        const bool same_domain = domain ? NameMatches(held_domain, domain) : held_domain == nullptr;
        return counter.type == type && same_domain && NameMatches(counter.*name_field, name);
    };
    const auto make = [&]() -> __zeb_counter* {
        __zeb_counter* counter = MakeNamed<__zeb_counter>(name_field, name);
        if (!counter) return nullptr;
        counter->type = type;
        // The domain is copied only when given; the assignment inside the test catches a failed
        // copy.
        if (domain && !(counter->*domain_field = Copy(domain))) {
            // Nothing points to the counter yet, as FindOrAppend links it only after this returns,
            // so both allocations are released here. The cast is needed because the field points
            // to const text.
            std::free(const_cast<Char*>(counter->*name_field));
            std::free(counter);
            return nullptr;
        }
        return counter;
    };
    return FindOrAppend(__zeb_api_state_record.counters, matches, make);
}

// Runs a creation under the API lock, unless a collector bound the entry to a
// function of its own.
template <class Function, class Create, class... Arguments>
auto CreateLocally(Function*& variable, Function* self, Create create, Arguments... arguments) {
    // The lock covers the search and the append as one step; otherwise two threads asking for the
    // same name could both miss it and both append.
    std::unique_lock lock(g_api_lock);
    // Before initialisation the variable is not consulted, and the record goes straight into the
    // local list.
    if (Initialised()) {
        if (Function* bound = BoundElsewhere(variable, self)) {
            // The bound function runs without the API lock, so it cannot hold up other threads
            // that need it.
            lock.unlock();
            return bound(arguments...);
        }
    }
    return create(arguments...);
}

// Pause, resume and thread naming bind the API first unless a collector has
// already made itself known in the state record.
void InitialiseUnlessCollectorKnown() {
    // This runs without the API lock. The initialiser is itself called through its pointer
    // variable, with a null first argument and the mask for all entries.
    if (!Initialised() && !LoadEntry(__zeb_api_state_record.collector_pointer))
        LoadEntry(__zeb_collector_init_ptr)(nullptr, kAllEntries);
}

// Does nothing when the variable is null or still holds the local function, so the call is simply
// dropped.
template <class Function, class... Arguments>
void CallBoundElsewhere(Function*& variable, Function* self, Arguments... arguments) {
    if (Function* bound = BoundElsewhere(variable, self)) bound(arguments...);
}

void SetPauseState(std::int32_t paused) { StoreEntry(__zeb_api_state_record.paused, paused); }

}  // namespace

extern "C" {

// The null test comes before the lock and the search, because strcmp and strdup need real text.
// The other creation entries do the same for their text or name.
__zeb_domain* __zeb_domain_createA_local(const char* name) {
    if (!name) return nullptr;
    return CreateLocally(__zeb_domain_createA_ptr, &__zeb_domain_createA_local, CreateDomain<char>, name);
}

__zeb_domain* __zeb_domain_createW_local(const wchar_t* name) {
    if (!name) return nullptr;
    return CreateLocally(__zeb_domain_createW_ptr, &__zeb_domain_createW_local, CreateDomain<wchar_t>, name);
}

__zeb_string_handle* __zeb_string_handle_createA_local(const char* text) {
    if (!text) return nullptr;
    return CreateLocally(__zeb_string_handle_createA_ptr, &__zeb_string_handle_createA_local,
                         CreateStringHandle<char>, text);
}

__zeb_string_handle* __zeb_string_handle_createW_local(const wchar_t* text) {
    if (!text) return nullptr;
    return CreateLocally(__zeb_string_handle_createW_ptr, &__zeb_string_handle_createW_local,
                         CreateStringHandle<wchar_t>, text);
}

// Untyped creation is typed creation with type 1, so it returns the same record as
// __zeb_counter_create_typedA_local called with equal texts and type 1. The domain may be null,
// the name may not.
__zeb_counter* __zeb_counter_createA_local(const char* name, const char* domain) {
    if (!name) return nullptr;
    return CreateLocally(
        __zeb_counter_createA_ptr, &__zeb_counter_createA_local,
        [](const char* n, const char* d) { return CreateCounter(n, d, __zeb_counter_untyped); }, name, domain);
}

__zeb_counter* __zeb_counter_createW_local(const wchar_t* name, const wchar_t* domain) {
    if (!name) return nullptr;
    return CreateLocally(
        __zeb_counter_createW_ptr, &__zeb_counter_createW_local,
        [](const wchar_t* n, const wchar_t* d) { return CreateCounter(n, d, __zeb_counter_untyped); }, name, domain);
}

__zeb_counter* __zeb_counter_create_typedA_local(const char* name, const char* domain, std::int32_t type) {
    if (!name) return nullptr;
    return CreateLocally(__zeb_counter_create_typedA_ptr, &__zeb_counter_create_typedA_local, CreateCounter<char>,
                         name, domain, type);
}

__zeb_counter* __zeb_counter_create_typedW_local(const wchar_t* name, const wchar_t* domain, std::int32_t type) {
    if (!name) return nullptr;
    return CreateLocally(__zeb_counter_create_typedW_ptr, &__zeb_counter_create_typedW_local,
                         CreateCounter<wchar_t>, name, domain, type);
}

// A function bound by a collector takes over completely, and the paused field is then left alone
// here. The field is written only when no other function is bound.
void __zeb_pause_local() {
    InitialiseUnlessCollectorKnown();
    if (auto* bound = BoundElsewhere(__zeb_pause_ptr, &__zeb_pause_local))
        bound();
    else
        SetPauseState(1);
}

void __zeb_resume_local() {
    InitialiseUnlessCollectorKnown();
    if (auto* bound = BoundElsewhere(__zeb_resume_ptr, &__zeb_resume_local))
        bound();
    else
        SetPauseState(0);
}

// Nothing is kept locally: without a function bound elsewhere the name is discarded.
void __zeb_thread_set_nameA_local(const char* name) {
    InitialiseUnlessCollectorKnown();
    CallBoundElsewhere(__zeb_thread_set_nameA_ptr, &__zeb_thread_set_nameA_local, name);
}

void __zeb_thread_set_nameW_local(const wchar_t* name) {
    InitialiseUnlessCollectorKnown();
    CallBoundElsewhere(__zeb_thread_set_nameW_ptr, &__zeb_thread_set_nameW_local, name);
}

void __zeb_thread_ignore_local() {
    InitialiseUnlessCollectorKnown();
    CallBoundElsewhere(__zeb_thread_ignore_ptr, &__zeb_thread_ignore_local);
}

// Forwards through the variable of __zeb_thread_set_nameA, not one of its own, so self must be
// that entry's local function. The second argument is ignored and the answer is 0 whether or not
// anything was called.
int __zeb_thr_name_setA_local(const char* name, int) {
    InitialiseUnlessCollectorKnown();
    CallBoundElsewhere(__zeb_thread_set_nameA_ptr, &__zeb_thread_set_nameA_local, name);
    return 0;
}

int __zeb_thr_name_setW_local(const wchar_t* name, int) {
    InitialiseUnlessCollectorKnown();
    CallBoundElsewhere(__zeb_thread_set_nameW_ptr, &__zeb_thread_set_nameW_local, name);
    return 0;
}

// Shares the pointer variable of __zeb_thread_ignore in the same way.
void __zeb_thr_ignore_local() {
    InitialiseUnlessCollectorKnown();
    CallBoundElsewhere(__zeb_thread_ignore_ptr, &__zeb_thread_ignore_local);
}

// Has no effect, but must exist because the binding table takes the address of a local function
// for this row.
void __zeb_enable_attach_local() {}

}  // extern "C"
