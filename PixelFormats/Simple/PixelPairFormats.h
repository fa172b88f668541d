#pragma once

#include <cstdint>
#include <memory>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

// The packed 4:2:2 formats "R8G8_B8G8_UNORM" (DXGI 68) and "G8R8_G8B8_UNORM"
// (DXGI 69): simple formats over one pixel of a pair, whose streams read and
// write the pixel together with its partner, by the parity of x. A pixel's
// pair is whole when its partner is in the row and both elements lie in the
// bytes; a pixel of a cut pair reads its missing shared byte as 0 and is not
// written.
namespace Tolk {

template <class P>
class PixelPairInputStream final : public SimplePixelFormatBase<P>::InputPixelStream {
public:
    using SimplePixelFormatBase<P>::InputPixelStream::InputPixelStream;

    const PixelValue* Read() override {
        return this->ReadWith([this](PixelValue& value, const std::uint8_t* bytes) { Unpack(value, bytes); });
    }

    // The pixel at the stream's position, whose x gives its parity.
    void Unpack(PixelValue& value, const std::uint8_t* bytes) const override {
        const bool odd = (this->m_position.x & 1) != 0;
        const std::uint8_t* partner = odd ? bytes - 2 : nullptr;
        const bool partnerInRow = static_cast<std::uint64_t>(this->m_position.x) + 1 < this->m_size.width;
        if (!odd && partnerInRow && FitsWithin(this->m_offset + 2, 2, this->m_data.size())) partner = bytes + 2;
        P::Layout::UnpackPair(value, bytes, partner, odd);
    }
};

template <class P>
class PixelPairOutputStream final : public SimplePixelFormatBase<P>::OutputPixelStream {
public:
    using SimplePixelFormatBase<P>::OutputPixelStream::OutputPixelStream;

    // False, storing nothing, also for a pixel whose pair is cut.
    bool Write(const PixelValue& value) override {
        std::uint8_t* const bytes = this->TargetOf(value);
        if (bytes == nullptr) return false;
        if ((value.x & 1) == 0) {
            const bool partnerInRow = static_cast<std::uint64_t>(value.x) + 1 < this->m_size.width;
            if (!partnerInRow || this->m_data.end() - bytes < 4) return false;
        }
        Pack(bytes, value);
        return true;
    }

    void Pack(std::uint8_t* bytes, const PixelValue& value) const override {
        const bool odd = (value.x & 1) != 0;
        P::Layout::PackPair(bytes, odd ? bytes - 2 : bytes + 2, value, odd);
    }
};

template <FormatCode Code, class P>
class PixelPairFormat final : public PixelFormatCommon<Code, FormatFlags::None, SimplePixelFormatBase<P>> {
public:
    using PixelFormatCommon<Code, FormatFlags::None, SimplePixelFormatBase<P>>::PixelFormatCommon;

    InputPixelStreamPtr CreatePlaneInputStream(const PlaneDesc& plane) const override {
        return std::make_unique<PixelPairInputStream<P>>(this, plane);
    }
    OutputPixelStreamPtr CreatePlaneOutputStream(const PlaneDesc& plane) const override {
        return std::make_unique<PixelPairOutputStream<P>>(this, plane);
    }
};

using R8G8B8G8InputPixelStream = PixelPairInputStream<R8G8B8G8UintPixel>;
using G8R8G8B8InputPixelStream = PixelPairInputStream<G8R8G8B8UintPixel>;
using R8G8B8G8OutputPixelStream = PixelPairOutputStream<R8G8B8G8UintPixel>;
using G8R8G8B8OutputPixelStream = PixelPairOutputStream<G8R8G8B8UintPixel>;

// Built and registered once by the DXGI catalogue, as "R8G8_B8G8_UNORM" and "G8R8_G8B8_UNORM".
using R8G8B8G8Format = PixelPairFormat<MakeFormatCode(FormatApi::DXGI, 68), R8G8B8G8UintPixel>;
using G8R8G8B8Format = PixelPairFormat<MakeFormatCode(FormatApi::DXGI, 69), G8R8G8B8UintPixel>;

}  // namespace Tolk
