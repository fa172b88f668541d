#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <typeinfo>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/Image.h"
#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Simple/FieldLayout.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

namespace Tolk {

// The format of one plane of a multi-plane image: every per-plane operation
// (channel tables, plane size, plane streams, statistics, fill) is Base's, but
// it stands for no image of its own, so its whole-image and identity answers
// are neutral. It is never registered. The divisors belong to the type the
// host sees through GetPixelType; every plane covers the whole image.
template <int WidthDivisor, int HeightDivisor, class Base>
class PlanePixelFormat final : public Base {
    static_assert(WidthDivisor == 1 && HeightDivisor == 1, "planes are at the image's resolution");

public:
    constexpr PlanePixelFormat() = default;

    FormatCode GetCode() const override { return 0; }
    const char* GetName() const override { return ""; }
    bool IsWritable() const override { return false; }
    bool IsSRGB() const override { return false; }
    bool IsInteger() const override { return false; }
    bool IsTypeless() const override { return false; }
    std::uint64_t GetPlaneCount() const override { return 0; }
    Dimensions GetPlaneDimensions(std::uint64_t, const Dimensions&) const override { return {}; }
    InputPixelStreamPtr CreateInputStream(const Image&) const override { return nullptr; }
    ChannelStats ComputeStats(const Image&) const override { return {}; }
    OutputPixelStreamPtr CreateOutputStream(const Image&) const override { return nullptr; }
    void Fill(const Image&, std::uint64_t) const override {}
};

// A read-only format whose image has one plane per plane format, each plane of
// the image's size; plane p of an image belongs to the p-th plane format. The
// planes hold distinct channels, which the input stream merges into one value
// per pixel. There are no per-plane operations of its own: they answer nothing.
template <class... Planes>
class MultiplePlanePixelFormat : public IPixelFormatInternal {
    static constexpr std::size_t kPlanes = sizeof...(Planes);
    static_assert(kPlanes >= 1 && kPlanes <= Image::kMaxPlanes);
    static constexpr std::uint64_t kChannelMask = (Planes::Layout::kChannelMask | ...);
    static_assert(std::popcount(kChannelMask) == (std::popcount(Planes::Layout::kChannelMask) + ...),
                  "every channel lives in one plane");

    using ChannelList = std::array<std::uint64_t, kChannelCount>;
    using ChannelTable = std::array<double, kChannelCount>;

    static constexpr std::array<ChannelList, kPlanes> kPlaneChannels = {Planes::Layout::kChannels...};
    static constexpr ChannelList kChannels = ChannelListOf(kChannelMask);

    // The planes' tables, each at its own plane's channels, 0 elsewhere.
    static constexpr ChannelTable Merged(const std::array<const ChannelTable*, kPlanes>& tables) {
        ChannelTable merged{};
        for (std::size_t p = 0; p < kPlanes; ++p)
            for (const std::uint64_t id : kPlaneChannels[p])
                if (id != 0) merged[id] = (*tables[p])[id];
        return merged;
    }

    static constexpr ChannelTable kMinValues = Merged({&Planes::Layout::kMinValues...});
    static constexpr ChannelTable kMaxValues = Merged({&Planes::Layout::kMaxValues...});

public:
    using PlaneFormats = std::tuple<Planes...>;

    // Reads the planes of one image side by side: each Read takes one pixel
    // from every plane stream and returns the channels of all planes with the
    // position of plane 0's pixel. Plane 0 alone decides the end; a shorter
    // later plane reads zeros after its end, a longer one is cut.
    class MultiPlaneInputPixelStream final : public IInputPixelStream {
    public:
        MultiPlaneInputPixelStream(const MultiplePlanePixelFormat& format, const Image& image) : m_image(image) {
            m_value.format = &format;
            for (std::size_t p = 0; p < kPlanes; ++p)
                m_planeStreams[p] = format.PlaneFormat(p).CreatePlaneInputStream(image.GetPlane(p));
        }

        Dimensions GetDimensions() const override { return m_image.GetPlane(0).size; }

        const PixelValue* Read() override {
            for (std::size_t p = 0; p < kPlanes; ++p) {
                const PixelValue& read = *m_planeStreams[p]->Read();
                for (const std::uint64_t* c = kPlaneChannels[p].data(); *c != 0; ++c)
                    m_value.values[*c] = read.values[*c];
                if (p == 0) {
                    m_value.x = read.x;
                    m_value.y = read.y;
                }
            }
            return &m_value;
        }

