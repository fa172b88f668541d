/*
 * Hands error codes and their variadic details to the handler held in the state record, and drops
 * them while it is null; installing swaps handlers atomically and returns the previous one.
 */
#include "Utils/Tracing/TraceApi.h"

extern "C" {

void __zeb_raise_error(int code, ...) {
    const __zeb_error_handler handler = Tolk::Trace::LoadEntry(__zeb_api_state_record.error_handler);
    if (!handler) return;
    va_list details;
    va_start(details, code);
    handler(static_cast<__zeb_error_code>(code), details);
    va_end(details);
}

__zeb_error_handler __zeb_install_error_handler(__zeb_error_handler handler) {
    return __atomic_exchange_n(&__zeb_api_state_record.error_handler, handler, __ATOMIC_ACQ_REL);
}

}  // extern "C"
