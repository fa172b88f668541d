// A collector without version markers: it is bound by the legacy group, and
// exports some of the legacy entries. It lacks "__zeb_thr_ignore".

#include "StandIns/Tracing/CollectorCore.h"

TOLK_STANDIN_EXPORT void __zeb_pause() { StandIn::RecordEvent("__zeb_pause"); }

TOLK_STANDIN_EXPORT int __zeb_thr_name_setA(const char* name, int) {
    StandIn::RecordEvent(std::string("__zeb_thr_name_setA ") + name);
    return 7;
}

TOLK_STANDIN_EXPORT void __zeb_sync_set_nameA(void*, const char*, const char*, int) {
    StandIn::RecordEvent("__zeb_sync_set_nameA");
}
TOLK_STANDIN_EXPORT void __zeb_sync_set_nameW(void*, const wchar_t*, const wchar_t*, int) {
    StandIn::RecordEvent("__zeb_sync_set_nameW");
}
TOLK_STANDIN_EXPORT void __zeb_notify_sync_prepare(void*) { StandIn::RecordEvent("__zeb_notify_sync_prepare"); }
TOLK_STANDIN_EXPORT void __zeb_notify_sync_cancel(void*) { StandIn::RecordEvent("__zeb_notify_sync_cancel"); }
TOLK_STANDIN_EXPORT void __zeb_notify_sync_acquired(void*) { StandIn::RecordEvent("__zeb_notify_sync_acquired"); }
TOLK_STANDIN_EXPORT void __zeb_notify_sync_releasing(void*) { StandIn::RecordEvent("__zeb_notify_sync_releasing"); }
TOLK_STANDIN_EXPORT int __zeb_state_get() { return 5; }
