// The pure parts of the texture, buffer and pixel-history requests: how
// response bytes are handed out, how many bytes an image needs, which target
// views count as one, and the erg-region lookup.

#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackBuffers.h"
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackPixelHistory.h"
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackTextures.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ResourceExchange.h"
#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"

#include "brevane/DXFrameFile.h"
#include "brevane/ObjectModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ostrum::qel;
using ::testing::ElementsAre;

// One row of the hand-out table. The two vectors run in parallel, since the test looks up shared
// by the position of the piece, so a new row needs as many flags as pieces.
struct HandOutCase {
    const char* name;
    std::size_t byteCount;
    std::vector<BytePiece> pieces;
    // Per piece: whether it shows the given bytes themselves.
    std::vector<bool> shared;
};

class HandOut : public ::testing::TestWithParam<HandOutCase> {};

// Each byte holds its own index, so a view's content shows which offset it came from, whether it
// is a copy or the given memory. Ownership is checked apart from content, by comparing addresses.
TEST_P(HandOut, ViewsShareTheVectorOnlyWhenThatIsSound) {
    std::vector<std::uint8_t> bytes(GetParam().byteCount);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    // Taken before the call because HandOutBytes may take the vector's storage over. A moved
    // vector keeps its allocation, so this address still identifies the given bytes after the
    // vector itself is empty.
    const std::uint8_t* const given = bytes.data();
    const std::vector<SharedByteRange> views = HandOutBytes(bytes, GetParam().pieces);
    ASSERT_EQ(views.size(), GetParam().pieces.size());
    bool anyShared = false;
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(i);
        const BytePiece& piece = GetParam().pieces[i];
        ASSERT_EQ(views[i].size(), piece.count);
        // Compared in both directions: a view marked as not shared must start somewhere else, so a
        // copy that is expected but not made fails as well.
        EXPECT_EQ(views[i].begin() == given + piece.offset, GetParam().shared[i]);
        for (std::size_t b = 0; b < piece.count; ++b)
            ASSERT_EQ(views[i].begin()[b], static_cast<std::uint8_t>(piece.offset + b));
        // An empty view has no owner, so holding one does not keep the whole response alive.
        if (piece.count == 0) {
            EXPECT_EQ(views[i].owner(), nullptr);
        }
        // One sharing view is enough to cost the caller the vector. When every piece is copied, or
        // there are none, the bytes must still be there afterwards.
        anyShared = anyShared || GetParam().shared[i];
    }
    // Bytes that a view took over are no longer the caller's.
    EXPECT_EQ(bytes.empty(), anyShared);
}

// With 64 bytes, a piece of 32 is shared and one of 31 is copied, so half is the limit. A piece
// that overlaps an earlier shared one gets its own copy: {0, 40} is shared, {32, 32} meets it in
// bytes 32 to 39 and is not. The three overlapping pieces ask for 60 bytes in total but cover only
// bytes 0 to 29, less than half, so all three are copied. The disjoint halves are listed back to
// front, which shows that pieces need not come in offset order.
INSTANTIATE_TEST_SUITE_P(
    Pieces, HandOut,
    ::testing::Values(HandOutCase{"Whole", 64, {{0, 64}}, {true}},
                      HandOutCase{"DisjointHalves", 64, {{32, 32}, {0, 32}}, {true, true}},
                      HandOutCase{"SecondOverlapsTheFirst", 64, {{0, 40}, {32, 32}}, {true, false}},
                      HandOutCase{"SameTwice", 64, {{0, 64}, {0, 64}}, {true, false}},
                      HandOutCase{"HalfIsEnough", 64, {{16, 32}}, {true}},
                      HandOutCase{"LessThanHalfIsCopied", 64, {{16, 31}}, {false}},
                      HandOutCase{"OverlapsDoNotCountTowardsHalf", 64, {{0, 20}, {0, 20}, {10, 20}},
                                  {false, false, false}},
                      HandOutCase{"EmptyPiece", 64, {{0, 0}, {0, 64}}, {false, true}},
                      HandOutCase{"NoPieces", 64, {}, {}}),
    [](const ::testing::TestParamInfo<HandOutCase>& info) { return std::string(info.param.name); });

// A rowPitch of 0 stands for rows packed without a gap. An empty bytes means that no count can be
// given, which is a different answer from a count of 0 for an image without width or height.
struct ByteCountCase {
    const char* name;
    std::uint32_t dxgiFormat;
    Tolk::Dimensions size;
    std::uint64_t rowPitch;
    std::optional<std::uint64_t> bytes;
};

