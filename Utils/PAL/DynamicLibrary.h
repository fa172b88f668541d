#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace OS_UTILS {

// The directories a load plan draws on, each ending with '/'.
struct LoadDirectories {
    std::string executable;
    std::string module;
    // Where the platform keeps its own libraries.
    std::string system;
};

// What one Load does, worked out from the name and the flags alone.
struct LoadPlan {
    // The path tried, slashes normalised.
    std::string path;
    // The path's file-name part: the key under which the resolver is asked.
    std::string name;
    // Set as the library search directory for the duration of the load.
    std::string searchDirectory;
    // Kept from the flags; a shared object's own run path decides where its
    // dependencies are found here, so the load itself does not change with it.
    bool alteredSearchPath = false;

    friend bool operator==(const LoadPlan&, const LoadPlan&) = default;
};

// Moves the relative directory part of a path into the search directory: a
// path that is not absolute, not empty and holds a separator gives the
// directory that separator followed by its part up to and including the last
// separator, and keeps only what follows. Other paths change nothing.
void MoveSubdirectoryToSearchDirectory(std::string& path, std::string& searchDirectory);

LoadPlan MakeLoadPlan(const std::string& name, std::uint32_t flags, const LoadDirectories& directories);

// The process-wide library search directory: the first place a load looks for
// a relative path; no value while the default search order (the dynamic
// linker's own) holds. Every CDynamicLibrary::Load sets its own directory and sets
// the previous one back, under one lock that also serialises these two calls,
// so concurrent loads never restore each other's directory.
std::optional<std::string> GetLibrarySearchDirectory();
void SetLibrarySearchDirectory(const std::optional<std::string>& directory);

// One loaded shared object. Destroying the object does not unload the library.
class CDynamicLibrary {
public:
    // Load flags; any other bit has no effect.
    static constexpr std::uint32_t kExecutableDirectoryPrefix = 0x1;
    static constexpr std::uint32_t kExecutableSearchDirectory = 0x2;
    static constexpr std::uint32_t kModuleDirectoryPrefix = 0x4;
    static constexpr std::uint32_t kAppendSuffix = 0x8;
    static constexpr std::uint32_t kAlteredSearchPath = 0x100000;
    static constexpr std::uint32_t kMoveSubdirectory = 0x200000;

    // The suffix kAppendSuffix appends.
    static constexpr const char* kSuffix = ".so";

    // Loads the library (UTF-8 name, with or without directories) as the plan
    // of the flags says; true when it is loaded. The handle held before is
    // replaced, not unloaded. An empty path fails without asking the loader,
    // which would answer the main program; any other failure leaves the reason
    // in dlerror(). The search directory is as it was before the call.
    bool Load(const std::string& name, std::uint32_t flags);

    // The address of the symbol: the external resolver's answer when it gives
    // one, else the library's own export (never one of its dependencies');
    // null for an empty object or an unknown symbol.
    void* GetSymbol(const std::string& symbol) const;

    // Unloads the library; false when nothing was loaded or the unload failed.
    // The object is empty afterwards either way.
    bool Unload();

    // The file-name part of the path of the last Load.
    const std::string& GetName() const { return m_name; }
    bool IsLoaded() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;
    std::string m_name;
};

// The symbol resolver of the interception-layer loader, asked before a
// library's own exports. The loader is only looked for among the objects
// already loaded, never loaded for this purpose; once seen it is pinned, so
// that its query export and the resolver it handed out stay valid for the
// rest of the process.
class ExternalResolver {
public:
    // The query export: takes a 16-byte interface id and the address of the
    // resolver variable, which it fills or leaves null.
    using QueryFunction = std::int32_t (*)(const void* interfaceId, void** resolver);
    using ResolverFunction = void* (*)(const char* library, const char* symbol);

    struct InterfaceId {
        std::uint32_t data1;
        std::uint16_t data2;
        std::uint16_t data3;
        std::uint8_t data4[8];
    };
    static_assert(sizeof(InterfaceId) == 16);
    static constexpr InterfaceId kResolverInterface{
        0x52FBCDB4, 0x67C4, 0x43DA, {0xA6, 0x80, 0xCA, 0x6E, 0x66, 0x71, 0x2F, 0xB6}};

    static constexpr const char* kLoaderName = "quillane64.so";
    static constexpr const char* kQueryExport = "QuillaneQueryInterface";

    explicit ExternalResolver(std::string loaderName = kLoaderName);
    ExternalResolver(const ExternalResolver&) = delete;
    ExternalResolver& operator=(const ExternalResolver&) = delete;

    // The one the process uses.
    static ExternalResolver& Process();

    // The resolver's answer for the symbol of the library (its file name);
    // null when the loader is absent, has no query export, hands out no
    // resolver (asked again next time) or the resolver has no answer.
    void* Find(const std::string& library, const std::string& symbol);

private:
    QueryFunction FindQueryExport();
    ResolverFunction ObtainResolver(QueryFunction query);

    const std::string m_loaderName;
    std::mutex m_discoveryLock;
    std::atomic<bool> m_loaderSeen{false};
    QueryFunction m_query = nullptr;
    std::atomic<ResolverFunction> m_resolver{nullptr};
};

}  // namespace OS_UTILS
