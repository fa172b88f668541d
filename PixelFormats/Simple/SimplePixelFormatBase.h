#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/FillBytes.h"
#include "PixelFormats/Core/InputPixelStreamBase.h"
#include "PixelFormats/Core/OutputPixelStreamBase.h"
#include "PixelFormats/Core/ProcessorFeatures.h"
#include "PixelFormats/Core/SinglePlanePixelFormat.h"
#include "PixelFormats/Simple/PixelLanes.h"
#include "PixelFormats/Simple/PlaneWalk.h"
#include "PixelFormats/Simple/TestPattern.h"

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
        using Base = InputPixelStreamBase<P>;

    public:
        InputPixelStream(const IPixelFormatInternal* format, const PlaneDesc& plane) : Base(format, plane) { StartRun(); }

        const PixelValue* Read() override {
            return ReadWith([this](PixelValue& value, const std::uint8_t* bytes) { Unpack(value, bytes); });
        }

        void Seek(const PixelPosition& position) override {
            Base::Seek(position);
            StartRun();
        }

        void Rewind() override {
            Base::Rewind();
            StartRun();
        }

        // Converts the P at `bytes` into the entries of P's channels.
        virtual void Unpack(PixelValue& value, const std::uint8_t* bytes) const { Layout::Unpack(value, bytes); }

    protected:
        template <class UnpackPixel>
        const PixelValue* ReadWith(UnpackPixel unpack) {
            if (this->m_offset < m_runEnd) [[likely]] {
                unpack(this->m_value, this->CurrentBytes());
                return StepInRun();
            }
            return ReadAtRunEnd(unpack);
        }

        // Apart, so that the step inside a run saves and restores no registers.
        template <class UnpackPixel>
        [[gnu::noinline]] const PixelValue* ReadAtRunEnd(UnpackPixel unpack) {
            if (!this->IsAtEnd())
                unpack(this->m_value, this->CurrentBytes());
            else
                this->ClearValues();
            const PixelValue* const value = this->StampAndAdvance();
            StartRun();
            return value;
        }

        // Inside the run neither the end of the bytes nor the end of the row
        // is near, so the step needs no checks, and the value holds the
        // run's row already.
        const PixelValue* StepInRun() {
            const std::int64_t x = this->m_position.x;
            this->m_value.x = x;
            this->m_offset += kBytesPerPixel;
            this->m_position.x = x + 1;
            return &this->m_value;
        }

        std::uint64_t m_runEnd = 0;  // offsets below this one are in the run

    private:
        // The run from the current pixel: it holds the pixels that lie wholly
        // in the bytes and are followed by another in their row (the last
        // one of a row takes the full step, to the next row). Offsets and x
        // grow together inside it, so one compare of the offset decides. A
        // run starts once the value holds its row: the first read of a row
        // (or after a Seek to another one) stamps it on the checked path.
        void StartRun() {
            m_runEnd = 0;
            if (this->IsAtEnd() || !this->IsInside(this->m_position) || this->m_value.y != this->m_position.y) return;
            const auto following = static_cast<std::uint64_t>(this->SignedWidth() - 1 - this->m_position.x);
            m_runEnd = std::min(this->m_elementLimit,
                                SaturatingAdd(this->m_offset, SaturatingMultiply(following, kBytesPerPixel)));
        }
    };

    // The stream of a plain layout: the layout's own Unpack, called directly.
    class LayoutInputPixelStream final : public InputPixelStream {
    public:
        using InputPixelStream::InputPixelStream;

        const PixelValue* Read() override { return this->ReadWith([](PixelValue& value, const std::uint8_t* bytes) { Layout::Unpack(value, bytes); }); }
    };

    // The stream of a layout of halves on a processor with F16C.
    class F16CLayoutInputPixelStream final : public InputPixelStream {
    public:
        using InputPixelStream::InputPixelStream;

        [[gnu::target("f16c")]] const PixelValue* Read() override {
            if (this->m_offset < this->m_runEnd) [[likely]] {
                Layout::UnpackWithF16C(this->m_value, this->CurrentBytes());
                return this->StepInRun();
            }
            return this->ReadAtRunEnd([](PixelValue& value, const std::uint8_t* bytes) { Layout::Unpack(value, bytes); });
        }
    };

    // The stream of a layout that unpacks in 256-bit vectors, on a processor
    // with AVX2 and F16C.
    class WideLayoutInputPixelStream final : public InputPixelStream {
    public:
        using InputPixelStream::InputPixelStream;

        [[gnu::target("avx2,f16c")]] const PixelValue* Read() override {
            if (this->m_offset < this->m_runEnd) [[likely]] {
                Layout::UnpackWide(this->m_value, this->CurrentBytes());
                return this->StepInRun();
            }
            return this->ReadAtRunEnd([](PixelValue& value, const std::uint8_t* bytes) { Layout::Unpack(value, bytes); });
        }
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
        // TargetOf's two ways apart, so that the write inside the row tests no pointer.
        template <class PackPixel>
        bool WriteWith(const PixelValue& value, PackPixel pack) {
            if (this->IsInRow(value)) [[likely]] {
                pack(this->RowTarget(value), value);
                return true;
            }
            std::uint8_t* const target = this->TargetInOtherRow(value);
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

    // The stream of a layout of halves on a processor with F16C.
    class F16CLayoutOutputPixelStream final : public OutputPixelStream {
    public:
        using OutputPixelStream::OutputPixelStream;

        [[gnu::target("f16c")]] bool Write(const PixelValue& value) override {
            if (this->IsInRow(value)) [[likely]] {
                Layout::PackWithF16C(this->RowTarget(value), value);
                return true;
            }
            std::uint8_t* const target = this->TargetInOtherRow(value);
            if (target == nullptr) return false;
            Layout::PackWithF16C(target, value);
            return true;
        }
    };

    // The stream of a layout with a quicker Pack for processors with AVX2 and FMA.
    class Avx2LayoutOutputPixelStream final : public OutputPixelStream {
    public:
        using OutputPixelStream::OutputPixelStream;

        [[gnu::target("avx2,fma")]] bool Write(const PixelValue& value) override {
            if (!this->IsInRow(value)) [[unlikely]]
                return WriteInOtherRow(value);
            Layout::PackWithAvx2(this->RowTarget(value), value);
            return true;
        }

    private:
        // Apart, through the portable Pack (the same bits), so that the write
        // inside the row sets up no stack frame.
        [[gnu::noinline]] bool WriteInOtherRow(const PixelValue& value) {
            std::uint8_t* const target = this->TargetInOtherRow(value);
            if (target == nullptr) return false;
            Layout::Pack(target, value);
            return true;
        }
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
        if constexpr (requires { requires Layout::kUnpacksWide; }) {
            if (HasAvx2AndF16C()) return std::make_unique<WideLayoutInputPixelStream>(this, plane);
        }
        if constexpr (requires { requires Layout::kUnpacksWithF16C; }) {
            if (HasF16C()) return std::make_unique<F16CLayoutInputPixelStream>(this, plane);
        }
        return std::make_unique<LayoutInputPixelStream>(this, plane);
    }

    OutputPixelStreamPtr CreatePlaneOutputStream(const PlaneDesc& plane) const override {
        if constexpr (requires { requires Layout::kUnpacksWithF16C; }) {
            if (HasF16C()) return std::make_unique<F16CLayoutOutputPixelStream>(this, plane);
        }
        if constexpr (requires { requires Layout::kPacksWithAvx2; }) {
            if (HasAvx2AndFma()) return std::make_unique<Avx2LayoutOutputPixelStream>(this, plane);
        }
        return std::make_unique<LayoutOutputPixelStream>(this, plane);
    }

    // Leaves `stats` as it is for a plane without one whole pixel; else seeds
    // every channel with pixel 0, scans the plane's rows and writes the
    // channels' extremes once, at the end.
    void ComputePlaneStats(ChannelStats& stats, const PlaneDesc& plane) const override {
        if constexpr (Layout::kChannelMask != 0) {
            const std::uint8_t* const bytes = plane.data.begin();
            const std::uint64_t size = plane.data.size();
            if (bytes == nullptr || plane.size.width == 0 || plane.size.height == 0 || size < kBytesPerPixel) return;
            typename Layout::Extremes extremes(bytes);
            const PlaneWalk<kBytesPerPixel, Layout::kPeriodBytes> walk(size, plane.size.width, plane.size.height,
                                                                         PitchOf(plane));
            walk.ForEachScannedRun([&](std::uint64_t start, std::uint64_t first, std::uint64_t count) {
                extremes.Visit(bytes + start + first * kBytesPerPixel, count, first);
            });
            extremes.StoreInto(stats);
        }
    }

    // Mode 1 stores the test pattern into every pixel wholly inside the
    // bytes; any other mode zeroes the whole range.
    void FillPlane(const PlaneDesc& plane, std::uint64_t mode) const override {
        if (mode != FillMode::TestPattern) {
            constexpr std::uint8_t kZero = 0;
            FillBytes(plane.data, plane.data.End(), &kZero);
            return;
        }
        if constexpr (Layout::kChannelMask != 0) FillTestPattern(plane);
    }

protected:
    constexpr SimplePixelFormatBase() = default;
    ~SimplePixelFormatBase() = default;

private:
    using Tiles = TestPatternTiles<Layout>;

    static bool HasF16C() noexcept {
        static const bool hasF16C = ProcessorHasF16C();
        return hasF16C;
    }

    static bool HasAvx2AndF16C() noexcept {
        static const bool hasAvx2AndF16C = ProcessorHasAvx2AndF16C();
        return hasAvx2AndF16C;
    }

    static bool HasAvx2AndFma() noexcept {
        static const bool hasAvx2AndFma = ProcessorHasAvx2AndFma();
        return hasAvx2AndFma;
    }

    static std::uint64_t PitchOf(const PlaneDesc& plane) noexcept {
        return plane.rowPitch != 0 ? plane.rowPitch : SaturatingMultiply(plane.size.width, kBytesPerPixel);
    }

    static void FillTestPattern(const PlaneDesc& plane) {
        std::uint8_t* const bytes = plane.data.begin();
        if (bytes == nullptr) return;
        const auto tiles = Tiles::Make();
        const PlaneWalk<Tiles::kBytes, Tiles::kPeriod> walk(plane.data.size(), Tiles::ElementsInRow(plane.size.width),
                                                            plane.size.height, PitchOf(plane));
        walk.ForEachFilledRun([&](std::uint64_t start, std::uint64_t first, std::uint64_t count, std::uint64_t y) {
            WriteTiles(bytes + start + first * Tiles::kBytes, count, first, tiles[2 * (y & 1)], tiles[2 * (y & 1) + 1]);
        });
    }

    // Elements x, x + 1, ... of one row: even and odd columns alternate.
    static void WriteTiles(std::uint8_t* element, std::uint64_t count, std::uint64_t x,
                           const std::array<std::uint8_t, Tiles::kBytes>& even,
                           const std::array<std::uint8_t, Tiles::kBytes>& odd) noexcept {
        for (; count != 0; --count, ++x, element += Tiles::kBytes) {
            const std::uint8_t* const tile = (x & 1) != 0 ? odd.data() : even.data();
            if constexpr (Tiles::kWritesWhole) {
                std::memcpy(element, tile, Tiles::kBytes);
            } else {
                for (std::size_t i = 0; i < Tiles::kBytes; ++i)
                    element[i] = static_cast<std::uint8_t>((element[i] & ~Tiles::kWritten[i]) | tile[i]);
            }
        }
    }
};

}  // namespace Tolk
