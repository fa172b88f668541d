// A loadable object that reports the directories as seen from inside it.
#include "Utils/PAL/Paths.h"

#include <cstring>
#include <string>

extern "C" __attribute__((visibility("default"))) void PathsProbeModuleDirectory(char* out, std::size_t size) {
    const std::string directory = OS_UTILS::GetModuleDirectory();
    std::strncpy(out, directory.c_str(), size - 1);
    out[size - 1] = '\0';
}
