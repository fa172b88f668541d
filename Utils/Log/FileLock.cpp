/*
 * Takes an exclusive advisory lock on a file or a folder, waiting until it is granted. The
 * constructor chooses the mode by opening the file or storing the folder's path, and Lock and
 * Unlock then tell the two apart by whether m_directory is empty. A file keeps one descriptor
 * across lock cycles, while a folder gets a new one each time.
 */
#include "Utils/Log/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// The byte range a file lock covers.
constexpr off_t kFileLockLength = 0xFFFF0000FFFF;

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool SetFileRange(int handle, short type) {
    // The braces also zero l_pid, which fcntl requires for F_OFD commands; otherwise it fails with
    // EINVAL.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = kFileLockLength;
    int result = 0;
    do result = fcntl(handle, F_OFD_SETLKW, &range);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LockWhole(int handle, int operation) {
    int result = 0;
    do result = flock(handle, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

CFileLock::CFileLock(const std::string& path, bool lock_now) {
    if (IsDirectory(path)) {
        m_directory = path;
    } else {
        m_handle = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (m_handle < 0) throw std::runtime_error("Invalid argument");
    }
    if (lock_now) Lock();
}

CFileLock::~CFileLock() {
    Unlock();
    Close();
}

void CFileLock::Lock() {
    if (m_locked) return;
    if (m_directory.empty()) {
        // A failure throws nothing and leaves m_locked false, so callers must ask IsLocked.
        m_locked = SetFileRange(m_handle, F_WRLCK);
        return;
    }
    // A folder cannot be opened for writing, which OFD write locks need; flock
    // also belongs to the open file description.
    const int handle = open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    if (!LockWhole(handle, LOCK_EX)) {
        close(handle);
        return;
    }
    m_handle = handle;
    m_locked = true;
}

void CFileLock::Unlock() {
    if (!m_locked) return;
    if (m_directory.empty()) {
        SetFileRange(m_handle, F_UNLCK);
    } else {
        // Closing the descriptor releases the flock; the -1 then keeps Close from closing a reused
        // number.
        close(m_handle);
        m_handle = -1;
    }
    m_locked = false;
}

void CFileLock::Close() {
    if (m_handle >= 0) close(m_handle);
    m_handle = -1;
}
