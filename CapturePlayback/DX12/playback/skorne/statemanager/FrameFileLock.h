#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ModuleObject.h"

#include <IFrameFile.h>

#include <memory>

namespace ostrum::qel {

// A strong reference to the state manager's frame file, held for the duration
// of one operation. Empty when the frame file has expired or is not one of
// this module's.
class FrameFileLock {
public:
    explicit FrameFileLock(const std::weak_ptr<IFrameFile>& frameFile)
        : m_owner(frameFile.lock()), m_frameFile(AsModuleObject<FrameFile>(m_owner.get())) {}

    explicit operator bool() const { return m_frameFile != nullptr; }
    FrameFile* operator->() const { return m_frameFile; }
    FrameFile& operator*() const { return *m_frameFile; }

private:
    std::shared_ptr<IFrameFile> m_owner;
    FrameFile* m_frameFile;
};

}  // namespace ostrum::qel