class ImageBytes : public ::testing::TestWithParam<ByteCountCase> {};

// BC1: 8 bytes per block of 4 x 4; an unregistered number reads as one byte a texel.
TEST_P(ImageBytes, EveryRowButTheLastAtThePitch) {
    // The result is dereferenced unchecked, so the lookup has to yield a format for unregistered
    // numbers too, as the row with 999 needs.
    const Tolk::PixelFormat& format = *Tolk::GetPixelFormatByDXGIFormat(GetParam().dxgiFormat);
    EXPECT_EQ(ImageByteCount(format, GetParam().size, GetParam().rowPitch), GetParam().bytes);
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// An 8 x 8 image has two rows of two blocks, 16 bytes a row. At pitch 256 that makes 256 + 16 =
// 272, because the last row counts without its padding. A 5 x 5 image rounds up to the same two by
// two blocks, hence 32. The unregistered format gives 4 + 3 = 7 for two rows of three texels.
// PlaneTooLarge needs 2^38 * 2^29 * 8 = 2^70 bytes. PitchOverflows has three block rows: two
// pitches come to 2^64 - 2, and the last 16 bytes no longer fit.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageBytes,
    ::testing::Values(ByteCountCase{"PackedRows", 71, {8, 8}, 0, 32}, ByteCountCase{"PitchOfARow", 71, {8, 8}, 16, 32},
                      ByteCountCase{"WiderPitch", 71, {8, 8}, 256, 272},
                      ByteCountCase{"PartialBlocks", 71, {5, 5}, 16, 32},
                      ByteCountCase{"PitchShorterThanARow", 71, {8, 8}, 15, std::nullopt},
                      ByteCountCase{"NoWidth", 71, {0, 8}, 16, 0}, ByteCountCase{"NoHeight", 71, {8, 0}, 16, 0},
                      ByteCountCase{"PlaneTooLarge", 71, {std::uint64_t{1} << 40, std::uint64_t{1} << 31}, 0,
                                    std::nullopt},
                      ByteCountCase{"PitchOverflows", 71, {8, 12}, kMax / 2, std::nullopt},
                      ByteCountCase{"UnregisteredFormat", 999, {3, 2}, 4, 7}),
    [](const ::testing::TestParamInfo<ByteCountCase>& info) { return std::string(info.param.name); });

// A render-target view descriptor of the test's own.
class View final : public ostrum::D3DDescriptor {
public:
    explicit View(std::optional<D3D12_RENDER_TARGET_VIEW_DESC> desc) : m_desc(desc) {}
    ostrum::DescriptorKind GetDescriptorKind() const override { return ostrum::DescriptorKind::RenderTarget; }
    std::uint64_t CPUHandleAddress() const override { return 0; }
    // The same for every view, so within these tests only the descriptions can tell two views
    // apart.
    std::uint64_t GetResourceId() const override { return 1; }
    // Points into this object, so the result is valid only as long as the view lives. The
    // temporaries in the test last until the comparison has returned.
    const void* GetViewDescData() const override { return m_desc ? &*m_desc : nullptr; }

private:
    std::optional<D3D12_RENDER_TARGET_VIEW_DESC> m_desc;
};

// The four values are mip slice, first array slice, array size and plane slice. The first three
// are the words that are compared, and the plane slice is the fourth, which is left out.
D3D12_RENDER_TARGET_VIEW_DESC ArrayView() {
    D3D12_RENDER_TARGET_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
    desc.Texture2DArray = {1, 2, 3, 0};
    return desc;
}

// FirstElement takes two words and NumElements the third. 2^40 has a low word of 0, so a case that
// sets FirstElement to 0 changes the high word alone and would pass unnoticed if only the low one
// were compared.
D3D12_RENDER_TARGET_VIEW_DESC BufferView() {
    D3D12_RENDER_TARGET_VIEW_DESC desc{};
    desc.ViewDimension = D3D12_RTV_DIMENSION_BUFFER;
    desc.Buffer = {std::uint64_t{1} << 40, 16};
    return desc;
}

// Works on its own copy of the description, so each case differs from its base in just the field
// that the edit touches.
template <class Edit>
D3D12_RENDER_TARGET_VIEW_DESC Edited(D3D12_RENDER_TARGET_VIEW_DESC desc, Edit edit) {
    edit(desc);
    return desc;
}

struct ViewCase {
    const char* name;
    std::optional<D3D12_RENDER_TARGET_VIEW_DESC> first;
    std::optional<D3D12_RENDER_TARGET_VIEW_DESC> second;
    bool same;
};

