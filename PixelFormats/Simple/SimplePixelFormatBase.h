#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/FillBytes.h"
#include "PixelFormats/Core/InputPixelStreamBase.h"
#include "PixelFormats/Core/OutputPixelStreamBase.h"
#include "PixelFormats/Core/SinglePlanePixelFormat.h"

namespace Tolk {

// The layout-dependent operations of an uncompressed one-plane format over
// pixel struct P, all derived from P's size and P::Layout.
template <class P>
class SimplePixelFormatBase : public SinglePlanePixelFormat {
public:
    using Layout = typename P::Layout;
    static constexpr std::uint64_t kBytesPerPixel = sizeof(P);
    static_assert(sizeof(P) == Layout::kBytes, "a pixel struct is its bytes, packed without gaps");

    // Layouts whose pixels read or store differently (the pixel pairs) derive
    // from these streams and replace Unpack or Pack.
    class InputPixelStream : public InputPixelStreamBase<P> {
    public:
        using InputPixelStreamBase<P>::InputPixelStreamBase;

        const PixelValue* Read() override {
            return ReadWith([this](PixelValue& value, const std::uint8_t* bytes) { Unpack(value, bytes); });
        }

        // Converts the P at `bytes` into the entries of P's channels.
        virtual void Unpack(PixelValue& value, const std::uint8_t* bytes) const { Layout::Unpack(value, bytes); }

    protected:
        template <class UnpackPixel>
        const PixelValue* ReadWith(UnpackPixel unpack) {
            if (!this->IsAtEnd()) [[likely]]
                unpack(this->m_value, this->CurrentBytes());
            else
                this->ClearValues();
            return this->StampAndAdvance();
        }
    };

    // The stream of a plain layout: the layout's own Unpack, called directly.
    class LayoutInputPixelStream final : public InputPixelStream {
    public:
        using InputPixelStream::InputPixelStream;

        const PixelValue* Read() override { return this->ReadWith([](PixelValue& value, const std::uint8_t* bytes) { Layout::Unpack(value, bytes); }); }
    };

    class OutputPixelStream : public OutputPixelStreamBase<P> {
    public:
        using OutputPixelStreamBase<P>::OutputPixelStreamBase;

        bool Write(const PixelValue& value) override {
            return WriteWith(value, [this](std::uint8_t* bytes, const PixelValue& v) { Pack(bytes, v); });
        }

        // Stores the entries of P's channels as one P at `bytes`.
        virtual void Pack(std::uint8_t* bytes, const PixelValue& value) const { Layout::Pack(bytes, value); }

    protected:
        template <class PackPixel>
        bool WriteWith(const PixelValue& value, PackPixel pack) {
            std::uint8_t* const target = this->TargetOf(value);
            if (target == nullptr) return false;
            pack(target, value);
            return true;
        }
    };

    // The stream of a plain layout: the layout's own Pack, called directly.
    class LayoutOutputPixelStream final : public OutputPixelStream {
    public:
        using OutputPixelStream::OutputPixelStream;

        bool Write(const PixelValue& value) override { return this->WriteWith(value, [](std::uint8_t* bytes, const PixelValue& v) { Layout::Pack(bytes, v); }); }
    };

    bool IsWritable() const override { return true; }
    std::uint64_t GetChannelMask() const override { return Layout::kChannelMask; }
    std::uint64_t GetFloatChannelMask() const override { return Layout::kFloatChannelMask; }
    const std::uint64_t* GetChannels() const override { return Layout::kChannels.data(); }
    const double* GetMinValues() const override { return Layout::kMinValues.data(); }
    const double* GetMaxValues() const override { return Layout::kMaxValues.data(); }

    std::uint64_t GetPlaneSize(std::uint64_t plane, const Dimensions& size) const override {
        if (plane != 0) return 0;
        return SaturatingMultiply(SaturatingMultiply(size.width, size.height), kBytesPerPixel);
    }

    const std::type_info& GetPixelType() const override { return typeid(P); }

