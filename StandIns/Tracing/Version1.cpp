// A collector that marks itself version 1: the API binds its exports by group.

#include "StandIns/Tracing/CollectorCore.h"

TOLK_STANDIN_EXPORT const char* __zeb_api_version() { return "stand-in 1"; }
