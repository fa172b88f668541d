#pragma once

#include <ApiRange.h>
#include <IPlayback.h>
#include <IStateManager.h>

#include <ostream>
#include <string>

namespace SampleHost {

// Prints every subresource of each texture the erg reads and each target it
// writes, as the playback's texture requests return them at the erg: the
// format's name, the size and each channel's minimum and maximum. Writes the
// first target and the first block-compressed texture to PNG files in the
// folder, 8 bits per RGBA channel, and says where. The views are taken to
// cover their textures' whole mip chains.
void ReportErgTextures(std::ostream& out, IPlayback& playback, np::IStateManager& stateManager, const ApiRange& erg,
                       const std::string& folder);

// Prints what each erg that wrote the pixel (x, y) of a target left there.
void PrintPixelHistory(std::ostream& out, IPlayback& playback, const ApiRange& erg, std::uint64_t resourceId,
                       std::uint32_t x, std::uint32_t y);

}  // namespace SampleHost
