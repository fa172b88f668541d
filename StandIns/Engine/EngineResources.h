#pragma once

#include "brevane/DXPlayback.h"
#include "brevane/standin/Capture.h"

namespace brevane::standin {

// True for a request that asks only for resource contents, pixel histories
// and highlights, and for at least one of them.
bool AsksForContents(const IDXPlayback::Request& request);

// Answers resource contents and pixel histories from the capture. Each
// resource entry whose resource the capture holds gives one element with the
// contents as of the entry's erg: a texture's subresources as PlacedFootprints
// lays them out (stride 1, base 0, one slice each but the depth slices of a
// volume), a buffer as one row; entries of unknown resources give nothing.
// Each pixel-history request gives one history: the resource's format and one
// PixelHistoryRecord per listed erg, in order, with the pixel's bytes as that
// erg left them. Highlights are noted, nothing more. Without a capture the
// play fails with a non-zero status.
IDXPlayback::Result AnswerContentsRequest(const Capture* capture, const IDXPlayback::Request& request,
                                          IDXPlayback::Response& out);

}  // namespace brevane::standin
