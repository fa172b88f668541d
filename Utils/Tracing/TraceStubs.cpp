// The generated entry stubs: the first call of any of them binds the API, and
// every call forwards to what the row was bound to.

#include "Utils/Tracing/TraceApi.h"

namespace {

// What a stub answers when its entry is not bound: nothing, or zero.
template <class Result>
Result NoResult() noexcept {
    return Result();
}

}  // namespace

extern "C" {

#define TOLK_TRACE_STUB_LOCAL(identifier, result, parameters, arguments)
#define TOLK_TRACE_STUB_STUB(identifier, result, parameters, arguments)                               \
    result identifier##_stub parameters {                                                             \
        ::Tolk::Trace::LoadEntry(__zeb_collector_init_ptr)(nullptr, ::Tolk::Trace::kAllEntries);      \
        identifier##_function* const bound = ::Tolk::Trace::LoadEntry(identifier##_ptr);              \
        if (bound && bound != &identifier##_stub) return bound arguments;                             \
        return NoResult<result>();                                                                    \
    }
#define TOLK_TRACE_STUB(kind, identifier, name, group, result, parameters, arguments) \
    TOLK_TRACE_STUB_##kind(identifier, result, parameters, arguments)
TOLK_TRACE_ENTRIES(TOLK_TRACE_STUB)

}  // extern "C"