class TargetViews : public ::testing::TestWithParam<ViewCase> {};

// Asked in both orders, since the answer must not depend on which view comes first.
TEST_P(TargetViews, DimensionAndTheThreeWordsAfterItDecide) {
    EXPECT_EQ(SameTargetView(View(GetParam().first), View(GetParam().second)), GetParam().same);
    EXPECT_EQ(SameTargetView(View(GetParam().second), View(GetParam().first)), GetParam().same);
}

// Format lies before the dimension in the description, so R8G8B8A8 and its SRGB variant count as
// the same view. The OtherDimension case leaves the words after the dimension equal, so there the
// dimension alone decides.
INSTANTIATE_TEST_SUITE_P(
    Views, TargetViews,
    ::testing::Values(
        ViewCase{"BothWithout", std::nullopt, std::nullopt, true},
        ViewCase{"OneWithout", ArrayView(), std::nullopt, false}, ViewCase{"Equal", ArrayView(), ArrayView(), true},
        ViewCase{"OtherFormat", ArrayView(),
                 Edited(ArrayView(), [](auto& d) { d.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB; }), true},
        ViewCase{"OtherPlaneSliceIsNotCompared", ArrayView(),
                 Edited(ArrayView(), [](auto& d) { d.Texture2DArray.PlaneSlice = 1; }), true},
        ViewCase{"OtherDimension", ArrayView(),
                 Edited(ArrayView(), [](auto& d) { d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D; }), false},
        ViewCase{"OtherMip", ArrayView(), Edited(ArrayView(), [](auto& d) { d.Texture2DArray.MipSlice = 0; }), false},
        ViewCase{"OtherSlices", ArrayView(), Edited(ArrayView(), [](auto& d) { d.Texture2DArray.ArraySize = 4; }),
                 false},
        ViewCase{"OtherFirstElementsHighWord", BufferView(),
                 Edited(BufferView(), [](auto& d) { d.Buffer.FirstElement = 0; }), false},
        ViewCase{"OtherElementCount", BufferView(), Edited(BufferView(), [](auto& d) { d.Buffer.NumElements = 8; }),
                 false}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// A region that answers only its end.
class Region final : public IDXApiRange {
public:
    explicit Region(std::uint64_t end) : m_end(end) {}
    std::uint32_t GetType() const override { return kErgRangeType; }
    std::uint64_t GetObjectKey() const override { return 0; }
    std::uint32_t GetBeginApiIndex() const override { return 0; }
    std::uint64_t GetEndApiIndex() const override { return m_end; }
    const Tolk::CVariantSimpleFlavor& GetObject(std::uint64_t) const override {
        return Tolk::CVariantSimpleFlavor::Empty();
    }
    std::uint32_t GetKind() const override { return 1; }
    const char* GetApiName() const override { return ""; }
    const DXCallArguments* GetCallArguments() const override { return nullptr; }

private:
    std::uint64_t m_end;
};

// Two regions share the end 3, and comparing pointers shows that the earlier one is returned. An
// empty list and an end that no region has both give null.
TEST(FindObjectById, TheFirstRegionOfTheEndOrNone) {
    EXPECT_EQ(FindObjectById({}, 3), nullptr);
    const auto first = std::make_shared<Region>(3);
    const auto second = std::make_shared<Region>(3);
    // The null entry comes first, so the search has to step over it before it can reach a match.
    const std::vector<std::shared_ptr<IDXApiRange>> regions = {nullptr, std::make_shared<Region>(1), first, second};
    EXPECT_EQ(FindObjectById(regions, 3), first);
    EXPECT_EQ(FindObjectById(regions, 2), nullptr);
    // The key is zero-extended: a region past 2^32 is never found.
    EXPECT_EQ(FindObjectById({std::make_shared<Region>((std::uint64_t{1} << 32) + 3)}, 3), nullptr);
}

// Kinds 0 to 9 are asked in order, so the position in the expected list is the kind: 3 gives 8, 4
// and 5 share 2, 6 gives 7, 8 gives 9, and the rest give 0.
TEST(HighlightModes, ByKind) {
    std::vector<std::uint32_t> modes;
    for (std::uint32_t kind = 0; kind < 10; ++kind) modes.push_back(HighlightModeOf(kind));
    EXPECT_THAT(modes, ElementsAre(0, 0, 0, 8, 2, 2, 7, 0, 9, 0));
}

}  // namespace