    InputPixelStreamPtr CreatePlaneInputStream(const PlaneDesc& plane) const override {
        return std::make_unique<LayoutInputPixelStream>(this, plane);
    }

    OutputPixelStreamPtr CreatePlaneOutputStream(const PlaneDesc& plane) const override {
        return std::make_unique<LayoutOutputPixelStream>(this, plane);
    }

    // Scans every whole pixel inside the bytes, row by row, stopping at the
    // first row whose first pixel does not fit.
    void ComputePlaneStats(ChannelStats& stats, const PlaneDesc& plane) const override {
        const std::uint8_t* const bytes = plane.data.begin();
        const std::uint64_t size = plane.data.size();
        if (bytes == nullptr || plane.size.width == 0 || plane.size.height == 0 || size < kBytesPerPixel) return;
        const std::uint64_t rowLength = SaturatingMultiply(plane.size.width, kBytesPerPixel);
        const std::uint64_t pitch = plane.rowPitch != 0 ? plane.rowPitch : rowLength;
        typename Layout::Extremes extremes(bytes);
        for (std::uint64_t y = 0; y < plane.size.height; ++y) {
            std::uint64_t rowStart = 0;
            if (!CheckedMultiply(y, pitch, rowStart) || !FitsWithin(rowStart, kBytesPerPixel, size)) break;
            const std::uint64_t rowBytes = std::min(size - rowStart, rowLength);
            extremes.Visit(bytes + rowStart, rowBytes / kBytesPerPixel, 0);
        }
        extremes.StoreInto(stats);
    }

    // Mode 1: the 2 x 2 tiling of (all channels), (red, alpha), (green, alpha),
    // (blue, alpha); a set channel takes its maximum (1.0 when it is a float),
    // any other its minimum (0.0). Pixels whose bytes do not fit are skipped.
    void FillPlane(const PlaneDesc& plane, std::uint64_t mode) const override {
        if (mode != FillMode::TestPattern) {
            constexpr std::uint8_t kZero = 0;
            FillBytes(plane.data, plane.data.End(), &kZero);
            return;
        }
        if (Layout::kChannelMask == 0 || plane.size.width == 0) return;
        const std::array<PixelValue, 4> tiles = TestPatternTiles();
        const std::uint64_t size = plane.data.size();
        const std::uint64_t pitch =
            plane.rowPitch != 0 ? plane.rowPitch : SaturatingMultiply(plane.size.width, kBytesPerPixel);
        for (std::uint64_t y = 0; y < plane.size.height; ++y) {
            std::uint64_t rowStart = 0;
            if (!CheckedMultiply(y, pitch, rowStart) || !FitsWithin(rowStart, kBytesPerPixel, size)) break;
            // Rows start ever later, so once one has no room no later row has.
            const std::uint64_t room = (size - rowStart) / kBytesPerPixel;
            const std::uint64_t count = std::min(room, plane.size.width);
            std::uint8_t* const row = plane.data.begin() + rowStart;
            for (std::uint64_t x = 0; x < count; ++x)
                Layout::Pack(row + x * kBytesPerPixel, tiles[(x & 1) + 2 * (y & 1)]);
        }
    }

protected:
    constexpr SimplePixelFormatBase() = default;
    ~SimplePixelFormatBase() = default;

private:
    static std::array<PixelValue, 4> TestPatternTiles() {
        constexpr std::array<std::uint64_t, 4> kTileMasks = {~std::uint64_t{0}, 0x12, 0x14, 0x18};
        std::array<PixelValue, 4> tiles{};
        for (std::size_t t = 0; t < tiles.size(); ++t) {
            for (const std::uint64_t* c = Layout::kChannels.data(); *c != 0; ++c) {
                const bool set = (kTileMasks[t] >> *c) & 1;
                const bool isFloat = (Layout::kFloatChannelMask >> *c) & 1;
                tiles[t].values[*c] = isFloat ? (set ? 1.0 : 0.0) : (set ? Layout::kMaxValues[*c] : Layout::kMinValues[*c]);
            }
        }
        return tiles;
    }
};

}  // namespace Tolk
