#pragma once

#include "Utils/Tracing/TraceApi.h"

#include <atomic>

namespace Tolk {

// A trace task for the whole body of an operation: begun when the scope opens,
// ended when the operation returns or an exception leaves it. Open it with
// TOLK_TRACE_FUNCTION() or TOLK_TRACE_SCOPE("name") as the operation's first
// statement. Without a collector it costs a few pointer tests.
class CTraceScope {
public:
    // Active when both the domain and the name handle are non-null.
    CTraceScope(const __zeb_domain* domain, __zeb_string_handle* name) noexcept
        : m_domain(domain), m_name(name), m_active(domain && name) {
        // The entry is tested first: without a collector it is null, and the
        // domain record is never read.
        __zeb_task_begin_function* begin = Trace::LoadEntry(__zeb_task_begin_ptr);
        if (begin && Enabled()) begin(m_domain, __zeb_null_id, __zeb_null_id, m_name);
    }

    ~CTraceScope() {
        __zeb_task_end_function* end = Trace::LoadEntry(__zeb_task_end_ptr);
        if (end && Enabled()) end(m_domain);
    }

    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

private:
    bool Enabled() const noexcept { return m_active && m_domain->flags != 0; }

    const __zeb_domain* m_domain;
    __zeb_string_handle* m_name;
    bool m_active;
};

namespace Trace {

inline constexpr const char* kDomainName = "tolk.internal.low-level";

// Asks for the domain and stores a non-null answer in the unit's variable.
const __zeb_domain* AskForDomain(std::atomic<const __zeb_domain*>& unit_domain) noexcept;

// The source unit's domain; asked for again at each call until an answer comes.
inline const __zeb_domain* UnitDomain(std::atomic<const __zeb_domain*>& unit_domain) noexcept {
    const __zeb_domain* domain = unit_domain.load(std::memory_order_acquire);
    return domain ? domain : AskForDomain(unit_domain);
}

// The string handle of a trace name; null when no entry makes handles.
__zeb_string_handle* NameHandle(const char* trace_name) noexcept;
// The string handle of "ns::Class::Function" out of a pretty function signature.
__zeb_string_handle* FunctionNameHandle(const char* pretty_function);

}  // namespace Trace
}  // namespace Tolk

namespace {
// One trace domain per source unit.
[[maybe_unused]] std::atomic<const __zeb_domain*> tolk_trace_unit_domain{nullptr};
}  // namespace

#define TOLK_TRACE_SCOPE_WITH_HANDLE(handle_expression)                                                   \
    const __zeb_domain* const tolk_trace_domain = ::Tolk::Trace::UnitDomain(tolk_trace_unit_domain);      \
    static __zeb_string_handle* const tolk_trace_name = handle_expression;                                \
    const ::Tolk::CTraceScope tolk_trace_scope(tolk_trace_domain, tolk_trace_name)

// A trace task named by the given text.
#define TOLK_TRACE_SCOPE(trace_name) TOLK_TRACE_SCOPE_WITH_HANDLE(::Tolk::Trace::NameHandle(trace_name))

// A trace task named by the enclosing function's qualified name.
#define TOLK_TRACE_FUNCTION() TOLK_TRACE_SCOPE_WITH_HANDLE(::Tolk::Trace::FunctionNameHandle(__PRETTY_FUNCTION__))
