#pragma once

#include <IStateManager.h>

#include <cstddef>
#include <ostream>

namespace SampleHost {

// Prints the render-target sets the frame's ergs meet, each with its range
// and its targets.
void PrintRenderTargetSets(std::ostream& out, np::IStateManager& stateManager);

// Prints the geometry of the erg (the first when there is no such erg): the
// topology, each vertex buffer with its attributes and the index buffer with
// its first indices.
void PrintErgGeometry(std::ostream& out, np::IStateManager& stateManager, std::size_t ergIndex);

}  // namespace SampleHost
