/*
 * Checks how pixel formats are entered under their codes and found again. Local registries show
 * registration, ordering and sealing; recording builders then show how FillPixelFormatRegistry
 * runs its list and what a thrown exception leaves behind. The lookup tests use the process-wide
 * registry, where an unknown code yields UNDEFINED and not null. The last tests cover format flags
 * on constant objects and a format constructed too late to be registered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

namespace Tolk {
namespace {

TEST(PixelFormatRegistryTest, FirstRegistrationOfACodeWins) {
    PixelFormatRegistry registry;
    EXPECT_TRUE(registry.Register(0x0300000000000010u, *PixelFormat::R8_UINT));
    // A repeated code is refused with false and leaves the first format in place, so the size
    // stays at 1.
    EXPECT_FALSE(registry.Register(0x0300000000000010u, *PixelFormat::R16_UINT));
    EXPECT_EQ(registry.Find(0x0300000000000010u), PixelFormat::R8_UINT);
    EXPECT_EQ(registry.Size(), 1u);
}

TEST(PixelFormatRegistryTest, EntriesAscendByCodeAndLookupIsExact) {
    PixelFormatRegistry registry;
    // Deliberately out of order, and with 0 included, since 0 is an ordinary key here. The misses
    // below fall in the gap between 0 and 2, just after an existing entry, and beyond the last
    // one, where a search must not return a neighbour.
    const std::vector<FormatCode> codes = {0x0400000000000025u, 2, 0x0100000014011908u, 0, 0x0300000000000001u};
    for (const FormatCode code : codes) registry.Register(code, *PixelFormat::R8_UINT);
    std::vector<FormatCode> listed;
    for (const auto& entry : registry.Entries()) listed.push_back(entry.first);
    EXPECT_EQ(listed, (std::vector<FormatCode>{0, 2, 0x0100000014011908u, 0x0300000000000001u, 0x0400000000000025u}));
    EXPECT_EQ(registry.Find(1), nullptr);
    EXPECT_EQ(registry.Find(0x0300000000000002u), nullptr);
    EXPECT_EQ(registry.Find(~std::uint64_t{0}), nullptr);
    EXPECT_EQ(registry.Find(2), PixelFormat::R8_UINT);
}

TEST(PixelFormatRegistryTest, SealedRegistryRefusesRegistrations) {
    PixelFormatRegistry registry;
    registry.Register(1, *PixelFormat::R8G8B8A8_UNORM);
    registry.Seal();
    EXPECT_TRUE(registry.IsSealed());
    // After Seal, even an unused code is refused, while earlier entries can still be found.
    EXPECT_FALSE(registry.Register(9, *PixelFormat::R8_UINT));
    EXPECT_EQ(registry.Find(9), nullptr);
    EXPECT_EQ(registry.Find(1), PixelFormat::R8G8B8A8_UNORM);
}

// Recording builders that register into a test registry, the way format
// constructors register into the process-wide one.
std::vector<std::string> g_calls;
// Builders take no arguments, so they reach the registry under test through this pointer. It is
// set only while a RegistryFillTest runs.
PixelFormatRegistry* g_target = nullptr;
// How many more calls of FailingBuilder will throw.
int g_failuresLeft = 0;

void FirstBuilder() {
    g_calls.push_back("first");
    g_target->Register(0x10, *PixelFormat::R8_UINT);
}
// Throws before it registers anything, so a failed call adds no codes. A successful call offers
// 0x10, which FirstBuilder already holds and which is therefore refused, and then adds 0x20.
void FailingBuilder() {
    g_calls.push_back("failing");
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
        throw std::runtime_error("builder failed");
    }
    g_target->Register(0x10, *PixelFormat::R16_UINT);
    g_target->Register(0x20, *PixelFormat::R16_UINT);
}
void LastBuilder() { g_calls.push_back("last"); }

class RegistryFillTest : public ::testing::Test {
protected:
    // The globals outlive each test, so they are reset here to keep one test's calls or failures
    // out of the next.
    void SetUp() override {
        g_calls.clear();
        g_target = &m_registry;
        g_failuresLeft = 0;
    }
    // The registry is a member and dies with the fixture, so the pointer must not outlast it.
    void TearDown() override { g_target = nullptr; }

    PixelFormatRegistry m_registry;
    // The order matters: FirstBuilder has to claim 0x10 before FailingBuilder offers a different
    // format for it.
    const std::vector<PixelFormatBuilder> m_builders = {FirstBuilder, FailingBuilder, LastBuilder};
};

TEST_F(RegistryFillTest, RunsBuildersInOrderThenSeals) {
    FillPixelFormatRegistry(m_registry, m_builders);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "failing", "last"}));
    EXPECT_TRUE(m_registry.IsSealed());
    EXPECT_EQ(m_registry.Find(0x10), PixelFormat::R8_UINT);
    EXPECT_EQ(m_registry.Find(0x20), PixelFormat::R16_UINT);
}

TEST_F(RegistryFillTest, ThrowingBuilderLeavesTheRegistryOpenForARetry) {
    g_failuresLeft = 1;
    EXPECT_THROW(FillPixelFormatRegistry(m_registry, m_builders), std::runtime_error);
    EXPECT_FALSE(m_registry.IsSealed());
    // Only 0x10 from FirstBuilder is present after the failure. The counter is then back at 0, so
    // the second fill gets through: repeated offers of 0x10 are refused, 0x20 is added, and the
    // size becomes 2.
    EXPECT_EQ(m_registry.Size(), 1u);
    FillPixelFormatRegistry(m_registry, m_builders);
    EXPECT_TRUE(m_registry.IsSealed());
    EXPECT_EQ(m_registry.Find(0x10), PixelFormat::R8_UINT);
    EXPECT_EQ(m_registry.Size(), 2u);
}

TEST(PixelFormatLookupTest, UnregisteredCodesFallBackToUndefined) {
    // 7 is the first number after the canonical codes 0 to 6. The others use API byte 5, all bits
    // set, and DXGI number 0.
    const FormatCode unknown[] = {7, 0x0500000000000001u, 0x0500000000000000u, ~std::uint64_t{0}, 0x0300000000000000u};
    for (const FormatCode code : unknown) EXPECT_EQ(GetPixelFormatByCode(code), PixelFormat::UNDEFINED) << code;
    EXPECT_EQ(GetPixelFormatByDXGIFormat(0), PixelFormat::UNDEFINED);
    EXPECT_EQ(GetPixelFormatByCode(0), PixelFormat::UNDEFINED);
}

TEST(PixelFormatLookupTest, CanonicalCodesFindTheCanonicalObjects) {
    // Indexed by canonical code, so the order of this list must follow the code numbering.
    const PixelFormat* const expected[] = {PixelFormat::UNDEFINED,          PixelFormat::R8G8B8A8_UNORM,
                                           PixelFormat::B8G8R8A8_UNORM,     PixelFormat::R32G32B32A32_FLOAT,
                                           PixelFormat::R32_UINT,           PixelFormat::R16_UINT,
                                           PixelFormat::R8_UINT};
    for (FormatCode code = 0; code < 7; ++code) EXPECT_EQ(GetPixelFormatByCode(code), expected[code]) << code;
}

TEST(PixelFormatLookupTest, DxgiLookupIsNeverNullAndMatchesItsCode) {
    for (std::uint32_t dxgi : {0u, 1u, 28u, 87u, 0xFFFFFFFFu}) {
        const PixelFormat* format = GetPixelFormatByDXGIFormat(dxgi);
        ASSERT_NE(format, nullptr);
        // UNDEFINED is accepted for any number, so the test does not depend on which DXGI formats
        // are registered. Any other result must carry exactly the code that was asked for.
        if (format != PixelFormat::UNDEFINED) {
            EXPECT_EQ(format->GetCode(), 0x0300000000000000u | dxgi);
        }
    }
}

// All probes share one code, so only the flags differ between them. In a registry they would
// collide, which is why they are built as constant objects.
template <FormatFlags Flags>
using FlagProbe = PixelFormatCommon<0x05000000000000F0u, Flags, SimplePixelFormatBase<R8UintPixel>>;

TEST(PixelFormatCommonTest, FlagsAnswerTheirQueries) {
    struct Row {
        const PixelFormat& format;
        bool srgb;
        bool integer;
        bool typeless;
    };
    // Constant objects: not entered in any registry.
    static constexpr FlagProbe<FormatFlags::None> none{"NONE", kConstantFormat};
    static constexpr FlagProbe<FormatFlags::SRGB> srgb{"SRGB", kConstantFormat};
    static constexpr FlagProbe<FormatFlags::Integer> integer{"INTEGER", kConstantFormat};
    static constexpr FlagProbe<FormatFlags::Typeless> typeless{"TYPELESS", kConstantFormat};
    // A scaled format also answers true to IsInteger, as its row below expects.
    static constexpr FlagProbe<FormatFlags::Scaled> scaled{"SCALED", kConstantFormat};
    const Row rows[] = {{none, false, false, false},
                        {srgb, true, false, false},
                        {integer, false, true, false},
                        {typeless, false, false, true},
                        {scaled, false, true, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.format.IsSRGB(), row.srgb) << row.format.GetName();
        EXPECT_EQ(row.format.IsInteger(), row.integer) << row.format.GetName();
        EXPECT_EQ(row.format.IsTypeless(), row.typeless) << row.format.GetName();
        EXPECT_EQ(row.format.GetCode(), 0x05000000000000F0u);
    }
}

TEST(PixelFormatCommonTest, FormatBuiltAfterTheFillStaysUnregisteredButWorks) {
    // This lookup comes first so that the process-wide registry is already filled when the static
    // below is constructed. Its registration is then refused, yet the object itself works: 2 * 2
    // pixels of 2 bytes make 8.
    ASSERT_EQ(GetPixelFormatByCode(1), PixelFormat::R8G8B8A8_UNORM);
    const std::size_t before = GetPixelFormatRegistry().Size();
    static const PixelFormatCommon<0x05000000000000A1u, FormatFlags::Integer, SimplePixelFormatBase<R16UintPixel>> late(
        "LATE");
    EXPECT_EQ(GetPixelFormatByCode(0x05000000000000A1u), PixelFormat::UNDEFINED);
    EXPECT_EQ(GetPixelFormatRegistry().Size(), before);
    EXPECT_STREQ(late.GetName(), "LATE");
    EXPECT_EQ(late.GetCode(), 0x05000000000000A1u);
    EXPECT_EQ(late.GetPlaneSize(0, Dimensions{2, 2}), 8u);
}

}  // namespace
}  // namespace Tolk
