#include "Utils/PAL/DynamicLibrary.h"

#include "Utils/PAL/Paths.h"
#include "Utils/PAL/Symbols.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <unistd.h>

#include <utility>

namespace OS_UTILS {
namespace {

// Imports are bound at load, as the system's loader does for every library.
constexpr int kOpenMode = RTLD_NOW | RTLD_LOCAL;

struct SearchDirectoryState {
    std::recursive_mutex lock;
    std::optional<std::string> directory;
};

// Never destroyed, so that loads from static destructors still find it.
SearchDirectoryState& SearchState() {
    static auto* const state = new SearchDirectoryState;
    return *state;
}

// Holds the search directory lock for a whole load, so that a concurrent load
// neither sees this directory nor restores a stale one. The lock is recursive
// because a library's initialisers may load further libraries on this thread.
class SearchDirectoryScope {
public:
    explicit SearchDirectoryScope(std::string directory)
        : m_guard(SearchState().lock), m_previous(std::exchange(SearchState().directory, std::move(directory))) {}
    ~SearchDirectoryScope() { SearchState().directory = std::move(m_previous); }
    SearchDirectoryScope(const SearchDirectoryScope&) = delete;
    SearchDirectoryScope& operator=(const SearchDirectoryScope&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_guard;
    std::optional<std::string> m_previous;
};

std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNamePart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The directory of the C library stands for the system's library directory.
std::string SystemLibraryDirectory() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&gnu_get_libc_version), &info) || !info.dli_fname) return {};
    return DirectoryPart(info.dli_fname);
}

LoadDirectories CurrentDirectories() {
    return {GetExecutableDirectory(), GetModuleDirectory(), SystemLibraryDirectory()};
}

// A relative path is looked for in the search directory first. A bare file
// name not found there goes on to the dynamic linker's own search; a path
// with directories is looked for there only, as dlopen would otherwise take
// it from the working directory.
void* OpenLibrary(const std::string& path, const std::string& searchDirectory) {
    if (path.empty()) return nullptr;
    if (IsAbsolutePath(path) || searchDirectory.empty()) return dlopen(path.c_str(), kOpenMode);
    const std::string candidate = searchDirectory + path;
    const bool bareName = path.find('/') == std::string::npos;
    if (!bareName || access(candidate.c_str(), F_OK) == 0) return dlopen(candidate.c_str(), kOpenMode);
    return dlopen(path.c_str(), kOpenMode);
}

}  // namespace

void MoveSubdirectoryToSearchDirectory(std::string& path, std::string& searchDirectory) {
    const auto separator = path.find_last_of("/\\");
    if (path.empty() || IsAbsolutePath(path) || separator == std::string::npos) return;
    searchDirectory += path[separator];
    searchDirectory.append(path, 0, separator + 1);
    path.erase(0, separator + 1);
}

LoadPlan MakeLoadPlan(const std::string& name, std::uint32_t flags, const LoadDirectories& directories) {
    const auto has = [flags](std::uint32_t bit) { return (flags & bit) != 0; };
    const bool executablePrefix = has(CDynamicLibrary::kExecutableDirectoryPrefix);
    const bool modulePrefix = !executablePrefix && has(CDynamicLibrary::kModuleDirectoryPrefix);
    const bool executableSearch = executablePrefix || has(CDynamicLibrary::kExecutableSearchDirectory);

    LoadPlan plan;
    plan.alteredSearchPath = has(CDynamicLibrary::kAlteredSearchPath) || executablePrefix || modulePrefix;
    plan.path = executablePrefix ? directories.executable : modulePrefix ? directories.module : std::string();
    plan.path += name;
    if (has(CDynamicLibrary::kAppendSuffix)) plan.path += CDynamicLibrary::kSuffix;
    NormalizeSlashes(plan.path);
    plan.name = FileNamePart(plan.path);
    plan.searchDirectory = executableSearch ? directories.executable : directories.system;
    if (executableSearch && has(CDynamicLibrary::kMoveSubdirectory))
        MoveSubdirectoryToSearchDirectory(plan.path, plan.searchDirectory);
    return plan;
}

std::optional<std::string> GetLibrarySearchDirectory() {
    const std::lock_guard guard(SearchState().lock);
    return SearchState().directory;
}

void SetLibrarySearchDirectory(const std::optional<std::string>& directory) {
    const std::lock_guard guard(SearchState().lock);
    SearchState().directory = directory;
}

bool CDynamicLibrary::Load(const std::string& name, std::uint32_t flags) {
    const LoadPlan plan = MakeLoadPlan(name, flags, CurrentDirectories());
    m_name = plan.name;
    const SearchDirectoryScope scope(plan.searchDirectory);
    m_handle = OpenLibrary(plan.path, plan.searchDirectory);
    return m_handle != nullptr;
}

void* CDynamicLibrary::GetSymbol(const std::string& symbol) const {
    if (!m_handle) return nullptr;
    if (void* resolved = ExternalResolver::Process().Find(m_name, symbol)) return resolved;
    return Tolk::PAL::FindOwnSymbol(m_handle, symbol.c_str());
}

bool CDynamicLibrary::Unload() {
    if (!m_handle) return false;
    return dlclose(std::exchange(m_handle, nullptr)) == 0;
}

ExternalResolver::ExternalResolver(std::string loaderName) : m_loaderName(std::move(loaderName)) {}

ExternalResolver& ExternalResolver::Process() {
    static auto* const resolver = new ExternalResolver();
    return *resolver;
}

ExternalResolver::QueryFunction ExternalResolver::FindQueryExport() {
    if (m_loaderSeen.load(std::memory_order_acquire)) return m_query;
    const std::lock_guard guard(m_discoveryLock);
    if (m_loaderSeen.load(std::memory_order_relaxed)) return m_query;
    // RTLD_NOLOAD only finds a loader that is loaded already. The reference it
    // takes is never given back: the loader stays pinned, and with it the
    // query export and any resolver it hands out.
    void* const loader = dlopen(m_loaderName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!loader) return nullptr;
    m_query = reinterpret_cast<QueryFunction>(Tolk::PAL::FindOwnSymbol(loader, kQueryExport));
    m_loaderSeen.store(true, std::memory_order_release);
    return m_query;
}

ExternalResolver::ResolverFunction ExternalResolver::ObtainResolver(QueryFunction query) {
    if (const ResolverFunction held = m_resolver.load(std::memory_order_acquire)) return held;
    void* offered = nullptr;
    // Whether a resolver came is told by the variable, not the result.
    query(&kResolverInterface, &offered);
    if (!offered) return nullptr;
    ResolverFunction held = nullptr;
    // Threads that found none at once all ask; the first answer stays.
    const auto resolver = reinterpret_cast<ResolverFunction>(offered);
    return m_resolver.compare_exchange_strong(held, resolver, std::memory_order_acq_rel) ? resolver : held;
}

void* ExternalResolver::Find(const std::string& library, const std::string& symbol) {
    const QueryFunction query = FindQueryExport();
    if (!query) return nullptr;
    const ResolverFunction resolver = ObtainResolver(query);
    return resolver ? resolver(library.c_str(), symbol.c_str()) : nullptr;
}

}  // namespace OS_UTILS
