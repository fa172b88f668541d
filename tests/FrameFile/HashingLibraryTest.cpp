// The lazily loaded hashing library: the export called with its arguments
// unchanged, the failure value for a library or export that is missing, and
// a library that did not load tried again.

#include "CapturePlayback/DX12/playback/skorne/framefile/HashingLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using ostrum::qel::HashingLibrary;

// The hashing library beside this program, found through the link to it.
std::filesystem::path WorkingLibrary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / HashingLibrary::kLibraryName;
}

std::uint64_t HashOfOneByte(HashingLibrary& library, std::uint32_t kind) {
    static const std::uint8_t byte = 1;
    return library.LoadGetHash(reinterpret_cast<std::uintptr_t>(&byte), 1, kind, 0, 0);
}

TEST(HashingLibraryTest, AnswersOfEachLibrary) {
    const struct {
        const char* name;
        std::string library;
        bool hashes;
    } cases[] = {
        {"beside the program", HashingLibrary::kLibraryName, true},
        {"missing", "no-such-hashing.so", false},
        {"without the export", PROBE_LIBRARY_PATH, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HashingLibrary library(c.library);
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(HashOfOneByte(library, HashingLibrary::kShaderCode) != HashingLibrary::kFailure, c.hashes);
        }
        // The kind reaches the export unchanged: the library knows no kind 5.
        EXPECT_EQ(HashOfOneByte(library, 5), HashingLibrary::kFailure);
    }
}

TEST(HashingLibraryTest, LibraryThatDidNotLoadIsTriedAgain) {
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("hashing-" + std::to_string(getpid()) + ".so");
    std::filesystem::remove(copy);
    HashingLibrary library(copy.string());
    EXPECT_EQ(HashOfOneByte(library, HashingLibrary::kShaderCode), HashingLibrary::kFailure);
    std::filesystem::copy_file(WorkingLibrary(), copy);
    EXPECT_NE(HashOfOneByte(library, HashingLibrary::kShaderCode), HashingLibrary::kFailure);
    std::filesystem::remove(copy);
}

}  // namespace
