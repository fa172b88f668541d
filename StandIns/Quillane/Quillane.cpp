// Stand-in for the interception-layer loader. Its query export hands out a
// symbol resolver; what the resolver answers, and whether the query hands it
// out at all, is set through the test exports below.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The resolver interface id in its in-memory form (a little-endian GUID).
constexpr unsigned char kResolverInterface[16] = {0xB4, 0xCD, 0xFB, 0x52, 0xC4, 0x67, 0xDA, 0x43,
                                                  0xA6, 0x80, 0xCA, 0x6E, 0x66, 0x71, 0x2F, 0xB6};

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kInvalidArgument = -1;
constexpr std::int32_t kNoInterface = -2;

struct Answers {
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, void*> byLibraryAndSymbol;
};

Answers& TheAnswers() {
    static Answers answers;
    return answers;
}

std::atomic<bool> g_offering{true};
std::atomic<int> g_queries{0};
std::atomic<int> g_resolutions{0};

void* Resolve(const char* library, const char* symbol) {
    g_resolutions.fetch_add(1);
    if (!library || !symbol) return nullptr;
    Answers& answers = TheAnswers();
    const std::lock_guard guard(answers.lock);
    const auto found = answers.byLibraryAndSymbol.find({library, symbol});
    return found == answers.byLibraryAndSymbol.end() ? nullptr : found->second;
}

}  // namespace

QUILLANE_EXPORT std::int32_t QuillaneQueryInterface(const void* interfaceId, void** result) {
    g_queries.fetch_add(1);
    if (!interfaceId || !result) return kInvalidArgument;
    if (std::memcmp(interfaceId, kResolverInterface, sizeof kResolverInterface) != 0 || !g_offering.load())
        return kNoInterface;
    *result = reinterpret_cast<void*>(&Resolve);
    return kOk;
}

// The resolver answers the address for the library's symbol; null removes the answer.
QUILLANE_EXPORT void QuillaneTestSetAnswer(const char* library, const char* symbol, void* address) {
    Answers& answers = TheAnswers();
    const std::lock_guard guard(answers.lock);
    if (address)
        answers.byLibraryAndSymbol[{library, symbol}] = address;
    else
        answers.byLibraryAndSymbol.erase({library, symbol});
}

// Whether the query export hands out the resolver (it does at first).
QUILLANE_EXPORT void QuillaneTestSetOffering(int offering) { g_offering.store(offering != 0); }

QUILLANE_EXPORT int QuillaneTestQueryCount() { return g_queries.load(); }
QUILLANE_EXPORT int QuillaneTestResolveCount() { return g_resolutions.load(); }
