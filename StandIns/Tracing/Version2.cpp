// A collector that marks itself version 2: it receives the state record and
// binds the entries it implements itself.

#include "StandIns/Tracing/CollectorCore.h"

TOLK_STANDIN_EXPORT void __zeb_api_init(__zeb_api_state* state, std::uint32_t mask) {
    StandIn::RecordInit(state, mask);
    StandIn::BindOwnEntries(state);
}

TOLK_STANDIN_EXPORT void __zeb_api_fini(__zeb_api_state*) { StandIn::RecordFini(); }
