#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A lock.
class ISyncObject {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~ISyncObject() = default;
};

// A lock that the thread holding it may take again.
class CCriticalSection final : public ISyncObject {
public:
    void Lock() override { m_mutex.lock(); }
    void Unlock() override { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a lock for the length of a scope.
class CScopedLock {
public:
    explicit CScopedLock(ISyncObject& object) : m_object(&object) {
        m_object->Lock();
        m_locked = true;
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;
    ~CScopedLock() {
        if (m_locked) m_object->Unlock();
    }

private:
    ISyncObject* m_object;
    bool m_locked = false;
};

// An event that stays signalled until one wait consumes it.
class CAutoResetEvent {
public:
    void Signal();
    // True when signalled within the period, which also resets the event.
    bool WaitFor(std::chrono::milliseconds period);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};
