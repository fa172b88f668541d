#pragma once

#include <string>

// An exclusive inter-process lock on a folder or a file. Locks belong to the
// open file description, so two objects over one path exclude each other in
// one process as well as across processes.
class CFileLock {
public:
    // A folder is opened when it is locked; a file is opened now. Throws
    // std::runtime_error("Invalid argument") when the path is neither an
    // existing folder nor a file that opens for reading and writing.
    CFileLock(const std::string& path, bool lock_now);
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    ~CFileLock();

    // Waits for the lock. A folder that can no longer be opened is not locked.
    void Lock();
    void Unlock();
    void Close();
    bool IsLocked() const { return m_locked; }

private:
    int m_handle = -1;
    std::string m_directory;
    bool m_locked = false;
};
