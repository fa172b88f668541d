#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace ostrum::qel {

// The hashing library, loaded on first use and never released, and the
// process-wide switch that the first failed pipeline-state hash turns off.
class HashingLibrary {
public:
    static constexpr const char* kLibraryName = "Gendrel.so";
    static constexpr const char* kExport = "GetHash";
    // What a failed hash answers: 32 bits of ones.
    static constexpr std::uint64_t kFailure = 0xFFFFFFFFu;

    // The kinds of data the export hashes.
    enum Kind : std::uint32_t {
        kGraphicsPipeline = 0,
        kComputePipeline = 3,
        kRootSignature = 4,
        kShaderCode = 6,
    };

    explicit HashingLibrary(std::string name = kLibraryName) : m_name(std::move(name)) {}

    // The one the module uses.
    static HashingLibrary& Process();

    // Calls the export with the arguments unchanged. Loads the library on
    // the first call; a library that does not load answers kFailure and is
    // tried again next time; a missing export answers kFailure for good.
    std::uint64_t LoadGetHash(std::uint64_t data, std::uint64_t second, std::uint32_t kind, std::uint32_t a,
                              std::uint32_t b);

    // True until SwitchOff; never true again afterwards.
    bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    void SwitchOff() { m_enabled.store(false, std::memory_order_release); }

private:
    using HashFunction = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t);

    const std::string m_name;
    std::mutex m_loadLock;
    bool m_loaded = false;
    HashFunction m_export = nullptr;
    std::atomic<bool> m_enabled{true};
};

}  // namespace ostrum::qel
