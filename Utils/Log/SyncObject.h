#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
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
    bool TryLock() { return m_mutex.try_lock(); }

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
    // Takes over a lock the caller holds.
    CScopedLock(ISyncObject& object, std::adopt_lock_t) : m_object(&object), m_locked(true) {}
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
    CAutoResetEvent();
    CAutoResetEvent(const CAutoResetEvent&) = delete;
    CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;
    ~CAutoResetEvent();

    // Never blocks, whatever the waiting thread does.
    void Signal();
    // True when signalled within the period, which also resets the event.
    bool WaitFor(std::chrono::milliseconds period);

private:
    // Posted once per change to signalled, so it counts at most one.
    sem_t m_semaphore;
    std::atomic<bool> m_signalled{false};
};
