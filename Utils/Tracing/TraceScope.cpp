/*
 * Gets trace domains and string handles through the entry pointers, answering null when an entry
 * is not bound.
 */
#include "Utils/Tracing/TraceScope.h"

#include "Utils/Log/Alert.h"

namespace Tolk::Trace {

const __zeb_domain* AskForDomain(std::atomic<const __zeb_domain*>& unit_domain) noexcept {
    __zeb_domain_createA_function* create = LoadEntry(__zeb_domain_createA_ptr);
    if (!create) return nullptr;
    const __zeb_domain* domain = create(kDomainName);
    // A null answer is not stored, so UnitDomain asks again next time; the release store pairs
    // with its acquire load.
    if (domain) unit_domain.store(domain, std::memory_order_release);
    return domain;
}

__zeb_string_handle* NameHandle(const char* trace_name) noexcept {
    __zeb_string_handle_createA_function* create = LoadEntry(__zeb_string_handle_createA_ptr);
    return create ? create(trace_name) : nullptr;
}

__zeb_string_handle* FunctionNameHandle(const char* pretty_function) {
    return NameHandle(::internal::qualified_function_name(pretty_function).c_str());
}

}  // namespace Tolk::Trace
