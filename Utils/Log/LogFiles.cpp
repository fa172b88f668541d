// The file side of the shared log: folder, log files, rotation, clean-up and
// the filter file. Lines end with "\n", their only line break, and the byte
// count is the bytes written.
// Lines gather in memory and reach the file at the end of every flush, when a
// batch is full and before a file is closed, so a flush costs a few writes
// instead of one per line.
#include "Utils/Log/FileLock.h"
#include "Utils/Log/LogText.h"
#include "Utils/Log/SharedLog.h"
#include "Utils/Log/SourceFilter.h"
#include "Utils/PAL/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Enough tries for every file one millisecond can see.
constexpr unsigned kMaxNameSuffix = 1000;

std::uint64_t MegabytesToBytes(std::uint64_t megabytes, unsigned shift) {
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() >> shift;
    return megabytes > limit ? std::numeric_limits<std::uint64_t>::max() : megabytes << shift;
}

// Writes all bytes, going on after short writes and interruptions; the count
// of bytes that reached the file, which is short of the text's size on failure.
std::size_t WriteAll(int handle, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = write(handle, text.data() + done, text.size() - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// A lock on the whole of an open file; fails at once when another open file
// description holds a conflicting one.
bool LockWholeFile(int handle, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return fcntl(handle, F_OFD_SETLK, &range) == 0;
}

// Renames without replacing an existing file of the new name.
void RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) return;
    // The file system lacks the flag: a link fails on an existing name too.
    if (link(from.c_str(), to.c_str()) == 0) unlink(from.c_str());
}

struct FolderEntry {
    std::string path;
    std::uint64_t size;
    std::int64_t created;  // nanoseconds
};

std::vector<FolderEntry> ListMatching(const std::string& folder, const char* pattern) {
    std::vector<FolderEntry> entries;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return entries;
    while (const dirent* item = readdir(directory)) {
        if (fnmatch(pattern, item->d_name, 0) != 0) continue;
        std::string path = folder + item->d_name;
        struct statx status {};
        if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME,
                  &status) != 0 ||
            !S_ISREG(status.stx_mode))
            continue;
        const auto& stamp = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime;
        entries.push_back({std::move(path), status.stx_size, stamp.tv_sec * 1'000'000'000LL + stamp.tv_nsec});
    }
    closedir(directory);
    return entries;
}

// Deletes the file unless a writer holds it locked; true when it is gone.
bool DeleteUnlessLocked(const std::string& path) {
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0) return false;
    const bool deleted = LockWholeFile(handle, F_RDLCK) && unlink(path.c_str()) == 0;
    close(handle);
    return deleted;
}

// The text of a regular file of at most `limit` bytes, or nothing when the
// path names anything else (a link is not followed, a FIFO or device not
// waited on), a larger file, or a read fails. Reads no more than the size the
// file had when opened.
std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t limit) {
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat status {};
    if (fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) <= limit) {
        text.emplace(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t done = 0;
        while (done < text->size()) {
            const ssize_t count = read(handle, text->data() + done, text->size() - done);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                text.reset();
                break;
            }
            if (count == 0) break;
            done += static_cast<std::size_t>(count);
        }
        if (text) text->resize(done);
    }
    close(handle);
    return text;
}

