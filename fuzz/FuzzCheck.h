#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Fuzz {

// What the current input is about (a format, a geometry), shown when a check fails.
inline std::string& CheckContext() {
    static std::string context;
    return context;
}

// Prints a step of the current input when FUZZ_TRACE is set in the
// environment, to follow a failing input when it is run again.
template <class... Args>
void Trace(const char* format, Args... args) {
    static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
    if (on) std::fprintf(stderr, format, args...);
}

}  // namespace Fuzz

// A broken expectation of a fuzz target: reported with its place and the
// input's context, and ended like a crash, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", __FILE__, __LINE__, #condition, \
                         ::Fuzz::CheckContext().c_str());                                         \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