        bool IsAtEnd() const override { return m_planeStreams[0]->IsAtEnd(); }
        PixelPosition GetPosition() const override { return m_planeStreams[0]->GetPosition(); }

        void Seek(const PixelPosition& position) override {
            for (std::size_t p = 0; p < kPlanes; ++p) m_planeStreams[p]->Seek(position);
        }

        void Rewind() override {
            for (std::size_t p = 0; p < kPlanes; ++p) m_planeStreams[p]->Rewind();
        }

        // The format the image names, which need not be the one reading it.
        const IPixelFormatInternal* GetFormat() const override { return m_image.GetFormat(); }

    private:
        // Holds the image's bytes until the plane streams are gone.
        Image m_image;
        std::array<InputPixelStreamPtr, kPlanes> m_planeStreams;
        PixelValue m_value;
    };

    const PlaneFormats& GetPlaneFormats() const { return m_planeFormats; }

    bool IsWritable() const override {
        return std::apply([](const auto&... plane) { return (plane.IsWritable() && ...); }, m_planeFormats);
    }
    std::uint64_t GetPlaneCount() const override { return kPlanes; }
    std::uint64_t GetChannelMask() const override { return kChannelMask; }
    std::uint64_t GetFloatChannelMask() const override { return (Planes::Layout::kFloatChannelMask | ...); }
    const std::uint64_t* GetChannels() const override { return kChannels.data(); }
    const double* GetMinValues() const override { return kMinValues.data(); }
    const double* GetMaxValues() const override { return kMaxValues.data(); }

    std::uint64_t GetPlaneSize(std::uint64_t plane, const Dimensions& size) const override {
        return plane < kPlanes ? PlaneFormat(plane).GetPlaneSize(0, size) : 0;
    }
    Dimensions GetPlaneDimensions(std::uint64_t plane, const Dimensions& size) const override {
        return plane < kPlanes ? size : Dimensions{};
    }

    InputPixelStreamPtr CreateInputStream(const Image& image) const override {
        return std::make_unique<MultiPlaneInputPixelStream>(*this, image);
    }

    ChannelStats ComputeStats(const Image& image) const override {
        ChannelStats stats;
        for (std::size_t p = 0; p < kPlanes; ++p) PlaneFormat(p).ComputePlaneStats(stats, image.GetPlane(p));
        return stats;
    }

    OutputPixelStreamPtr CreateOutputStream(const Image& image) const override {
        return CreatePlaneOutputStream(image.GetPlane(0));
    }

    void Fill(const Image& image, std::uint64_t mode) const override {
        for (std::size_t p = 0; p < kPlanes; ++p) PlaneFormat(p).FillPlane(image.GetPlane(p), mode);
    }

    const std::type_info& GetPixelType() const override { return typeid(PlaneFormats); }

    InputPixelStreamPtr CreatePlaneInputStream(const PlaneDesc&) const override { return nullptr; }
    void ComputePlaneStats(ChannelStats&, const PlaneDesc&) const override {}
    OutputPixelStreamPtr CreatePlaneOutputStream(const PlaneDesc&) const override { return nullptr; }
    void FillPlane(const PlaneDesc&, std::uint64_t) const override {}

protected:
    constexpr MultiplePlanePixelFormat() = default;
    ~MultiplePlanePixelFormat() = default;

private:
    const PixelFormat& PlaneFormat(std::size_t plane) const {
        const std::array<const PixelFormat*, kPlanes> planes =
            std::apply([](const auto&... format) { return std::array<const PixelFormat*, kPlanes>{&format...}; },
                       m_planeFormats);
        return *planes[plane];
    }

    PlaneFormats m_planeFormats;
};

using D32FloatPlaneFormat = PlanePixelFormat<1, 1, SimplePixelFormatBase<D32FloatPixel>>;
using S8UintPlaneFormat = PlanePixelFormat<1, 1, SimplePixelFormatBase<S8UintPixel>>;
using D32FloatS8UintPlanes = MultiplePlanePixelFormat<D32FloatPlaneFormat, S8UintPlaneFormat>;

// Vulkan "D32_SFLOAT_S8_UINT": 32-bit float depth in plane 0, 8-bit stencil in plane 1.
using D32FloatS8UintFormat =
    PixelFormatCommon<MakeFormatCode(FormatApi::Vulkan, 130), FormatFlags::Integer, D32FloatS8UintPlanes>;

extern template class MultiplePlanePixelFormat<D32FloatPlaneFormat, S8UintPlaneFormat>;

}  // namespace Tolk
