#pragma once

#include <string>

// File-system path helpers. Paths are UTF-8 and use '/' as the separator.
namespace OS_UTILS {

// Turns every '\' of the path into '/', in place; nothing else changes.
void NormalizeSlashes(std::string& path);

// The directory of the loaded object that holds this code (the module when it
// is a shared object, else the executable), ending with '/'; empty when the
// object's path has no '/'.
std::string GetModuleDirectory();

// The directory of the process's executable, ending with '/'; empty when it
// cannot be read.
std::string GetExecutableDirectory();

// Whether the path starts at the root: its first character is '/'.
bool IsAbsolutePath(const std::string& path);

// Creates the directory with all missing parents. True when the path is a
// directory afterwards; false, after an alert naming the path and the reason,
// when it could not be created (an existing non-directory of that name is
// such a failure).
bool MakeDirectory(const std::string& path);

}  // namespace OS_UTILS
