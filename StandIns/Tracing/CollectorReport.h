#pragma once

// What a stand-in tracing collector has seen, read by tests through the
// collector's test-only export "tolk_standin_collector_report".

#include <cstdint>
#include <string>
#include <vector>

struct CollectorReport {
    int init_calls = 0;
    int fini_calls = 0;
    const void* state = nullptr;  // the state record handed to "__zeb_api_init"
    std::uint32_t mask = 0;
    std::vector<std::string> domains_at_init;  // narrow names in the record's domain list
    // "begin <domain> <task>", "end <domain>", or the name of another entry called.
    std::vector<std::string> events;
    bool nested_calls_returned = false;  // calls back into the API made while being bound
};

inline constexpr const char* kCollectorReportExport = "tolk_standin_collector_report";
using CollectorReportFunction = CollectorReport();

#define TOLK_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
