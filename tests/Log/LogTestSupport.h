#pragma once

#include "Utils/Log/Log.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace logtest {

// A fresh folder under the temporary directory, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        const char* root = std::getenv("TMPDIR");
        std::string pattern = std::string(root && *root ? root : "/tmp") + "/tolk-log-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_path, ignored);
    }
    // Ends with '/'.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Names of the folder's regular files that end with the suffix, sorted.
inline std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (boost::filesystem::is_regular_file(it->status()) && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Log file names in the order the files were made: the stamp up to the
// milliseconds sorts as text, the milliseconds and the suffix as numbers.
inline std::vector<std::string> LogFilesInOrder(const std::string& folder) {
    auto key = [](const std::string& name) {
        const std::size_t underscore = name.rfind('_');
        const std::string stamp = name.substr(0, underscore);
        const std::string rest = name.substr(underscore + 1);
        const std::size_t dash = rest.find('-');
        const long milliseconds = std::strtol(rest.c_str(), nullptr, 10);
        const long suffix = dash == std::string::npos ? 0 : std::strtol(rest.c_str() + dash + 1, nullptr, 10);
        return std::make_tuple(stamp, milliseconds, suffix);
    };
    std::vector<std::string> names = ListFiles(folder, ".tsv");
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return names;
}

// The lines of a text that ends every line with "\n"; a last unended piece counts too.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

inline std::vector<std::string> SplitColumns(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t begin = 0;
    for (std::size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1)
        columns.push_back(line.substr(begin, tab - begin));
    columns.push_back(line.substr(begin));
    return columns;
}

// Every line of every log file of the folder, header lines included, oldest file first.
inline std::vector<std::string> AllLogLines(const std::string& folder) {
    std::vector<std::string> lines;
    for (const std::string& name : LogFilesInOrder(folder)) {
        const std::vector<std::string> file_lines = SplitLines(ReadFile(folder + name));
        lines.insert(lines.end(), file_lines.begin(), file_lines.end());
    }
    return lines;
}

// Polls the condition until it holds or the time is up; the outcome of the last poll.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reserves and fills one record; false when the log refused it.
inline bool Emit(CLogInterface& log, const std::string& message, int* token = nullptr, const char* file = "unit.cpp",
                 std::uint32_t line = 7, const char* function = "ns::Unit::Run", const char* component = "Tolk",
                 const char* kind = "ERROR") {
    CLogRecord* record = log.AllocateRecord(token);
    if (!record) return false;
    CLogRecord::Fill(record, component, kind, function, file, line, message, token);
    return true;
}

}  // namespace logtest
