// A process that alerts into a shared folder: folder, alerter id, milliseconds
// to alert for. Alerts come from a thousand sources per thread, so that the
// tables grow while they run. It waits for the file "go" in the folder, alerts from several threads, prints
// the longest single alert in microseconds and leaves without closing the log.
#include "Utils/Log/Alert.h"
#include "Utils/Log/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string folder = argv[1];
    const std::string id = argv[2];
    const auto duration = std::chrono::milliseconds(std::atoi(argv[3]));
    CLogInterface::GetInstance().SetFolder(folder);
    std::ofstream(folder + "ready-" + id).put('\n');
    struct stat status {};
    while (stat((folder + "go").c_str(), &status) != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));

    constexpr int kThreads = 3;
    std::atomic<long long> longest{0};
    const auto end = std::chrono::steady_clock::now() + duration;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            static int token = 0;
            const std::string prefix = "probe::Alerter" + id + "_" + std::to_string(t) + "_";
            for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                const std::string function = prefix + std::to_string(n % 1000);
                const auto begin = std::chrono::steady_clock::now();
                internal::alert("Tolk", "ERROR", function.c_str(), "alerter.cpp", 1, "alert " + std::to_string(n),
                                &token);
                const long long took =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin)
                        .count();
                for (long long seen = longest.load(); took > seen && !longest.compare_exchange_weak(seen, took);) {
                }
                if (n % 64 == 63) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    for (auto& thread : threads) thread.join();
    std::printf("%lld\n", longest.load());
    std::fflush(stdout);
    // The writer may be deep in the folder's filter file: not waited for.
    std::_Exit(0);
}
