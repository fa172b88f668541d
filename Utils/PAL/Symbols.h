#pragma once

namespace Tolk::PAL {

// The address of an export of the given loaded object itself, not of one of
// its dependencies; null when the object does not export the name.
void* FindOwnSymbol(void* handle, const char* name);

// The address of an export of the process's main program; null when absent.
void* FindMainProgramSymbol(const char* name);

}  // namespace Tolk::PAL
