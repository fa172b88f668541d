#pragma once

#include <cstdint>
#include <string>

// A console listener of the host. Listeners form a chain through `next`.
class IConsoleLogger {
public:
    virtual ~IConsoleLogger() = default;
    virtual void Log(const char* component, const char* kind, const char* function, const char* file,
                     std::uint32_t line, const std::string& message) = 0;

    IConsoleLogger* next = nullptr;
};
