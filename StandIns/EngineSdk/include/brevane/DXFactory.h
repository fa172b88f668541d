#pragma once

// The engine library's entry: its factory and the name of the export that
// hands it out.

#include "brevane/DXFrameFile.h"
#include "brevane/DXPlayback.h"

#include <memory>

// The host's object that a frame file passes to the engine unread.
using HostArgument = std::shared_ptr<void>;

class IDXFactory {
public:
    // A null object in out is a failure.
    virtual void CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument argument) = 0;
    virtual std::unique_ptr<IDXPlayback> CreatePlayback(IDXFrameFile* frameFile, const PlaybackSettings* settings) = 0;

protected:
    // The factory lives as long as the process; nobody deletes it.
    ~IDXFactory() = default;
};

// True when a factory was stored in out.
using CreateDXFactoryFunction = bool (*)(IDXFactory** out);

namespace brevane {
inline constexpr const char* kLibraryName = "brevane";
inline constexpr const char* kCreateFactoryExport = "CreateDXFactory";
}  // namespace brevane
