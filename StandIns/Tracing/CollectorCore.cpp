/*
 * Makes domains and string handles, one per distinct text, and gathers what the collector is asked
 * to do into a single report. An init function passes the state record to RecordInit and then to
 * BindOwnEntries, which puts this library's functions into the table, so that calls made through
 * those rows arrive here and become events. Tests read the result as a copy of the report.
 */
#include "StandIns/Tracing/CollectorCore.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace {

// Guards the report and the three deques. It is not recursive, so code that holds it must not call
// RecordEvent, which locks it again.
std::mutex g_mutex;
CollectorReport g_report;
// Records the collector makes; deques keep their addresses stable.
std::deque<std::string> g_texts;
std::deque<__zeb_domain> g_domains;
std::deque<__zeb_string_handle> g_handles;

// Call with the lock held. Texts are not removed while the library runs, so the returned pointer
// stays good.
const char* KeepText(const char* text) { return g_texts.emplace_back(text).c_str(); }

template <class Record, class Field>
Record* FindByName(std::deque<Record>& records, Field field, const char* name) {
    for (Record& record : records)
        if (std::strcmp(record.*field, name) == 0) return &record;
    return nullptr;
}

}  // namespace

TOLK_STANDIN_EXPORT __zeb_domain* __zeb_domain_createA(const char* name) {
    if (!name) return nullptr;
    std::lock_guard lock(g_mutex);
    // An equal name gives back the same address, so a domain can be told by its pointer.
    if (__zeb_domain* domain = FindByName(g_domains, &__zeb_domain::nameA, name)) return domain;
    __zeb_domain& domain = g_domains.emplace_back();
    domain.flags = 1;
    domain.nameA = KeepText(name);
    return &domain;
}

TOLK_STANDIN_EXPORT __zeb_string_handle* __zeb_string_handle_createA(const char* text) {
    if (!text) return nullptr;
    std::lock_guard lock(g_mutex);
    if (__zeb_string_handle* handle = FindByName(g_handles, &__zeb_string_handle::textA, text)) return handle;
    __zeb_string_handle& handle = g_handles.emplace_back();
    handle.textA = KeepText(text);
    return &handle;
}

// The ids are not recorded. A null domain or name shows as a question mark, so a call with both
// null gives "begin ? ?".
TOLK_STANDIN_EXPORT void __zeb_task_begin(const __zeb_domain* domain, __zeb_id, __zeb_id, __zeb_string_handle* name) {
    StandIn::RecordEvent(std::string("begin ") + (domain && domain->nameA ? domain->nameA : "?") + " " +
                         (name && name->textA ? name->textA : "?"));
}

TOLK_STANDIN_EXPORT void __zeb_task_end(const __zeb_domain* domain) {
    StandIn::RecordEvent(std::string("end ") + (domain && domain->nameA ? domain->nameA : "?"));
}

TOLK_STANDIN_EXPORT CollectorReport tolk_standin_collector_report() {
    std::lock_guard lock(g_mutex);
    return g_report;
}

namespace StandIn {

void RecordEvent(std::string event) {
    std::lock_guard lock(g_mutex);
    g_report.events.push_back(std::move(event));
}

void RecordInit(__zeb_api_state* state, std::uint32_t mask) {
    std::lock_guard lock(g_mutex);
    ++g_report.init_calls;
    g_report.state = state;
    g_report.mask = mask;
    // Names are copied as the list stands now; domains added later do not appear, and those
    // without a narrow name are skipped.
    for (const __zeb_domain* domain = state->domains; domain; domain = domain->next)
        if (domain->nameA) g_report.domains_at_init.emplace_back(domain->nameA);
}

void RecordFini() {
    std::lock_guard lock(g_mutex);
    ++g_report.fini_calls;
}

void RecordNestedCallsReturned() {
    std::lock_guard lock(g_mutex);
    g_report.nested_calls_returned = true;
}

void BindOwnEntries(__zeb_api_state* state) {
    struct Own {
        const char* name;
        void* function;
    };
    const Own own[] = {
        {"__zeb_domain_createA", reinterpret_cast<void*>(&__zeb_domain_createA)},
        {"__zeb_string_handle_createA", reinterpret_cast<void*>(&__zeb_string_handle_createA)},
        {"__zeb_task_begin", reinterpret_cast<void*>(&__zeb_task_begin)},
        {"__zeb_task_end", reinterpret_cast<void*>(&__zeb_task_end)},
    };
    // A row with a null name ends the table. Rows that match none of the names above keep the
    // function they had.
    for (const __zeb_api_entry* row = state->table; row->name; ++row)
        for (const Own& entry : own)
            if (std::strcmp(row->name, entry.name) == 0)
                __atomic_store_n(static_cast<void**>(row->pointer_variable), entry.function, __ATOMIC_RELEASE);
}

}  // namespace StandIn
