#pragma once

#include <memory>

#include "PixelFormats/Core/PixelRecords.h"

namespace Tolk {

// Reading cursor over one plane, walking its pixels in row order. The host
// calls these operations by position: keep their order.
class IInputPixelStream {
public:
    virtual Dimensions GetDimensions() const = 0;
    // The pixel at the current position (all-zero values past the end, still
    // stamped with the position), then advances. The record belongs to the
    // stream and is overwritten by the next Read, Seek or Rewind.
    virtual const PixelValue* Read() = 0;
    // True when the current position has no pixel bytes.
    virtual bool IsAtEnd() const = 0;
    virtual PixelPosition GetPosition() const = 0;
    // Any position is accepted; one outside the plane puts the stream at its end.
    virtual void Seek(const PixelPosition& position) = 0;
    virtual void Rewind() = 0;
    virtual const IPixelFormatInternal* GetFormat() const = 0;
    virtual ~IInputPixelStream() = default;
};

// Writing cursor over one plane: each Write stores a value at the position it
// carries, whatever format the value came from.
class IOutputPixelStream {
public:
    virtual Dimensions GetDimensions() const = 0;
    // False, storing nothing, when the position or the pixel's bytes lie outside the plane.
    virtual bool Write(const PixelValue& value) = 0;
    virtual const IPixelFormatInternal* GetFormat() const = 0;
    virtual ~IOutputPixelStream() = default;
};

using InputPixelStreamPtr = std::unique_ptr<IInputPixelStream>;
using OutputPixelStreamPtr = std::unique_ptr<IOutputPixelStream>;

}  // namespace Tolk
