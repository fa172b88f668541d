#pragma once

#include <IPlayback.h>
#include <IStateManager.h>

#include <ostream>

namespace SampleHost {

// Measures every available metric over every erg and prints a table of one
// row per erg: its range, each metric's value and the GPU duration the row's
// time-weighted values cover. Says so when there are no metrics or the
// measurement fails.
void PrintErgMetrics(std::ostream& out, IPlayback& playback, np::IStateManager& stateManager);

}  // namespace SampleHost
