#pragma once

#include "brevane/DXPlayback.h"
#include "brevane/standin/Capture.h"

namespace brevane::standin {

// Answers a request for engine code and shader profiles from the capture's
// tables: one text per code request, and the profiles of the erg that holds
// each profiled API index, in the request's order. A code the capture does not
// have, or an index in no erg, fails the play with a non-zero status.
IDXPlayback::Result AnswerShaderRequest(const Capture* capture, const IDXPlayback::Request& request,
                                        IDXPlayback::Response& out);

// The sample frame's engine code and profiles, for the shaders of its scene
// draw (101, 102), tonemap draw (103, 104) and dispatch (105).
void AddSampleShaderAnswers(Capture& capture, std::uint64_t sceneEnd, std::uint64_t tonemapEnd,
                            std::uint64_t dispatchEnd);

}  // namespace brevane::standin
