#include "Utils/PAL/Paths.h"

#include "Utils/Log/Alert.h"

#include <boost/filesystem.hpp>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace OS_UTILS {
namespace {

// The path up to and including its last '/', or empty without one.
std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path of the object that maps the given address, as the loader opened it
// made absolute; empty for the main program, whose map carries no name.
std::string ObjectPathOf(const void* address) {
    Dl_info info{};
    link_map* object = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) || !object ||
        !object->l_name || object->l_name[0] == '\0')
        return {};
    std::string path = object->l_name;
    if (IsAbsolutePath(path)) return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// The loader keeps a relative path as it was given, which names another file
// once the working directory changes: it is made absolute while this object
// loads, before any caller can change directory.
const std::string& ModuleDirectoryAtLoad() {
    static const std::string directory = [] {
        const std::string object = ObjectPathOf(reinterpret_cast<const void*>(&ModuleDirectoryAtLoad));
        return object.empty() ? GetExecutableDirectory() : DirectoryPart(object);
    }();
    return directory;
}

[[maybe_unused]] const std::string& g_moduleDirectory = ModuleDirectoryAtLoad();

}  // namespace

void NormalizeSlashes(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

std::string GetModuleDirectory() { return ModuleDirectoryAtLoad(); }

std::string GetExecutableDirectory() {
    // The link's length is unknown in advance; grow until it fits.
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return DirectoryPart(std::string(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool MakeDirectory(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    try {
        boost::filesystem::create_directories(path);
        // An existing file of that name, or of a parent's, is not a directory.
        if (!boost::filesystem::is_directory(path))
            throw boost::filesystem::filesystem_error(
                "create_directories", path, boost::system::errc::make_error_code(boost::system::errc::not_a_directory));
        return true;
    } catch (const boost::filesystem::filesystem_error& failure) {
        TOLK_UNCONDITIONAL_ALERT(std::string("Failed to create directory: ") + path + " Error occurred: " + failure.what());
        return false;
    }
}

}  // namespace OS_UTILS
