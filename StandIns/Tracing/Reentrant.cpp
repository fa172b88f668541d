// A version-2 collector that calls back into the API while it is being bound:
// through an entry stub, which starts the initialisation again, and through a
// creation function, which takes the API lock again.

#include "StandIns/Tracing/CollectorCore.h"

#include <cstring>

namespace {

void* RowValue(__zeb_api_state* state, const char* name) {
    for (const __zeb_api_entry* row = state->table; row->name; ++row)
        if (std::strcmp(row->name, name) == 0)
            return __atomic_load_n(static_cast<void**>(row->pointer_variable), __ATOMIC_ACQUIRE);
    return nullptr;
}

}  // namespace

TOLK_STANDIN_EXPORT void __zeb_api_init(__zeb_api_state* state, std::uint32_t mask) {
    StandIn::RecordInit(state, mask);
    using Begin = void(const __zeb_domain*, __zeb_id, __zeb_id, __zeb_string_handle*);
    using CreateDomain = __zeb_domain*(const char*);
    auto* begin = reinterpret_cast<Begin*>(RowValue(state, "__zeb_task_begin"));
    auto* create = reinterpret_cast<CreateDomain*>(RowValue(state, "__zeb_domain_createA"));
    if (begin && create) {
        begin(nullptr, __zeb_null_id, __zeb_null_id, nullptr);
        if (create("collector.while-binding")) StandIn::RecordNestedCallsReturned();
    }
    StandIn::BindOwnEntries(state);
}