// Replaces folder + name with the text through a new file in the folder, so
// that the old file stays as it was unless every byte of the new one was
// written. Anything the name pointed to (a link's target) is left alone.
bool ReplaceFileContents(const std::string& folder, const std::string& name, const std::string& text) {
    // The folder's writers take turns under its lock, so the process id makes
    // the name this writer's; one left by a dead process of that id is stale.
    const std::string temporary = folder + "." + name + "." + std::to_string(getpid()) + ".tmp";
    unlink(temporary.c_str());
    const int handle = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) return false;
    const bool whole = WriteAll(handle, text) == text.size();
    const bool closed = close(handle) == 0;
    if (whole && closed && rename(temporary.c_str(), (folder + name).c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace

CLogInterface& CLog::SetFolder(const std::string& folder) {
    std::string stored = folder;
    OS_UTILS::NormalizeSlashes(stored);
    if (stored.empty()) {
        // "" is no folder, not the root: its creation fails and reports it.
        OS_UTILS::MakeDirectory(stored);
        return *this;
    }
    if (stored.back() != '/') stored.push_back('/');
    OS_UTILS::MakeDirectory(stored);
    CScopedLock guard(m_fileLock);
    if (stored != m_folder) {
        CloseFile();
        m_filterStale = true;
    }
    m_folder = std::move(stored);
    ReloadDisabledSources();
    return *this;
}

std::uint64_t CLog::FileByteLimit() const {
    return std::min(MegabytesToBytes(m_maxSize.load(std::memory_order_relaxed), 19), kMaxFileBytes);
}

std::uint32_t CLog::WriteLine(const std::string& line) {
    if (m_folder.empty()) return 1;
    if (m_file < 0) {
        if (!StartFile()) return 0;
        m_pending.assign(kLogHeader);
        m_bytesWritten = m_pending.size();
    }
    m_pending.append(line);
    m_bytesWritten += line.size();
    if (m_pending.size() >= kPendingBytes) WritePending();
    if (m_file >= 0 && m_bytesWritten > FileByteLimit()) CloseFile();
    return 1;
}

void CLog::WritePending() {
    if (m_file < 0 || m_pending.empty()) return;
    const std::uint64_t batch_start = m_bytesWritten - m_pending.size();
    const std::size_t reached = WriteAll(m_file, m_pending);
    const bool whole = reached == m_pending.size();
    if (!whole) {
        // Every line ends with its only line break, so the lines after the
        // last break that reached the file are the ones lost.
        const std::size_t last_break = reached == 0 ? std::string::npos : m_pending.rfind('\n', reached - 1);
        const std::size_t kept = last_break == std::string::npos ? 0 : last_break + 1;
        auto lost = static_cast<std::uint64_t>(
            std::count(m_pending.begin() + static_cast<std::ptrdiff_t>(kept), m_pending.end(), '\n'));
        // A new file's first batch starts with the header, which is no record.
        if (batch_start == 0 && kept == 0) --lost;
        m_lostLines.fetch_add(lost, std::memory_order_relaxed);
        m_bytesWritten = batch_start + kept;
        // A file that cannot be cut keeps its torn tail; it is closed all the same.
        static_cast<void>(ftruncate(m_file, static_cast<off_t>(m_bytesWritten)) == 0);
    }
    m_pending.clear();
    // Kept for the next batch, unless a huge line grew it.
    if (m_pending.capacity() > 4 * kPendingBytes) std::string().swap(m_pending);
    if (whole) return;
    // The file is closed, so that the next line starts a new one with a header
    // instead of being glued to a torn line; one left without a line is no log file.
    if (m_bytesWritten > 0) {
        CloseFile();
        return;
    }
    unlink((m_folder + m_fileName).c_str());
    close(m_file);
    m_file = -1;
}

void CLog::WritePendingLines() {
    CScopedLock guard(m_fileLock);
    WritePending();
}

bool CLog::StartFile() {
    std::optional<CFileLock> folder_lock;
    try {
        folder_lock.emplace(m_folder, true);
    } catch (const std::runtime_error&) {
        // The folder is missing: no file this time, the next line tries again.
        return false;
    }
    if (!folder_lock->IsLocked()) return false;
    CleanupFolder(m_folder, MegabytesToBytes(m_maxSize.load(std::memory_order_relaxed), 20), kLogFilePattern);
    LoadDisabledSources();
    return OpenNewFile();
}

bool CLog::OpenNewFile() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const auto milliseconds = static_cast<unsigned>(now.tv_nsec / 1'000'000);
    for (unsigned suffix = 0; suffix < kMaxNameSuffix; ++suffix) {
        std::string name = MakeLogFileName(local, milliseconds, suffix);
        if (name.empty()) return false;
        if (Exists(m_folder + ClosedLogFileName(name))) continue;
        const int handle = open((m_folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (handle < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Held while the file is written, so that no clean-up deletes it.
        LockWholeFile(handle, F_WRLCK);
        m_file = handle;
        m_fileName = std::move(name);
        m_bytesWritten = 0;
        return true;
    }
    return false;
}

void CLog::CloseFile() {
    WritePending();
    // A write that fails closes the file itself.
    if (m_file < 0) return;
    // Renamed while the lock is still held.
    RenameNoReplace(m_folder + m_fileName, m_folder + ClosedLogFileName(m_fileName));
    close(m_file);
    m_file = -1;
    m_bytesWritten = 0;
    SaveDisabledSources();
}

void CLog::CleanupFolder(const std::string& folder, std::uint64_t budget_bytes, const char* pattern) {
    std::vector<FolderEntry> entries = ListMatching(folder, pattern);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.created < b.created; });
    std::uint64_t total = 0;
    for (const FolderEntry& entry : entries) total += entry.size;
    for (const FolderEntry& entry : entries) {
        if (total < budget_bytes) break;
        if (DeleteUnlessLocked(entry.path)) total -= entry.size;
    }
}

bool CLog::LoadDisabledSources() {
    std::optional<std::string> text = ReadRegularFile(m_folder + kFilterFileName, kMaxFilterBytes);
    if (!text) return false;
    // Read every idle period and nearly always unchanged: worth a comparison.
    if (*text == m_filterText) return true;
    SourceTables listed = ParseDisabledSources(*text);
    ApplySourceChanges(ListingChanges(m_listed, listed));
    m_listed = std::move(listed);
    m_filterText = std::move(*text);
    m_filterStale = true;
    return true;
}

void CLog::ReloadDisabledSources() {
    CScopedLock guard(m_fileLock);
    if (m_folder.empty()) return;
    try {
        CFileLock folder_lock(m_folder, true);
        if (folder_lock.IsLocked()) LoadDisabledSources();
    } catch (const std::exception&) {
        // A folder that is missing now is looked at again next time.
    }
}

bool CLog::TakeEnteredNames() {
    std::array<std::deque<std::string>, 4> entered;
    {
        CScopedLock guard(m_lock);
        entered.swap(m_entered);
    }
    bool any = false;
    for (std::size_t section = 0; section < entered.size(); ++section) {
        any |= !entered[section].empty();
        for (std::string& name : entered[section]) m_seen[section].push_back(std::move(name));
    }
    return any;
}

void CLog::SaveDisabledSources() {
    try {
        CScopedLock guard(m_fileLock);
        if (m_folder.empty()) return;
        CFileLock folder_lock(m_folder, true);
        if (!folder_lock.IsLocked()) return;
        // A name taken by anything but a regular file, or a file that cannot
        // be read, is the user's: it is left as it is.
        struct stat status {};
        const bool absent = lstat((m_folder + kFilterFileName).c_str(), &status) != 0 && errno == ENOENT;
        if (!absent && !(S_ISREG(status.st_mode) && LoadDisabledSources())) return;
        if (TakeEnteredNames()) m_filterStale = true;
        if (!absent && !m_filterStale) return;
        std::string text = FormatDisabledSources(m_seen, m_listed);
        if ((absent || text != m_filterText) && !ReplaceFileContents(m_folder, kFilterFileName, text)) return;
        m_filterText = std::move(text);
        m_filterStale = false;
    } catch (const std::exception&) {
        // A folder that is missing now is looked at again next time.
    }
}
