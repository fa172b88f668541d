// The host reads the records of the range queries by their byte layout: read
// here at the host's offsets, not through the module's field names.

#include "CapturePlayback/DX12/playback/skorne/statemanager/TextureDescriptions.h"
#include "tests/StateManager/CaptureFixture.h"
#include "tests/StateManager/RangeFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace StateManagerTest {
namespace {

// Copies the bytes out with memcpy, so the read needs no alignment and breaks no aliasing rule. T
// has to be trivially copyable, and the record must hold sizeof(T) bytes from the offset on.
template <class T>
T At(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// A library member the host reads in place, built against the same standard library.
template <class T>
const T& MemberAt(const void* record, std::size_t offset) {
    // Strings and vectors own memory, so they are used in place rather than copied byte by byte as
    // in At. The reference is good only while the record lives.
    return *reinterpret_cast<const T*>(static_cast<const char*>(record) + offset);
}

TEST(RangeRecordLayout, TextureDescriptions) {
    auto resource = std::make_shared<brevane::standin::CommittedResourceObject>();
    // Eight different bytes, so a read at a shifted offset or of a shorter width cannot match by
    // chance.
    resource->id = 0x1122334455667788u;
    resource->desc = Texture2DDesc(28, 8, 8, 3, 2);
    resource->desc.SampleDesc = {1, 5};
    resource->desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    resource->desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    DXTexture entry;
    entry.resource = resource;
    entry.kind = DXTexture::UnorderedAccess;
    entry.category = 2;
    entry.flags = 6;
    entry.view.unorderedAccess.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
    // In order: mip slice 1, first array slice 2, one slice, plane 0.
    entry.view.unorderedAccess.Texture2DArray = {1, 2, 1, 0};
    TextureResource texture;
    ASSERT_TRUE(ostrum::qel::DXTextureToTextureResource(texture, entry, nullptr, false));

    // The offsets below leave 32 bytes for the string at 16 and 24 bytes for the vector at 64, so
    // they hold only for a standard library with members of those sizes.
    static_assert(sizeof(TextureResource) == 120 && sizeof(TextureMip) == 32);
    const void* record = &texture;
    EXPECT_EQ(At<std::uint64_t>(record, 0), resource->id);
    EXPECT_EQ(At<std::uint64_t>(record, 8), resource->id);
    // Compares addresses, not text, which proves the member's place whatever the name contains.
    EXPECT_EQ(&MemberAt<std::string>(record, 16), &texture.name);
    EXPECT_EQ(At<std::uint32_t>(record, 48), 9u);
    EXPECT_EQ(At<std::uint32_t>(record, 52), 40u);
    EXPECT_EQ(At<std::uint64_t>(record, 56), 0u);
    const auto& mips = MemberAt<std::vector<TextureMip>>(record, 64);
    // One mip record, although the resource has two mip levels. The assertion also guards the uses
    // of mips[0] below.
    ASSERT_EQ(mips.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(record, 88), 1u);
    EXPECT_EQ(At<std::uint32_t>(record, 92), 5u);
    EXPECT_EQ(At<std::uint32_t>(record, 96), 1u);
    EXPECT_EQ(At<std::uint32_t>(record, 100), 2u);
    EXPECT_EQ(At<std::uint32_t>(record, 104), 1u);
    EXPECT_EQ(At<std::uint32_t>(record, 108), 2u);
    EXPECT_EQ(At<std::uint32_t>(record, 112), 1u);
    EXPECT_EQ(At<std::uint32_t>(record, 116), 2u);
    EXPECT_EQ(At<std::uint32_t>(&mips[0], 0), 28u);
    EXPECT_EQ(At<std::uint32_t>(&mips[0], 4), 0u);
    // Three images, as many as the resource has array slices, although the view covers a single
    // slice.
    EXPECT_EQ(MemberAt<std::vector<Tolk::Image>>(&mips[0], 8).size(), 3u);
}

TEST(RangeRecordLayout, RenderTargetSets) {
    const Opened opened = Open(brevane::standin::SampleCapture());
    RenderTargetSetResult result;
    // The sample's indexed draw writes the back buffer and the depth target.
    opened.manager->GetRenderTargetsForRange(&result, {2, 2, 3});

    // Here the set's vector begins at 48, directly after the 32-byte string at 16, and ends at 72,
    // where the range's three words start.
    static_assert(sizeof(RenderTargetSetResult) == 96 && sizeof(RenderTargetDescriptor) == 112);
    const void* set = &result;
    // The flag comes after the set's own fields. Only one byte is read, because the padding that
    // follows it has no defined value.
    EXPECT_TRUE(At<bool>(set, 88));
    EXPECT_EQ(At<std::uint64_t>(set, 0), 1u);
    EXPECT_EQ(At<std::uint64_t>(set, 8), 1u);
    EXPECT_EQ(MemberAt<std::string>(set, 16), "");
    // The range of a set has 0 as its first word, although the query above passed 2 there.
    EXPECT_EQ(At<std::uint32_t>(set, 72), 0u);
    EXPECT_EQ(At<std::uint32_t>(set, 76), 2u);
    EXPECT_EQ(At<std::uint32_t>(set, 80), 3u);
    EXPECT_EQ(At<std::uint32_t>(set, 84), 0u);
    const auto& targets = MemberAt<std::vector<RenderTargetDescriptor>>(set, 48);
    // Stops the test before targets[0] and targets[1] are used on a shorter vector.
    ASSERT_EQ(targets.size(), 2u);

    const void* colour = &targets[0];
    EXPECT_EQ(At<std::uint64_t>(colour, 0), 401u);
    EXPECT_EQ(At<std::uint64_t>(colour, 8), 401u);
    EXPECT_EQ(MemberAt<std::string>(colour, 16), "Back buffer");
    EXPECT_EQ(At<std::uint32_t>(colour, 48), 0u);
    EXPECT_EQ(At<std::uint32_t>(colour, 52), 1u);
    EXPECT_EQ(At<std::uint32_t>(colour, 56), 0u);
    EXPECT_EQ(At<std::uint32_t>(colour, 60), 1u);
    EXPECT_EQ(At<std::uint32_t>(colour, 64), 3u);
    EXPECT_EQ(At<std::uint32_t>(colour, 68), 0u);
    EXPECT_EQ(At<std::uint32_t>(colour, 76), 1u);
    EXPECT_EQ(At<std::uint32_t>(colour, 80), 1u);
    // The format is stored as a pointer, so this compares the address of the library's constant
    // and not the contents of a format.
    EXPECT_EQ(At<const Tolk::PixelFormat*>(colour, 88), Tolk::PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(At<std::uint64_t>(colour, 96), 0u);
    EXPECT_EQ(At<std::uint64_t>(colour, 104), 0u);

    // Only words that differ from the colour target's are read again, for example 2 instead of 1
    // at offset 52.
    const void* depth = &targets[1];
    EXPECT_EQ(At<std::uint64_t>(depth, 0), 403u);
    EXPECT_EQ(At<std::uint32_t>(depth, 52), 2u);
    EXPECT_EQ(At<std::uint32_t>(depth, 60), 3u);
    EXPECT_EQ(At<std::uint32_t>(depth, 80), 0u);
}

}  // namespace
}  // namespace StateManagerTest
