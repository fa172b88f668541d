/*
 * Runs an object's hooks in order on its own thread and ends that thread's ownership by joining or
 * detaching.
 */
#include "Utils/Log/ThreadObject.h"

#include <unistd.h>

std::uint32_t CurrentThreadId() {
    // Cached per thread, so gettid runs once in each.
    thread_local const auto id = static_cast<std::uint32_t>(gettid());
    return id;
}

CThreadObject::~CThreadObject() {
    if (!m_thread.joinable()) return;
    if (IsCallerThread())
        m_thread.detach();
    else
        m_thread.join();
}

void CThreadObject::Start() { m_thread = std::thread(&CThreadObject::Entry, this); }

void CThreadObject::Join() {
    if (m_thread.joinable() && !IsCallerThread()) m_thread.join();
}

void CThreadObject::Entry() {
    BeforeRun();
    Run();
    AfterRun();
}
