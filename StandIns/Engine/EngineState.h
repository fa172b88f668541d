#pragma once

// The engine library's process-wide state: registered captures, the journal,
// the faults switched on and the response hook. Every function is safe to
// call from any thread.

#include "brevane/standin/Capture.h"

#include <memory>
#include <optional>
#include <string>

namespace brevane::standin {

// The capture registered under the path, or null.
std::shared_ptr<const Capture> FindCapture(const std::string& path);

// Appends a line to the journal.
void Note(std::string line);

bool IsFaulty(Fault fault);

// The hook's result when a hook is set; nothing otherwise.
std::optional<IDXPlayback::Result> RunResponseHook(const IDXPlayback::Request& request,
                                                   IDXPlayback::Response& response);

// Builds the sample frame; called once.
std::shared_ptr<const Capture> BuildSampleCapture();

}  // namespace brevane::standin
