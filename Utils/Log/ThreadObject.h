#pragma once

#include <cstdint>
#include <thread>

// A thread that runs BeforeRun, Run and AfterRun of its object. The owner
// starts it once its object is complete and joins it before the object goes.
class CThreadObject {
public:
    CThreadObject() = default;
    CThreadObject(const CThreadObject&) = delete;
    CThreadObject& operator=(const CThreadObject&) = delete;

    virtual void Run() = 0;
    virtual void BeforeRun() {}
    virtual void AfterRun() {}
    // Joins a thread that is still joinable; a thread cannot join itself, so
    // from the thread's own code it is detached instead.
    virtual ~CThreadObject();

protected:
    void Start();
    // Waits for the thread to end; does nothing without a thread or on it.
    void Join();
    bool IsCallerThread() const { return m_thread.get_id() == std::this_thread::get_id(); }

private:
    void Entry();

    std::thread m_thread;
};

// The system id of the calling thread.
std::uint32_t CurrentThreadId();
