#include <gtest/gtest.h>

#include <vector>

#include "PixelFormats/Core/PixelFormatRegistry.h"

// Runs alone in its own process: nothing has looked a format up before it.
namespace Tolk {
namespace {

std::vector<PixelFormatRegistry::Entry> CanonicalEntries() {
    return {{0, PixelFormat::UNDEFINED},          {1, PixelFormat::R8G8B8A8_UNORM}, {2, PixelFormat::B8G8R8A8_UNORM},
            {3, PixelFormat::R32G32B32A32_FLOAT}, {4, PixelFormat::R32_UINT},       {5, PixelFormat::R16_UINT},
            {6, PixelFormat::R8_UINT}};
}

TEST(RegistryFirstFillTest, HoldsExactlyTheCanonicalFormatsUntilTheFirstLookup) {
    const PixelFormatRegistry& registry = GetPixelFormatRegistry();
    EXPECT_EQ(registry.Entries(), CanonicalEntries());
    EXPECT_FALSE(registry.IsSealed());

    EXPECT_EQ(GetPixelFormatByCode(3), PixelFormat::R32G32B32A32_FLOAT);

    EXPECT_TRUE(registry.IsSealed());
    EXPECT_EQ(&GetInitializedPixelFormatRegistry(), &registry);
    // The fill adds the built-in families' formats and keeps the canonical ones.
    const std::vector<PixelFormatRegistry::Entry> filled = registry.Entries();
    for (const PixelFormatRegistry::Entry& canonical : CanonicalEntries())
        EXPECT_EQ(registry.Find(canonical.first), canonical.second) << canonical.first;
    EXPECT_GE(filled.size(), CanonicalEntries().size());
    EXPECT_EQ(GetInitializedPixelFormatRegistry().Entries(), filled);
}

}  // namespace
}  // namespace Tolk
