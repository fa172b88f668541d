#pragma once

// The constant buffers bound at an erg, described for the host: a light
// answer of one record per binding, or a full one of one record per buffer
// with its bytes and the windows bound into it.

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"
#include "brevane/DXFrameFile.h"
#include "brevane/ErgExports.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrum::qel {

// One record per binding of a resource with contents, in binding order, under
// the record range; the engine frame-file object (or null) names them.
std::vector<BufferResource> DescribeBoundBuffers(const std::vector<ConstantBufferBinding>& bindings,
                                                 const IDXFrameFile* engine, const ApiRange& recordRange);

// One record per buffer, in the order of the buffers' bytes in memory, made
// from its first binding, with the buffer's bytes and, by offset, the size of
// each window bound into it (a later binding at the same offset replacing
// the size). A binding of a buffer without bytes, or whose window does not
// lie in the buffer, adds nothing.
std::vector<BufferResource> DescribeBufferContents(const std::vector<ConstantBufferBinding>& bindings,
                                                   const IDXFrameFile* engine, const ApiRange& recordRange);

// The size of the window a binding opens into a buffer of bufferSize bytes:
// its own size, or the rest of the buffer when that is 0 or reaches the end
// (0 for a window that starts at the end); none when it starts past the end
// or its end does not fit in 64 bits.
std::optional<std::uint64_t> BoundWindowSize(const ConstantBufferBinding& binding, std::uint64_t bufferSize);

}  // namespace ostrum::qel
