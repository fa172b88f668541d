#pragma once

#include <IConsoleLogger.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A stand-in for the host executable: its singleton registry, exported as
// "StaticSingletonFactory", and its chain of console listeners. Link it into a
// test executable built with exported symbols. It is written from the host's
// side alone and uses none of the module's code, so a host that loads the
// module with dlopen shares only what crosses the boundary.
namespace TestHost {

// The name modules ask the registry for the shared log by: the runtime type
// name of the log's class. The log is destroyed last, at exit.
inline constexpr const char kSharedLogName[] = "4CLog";

// A console listener that keeps every alert it receives.
class RecordingConsoleLogger final : public IConsoleLogger {
public:
    struct Entry {
        std::string component;
        std::string kind;
        std::string function;
        std::string file;
        std::uint32_t line = 0;
        std::string message;
    };

    void Log(const char* component, const char* kind, const char* function, const char* file, std::uint32_t line,
             const std::string& message) override;
    std::vector<Entry> Entries() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Puts the listener at the head of the chain. Call while no thread alerts.
void InstallConsoleLogger(IConsoleLogger& listener);
// Empties the chain. Call while no thread alerts.
void RemoveConsoleLoggers();

// Records the alerts written while it lives, at the head of the chain.
class AlertCapture {
public:
    AlertCapture() { InstallConsoleLogger(m_logger); }
    ~AlertCapture() { RemoveConsoleLoggers(); }
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    std::vector<RecordingConsoleLogger::Entry> Entries() const { return m_logger.Entries(); }
    std::vector<std::string> Messages() const;

private:
    RecordingConsoleLogger m_logger;
};

// The object registered under the name, or null.
void* FindSingleton(const char* name);

}  // namespace TestHost
