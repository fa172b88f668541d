#pragma once

namespace Tolk::Trace {

// The API lock in the state record: recursive, made by the first thread that
// needs it, never destroyed. Meets BasicLockable, for std::lock_guard and
// std::unique_lock.
class ApiLock {
public:
    void lock() noexcept;
    void unlock() noexcept;
};

inline ApiLock g_api_lock;

}  // namespace Tolk::Trace
