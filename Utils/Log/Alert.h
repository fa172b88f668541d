#pragma once

#include "Utils/Errors/Errors.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

class IConsoleLogger;

// The head of the host's console listener chain, or null. Read anew on every
// call, so that listeners installed later are seen.
IConsoleLogger* GetConsoleLoggers();

namespace internal {

// The one reporting call: every console listener first, head first, then the
// shared log. The mute token is a process-lifetime int of the alerting code.
void alert(const char* component, const char* kind, const char* function, const char* file, std::uint32_t line,
           const std::string& message, int* mute_token);

// The alert without entering its names into the log's source tables: the
// listeners and the log record only.
void alert_without_sources(const char* component, const char* kind, const char* function, const char* file,
                           std::uint32_t line, const std::string& message, int* mute_token);

template <class T>
std::string to_string(const T& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// "ns::Class::Function" out of a compiler's pretty function signature.
std::string qualified_function_name(std::string_view pretty_function);

// condition + ": " + code expression + ":" + record text.
std::string code_message(const char* condition, const char* code_expression, const error::code_accessor_t& record);

inline constexpr const char* kUnconditional = "::internal::unconditional_alert()";

// One alert site: its mute token and its function name, both made once.
template <class Tag>
struct alert_site {
    static const char* function(const char* pretty_function) {
        static const std::string name = qualified_function_name(pretty_function);
        return name.c_str();
    }

    static void alert(const char* pretty_function, const char* file, std::uint32_t line, const std::string& message) {
        static int mute_token = 0;
        ::internal::alert("Tolk", "ERROR", function(pretty_function), file, line, message, &mute_token);
    }

    static error::result_t raise(const char* pretty_function, const char* file, std::uint32_t line,
                                 const error::code_accessor_t& record) {
        return error::Raise(record, function(pretty_function), file, line);
    }

    // Alerts with the code's message and raises the code.
    static error::result_t alert_and_raise(const char* pretty_function, const char* file, std::uint32_t line,
                                           const char* condition, const char* code_expression,
                                           const error::code_accessor_t& record) {
        alert(pretty_function, file, line, code_message(condition, code_expression, record));
        return raise(pretty_function, file, line, record);
    }

    // Alerts with condition + ": " + message; returns false, for use in conditions.
    static bool fail(const char* pretty_function, const char* file, std::uint32_t line, const char* condition,
                     const std::string& message) {
        alert(pretty_function, file, line, std::string(condition) + ": " + message);
        return false;
    }
};

}  // namespace internal

// Each expansion is its own alert site.
#define TOLK_ALERT_SITE ::internal::alert_site<decltype([] {})>

// Alerts "condition: message" when the condition is false; yields the condition.
//   if (!TOLK_VERIFY(node, "no such node")) return nullptr;
#define TOLK_VERIFY(condition, message) \
    (static_cast<bool>(condition) ||    \
     TOLK_ALERT_SITE::fail(__PRETTY_FUNCTION__, __FILE__, __LINE__, #condition, ::internal::to_string(message)))

// Alerts "condition: code:text" and returns the raised code when the condition is false.
#define TOLK_CHECK_RETURN(condition, code)                                                                   \
    do {                                                                                                     \
        if (!static_cast<bool>(condition))                                                                   \
            return TOLK_ALERT_SITE::alert_and_raise(__PRETTY_FUNCTION__, __FILE__, __LINE__, #condition, #code, \
                                                    code);                                                   \
    } while (false)

// Alerts "condition: code:text" and raises the code; yields the handle.
#define TOLK_ALERT_AND_RAISE(condition_text, code) \
    TOLK_ALERT_SITE::alert_and_raise(__PRETTY_FUNCTION__, __FILE__, __LINE__, condition_text, #code, code)

// Unconditional reports: "::internal::unconditional_alert(): code:text" and raise,
// or "::internal::unconditional_alert(): message".
#define TOLK_UNCONDITIONAL_RAISE(code) TOLK_ALERT_AND_RAISE(::internal::kUnconditional, code)
#define TOLK_UNCONDITIONAL_ALERT(message)                                                        \
    TOLK_ALERT_SITE::alert(__PRETTY_FUNCTION__, __FILE__, __LINE__,                              \
                           std::string(::internal::kUnconditional) + ": " + ::internal::to_string(message))

// Raises the code with this site's location, without an alert.
#define TOLK_RAISE(code) TOLK_ALERT_SITE::raise(__PRETTY_FUNCTION__, __FILE__, __LINE__, code)
