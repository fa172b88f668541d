#pragma once

#include <IStateManager.h>

#include <cstddef>
#include <ostream>

namespace SampleHost {

// Prints the frame's ergs, each with its range and the name of its call.
void PrintErgs(std::ostream& out, np::IStateManager& stateManager);

// Selects the erg (the first when there is no such erg) and prints up to
// `limit` attribute values of the current state tree, as node path, attribute
// name and value.
void PrintErgState(std::ostream& out, np::IStateManager& stateManager, std::size_t ergIndex, std::size_t limit);

}  // namespace SampleHost
