#include "Utils/Log/Alert.h"

#include "Utils/Log/Log.h"
#include "Utils/PAL/Symbols.h"

#include <IConsoleLogger.h>

#include <atomic>
#include <typeinfo>

namespace {

using StaticSingletonFactory = void* (*)(const char*, void* (*)(), void (*)(void*));

// Where the host keeps the head of its listener chain; null when it keeps none.
IConsoleLogger** ListenerHeadSlot() {
    static IConsoleLogger** const slot = [] {
        auto factory = reinterpret_cast<StaticSingletonFactory>(Tolk::PAL::FindMainProgramSymbol("StaticSingletonFactory"));
        if (!factory) return static_cast<IConsoleLogger**>(nullptr);
        return static_cast<IConsoleLogger**>(factory(typeid(IConsoleLogger*).name(), nullptr, nullptr));
    }();
    return slot;
}

}  // namespace

IConsoleLogger* GetConsoleLoggers() {
    IConsoleLogger** slot = ListenerHeadSlot();
    // The host may install listeners while other threads alert.
    return slot ? std::atomic_ref<IConsoleLogger*>(*slot).load(std::memory_order_acquire) : nullptr;
}

namespace internal {

void alert_without_sources(const char* component, const char* kind, const char* function, const char* file,
                           std::uint32_t line, const std::string& message, int* mute_token) {
    for (IConsoleLogger* listener = GetConsoleLoggers(); listener; listener = listener->next)
        listener->Log(component, kind, function, file, line, message);
    CLogInterface& log = CLogInterface::GetInstance();
    if (CLogRecord* record = log.AllocateRecord(mute_token))
        CLogRecord::Fill(record, component, kind, function, file, line, message, mute_token);
}

void alert(const char* component, const char* kind, const char* function, const char* file, std::uint32_t line,
           const std::string& message, int* mute_token) {
    alert_without_sources(component, kind, function, file, line, message, mute_token);
    // Entering the names is how they reach the filter file.
    CLogInterface::GetInstance().IsEnabled(component, kind, function, file);
}

std::string qualified_function_name(std::string_view pretty) {
    if (auto with = pretty.rfind(" [with "); with != std::string_view::npos) pretty = pretty.substr(0, with);
    // A lambda's body alerts in the name of the function it is written in.
    for (auto lambda = pretty.rfind("::<lambda"); lambda != std::string_view::npos && pretty.ends_with('>');
         lambda = pretty.rfind("::<lambda"))
        pretty = pretty.substr(0, lambda);
    // The parameter list is the last parenthesised group at nesting depth 0.
    std::size_t open = std::string_view::npos;
    int depth = 0;
    for (std::size_t i = pretty.size(); i-- > 0;) {
        const char c = pretty[i];
        if (c == ')') {
            ++depth;
        } else if (c == '(') {
            if (--depth == 0) {
                open = i;
                break;
            }
        }
    }
    if (open == std::string_view::npos) return std::string(pretty);
    std::size_t begin = open;
    int angle = 0;
    while (begin > 0) {
        const char c = pretty[begin - 1];
        if (c == '>') ++angle;
        if (c == '<') --angle;
        // The blank of "operator bool" is part of the name.
        if (c == ' ' && angle == 0 && !pretty.substr(0, begin - 1).ends_with("operator")) break;
        --begin;
    }
    return std::string(pretty.substr(begin, open - begin));
}

std::string code_message(const char* condition, const char* code_expression, const error::code_accessor_t& record) {
    return std::string(condition) + ": " + to_string(code_expression) + ":" + record.text;
}

}  // namespace internal
