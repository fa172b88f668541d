// A process that logs into a shared folder: folder, writer id, record count.
// It starts writing once the folder holds the file "go".
#include "Utils/Log/SharedLog.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string folder = argv[1];
    const std::string id = argv[2];
    const int count = std::atoi(argv[3]);
    CLog log;
    log.SetFolder(folder);
    struct stat status {};
    while (stat((folder + "go").c_str(), &status) != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    int token = 0;
    for (int sequence = 0; sequence < count;) {
        CLogRecord* record = log.AllocateRecord(&token);
        if (!record) {
            std::this_thread::yield();
            continue;
        }
        const std::string message = "w" + id + " s" + std::to_string(sequence);
        CLogRecord::Fill(record, "Tolk", "ERROR", "probe::Write", "probe.cpp", 1, message, &token);
        ++sequence;
    }
    return 0;
}
