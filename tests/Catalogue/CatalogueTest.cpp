/*
 * One expectation list is expanded three times under different macros: into full rows, into
 * further codes that must be registered, and into compile-time checks against the Vulkan headers.
 * The tests then compare the registry with these codes in both directions, ask the format of each
 * row for its description, and send a test pattern through reading and writing. Further tests
 * probe codes that must find nothing, object identity, virtual table slots and repeated
 * registration. Lookups return pointers, so formats are told apart by address.
 */
#include <gtest/gtest.h>

#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "PixelFormats/Core/FormatBuilders.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "PixelFormats/Simple/MultiplePlanePixelFormat.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "tests/PixelFormats/PlaneFixtures.h"
#include "tests/Support/VtableEntry.h"

// Every registered format against the table generated from the published
// catalogue (CatalogueExpectations.inc), written apart from the library's rows.
namespace Tolk {
namespace {

using Testing::MakePlane;

// An unregistered format over P: how P itself reads, to compare against.
template <class P>
const PixelFormat* ReferenceOver() {
    // One static object for each P, so the pointer stays valid for the whole run and can be kept
    // in a table row.
    static constexpr PixelFormatCommon<0x7F00000000000000u, FormatFlags::None, SimplePixelFormatBase<P>> format{
        "reference", kConstantFormat};
    return &format;
}

template <class Plane0, class Plane1>
using PlaneTuple = std::tuple<PlanePixelFormat<1, 1, SimplePixelFormatBase<Plane0>>,
                              PlanePixelFormat<1, 1, SimplePixelFormatBase<Plane1>>>;

struct Expected {
    FormatCode code;
    const char* name;
    FormatFlags flags;
    // Held by pointer because std::type_info cannot be copied.
    const std::type_info* pixelType;
    // Sizes are those of a 1 by 1 image.
    std::array<std::uint64_t, 2> planeBytes;  // 0 for a plane the format does not have
    const PixelFormat* reference;             // null for the two-plane format
};

// Each row ends in a comma, so the include can stand inside an initializer list. A simple format
// gets 0 bytes for plane 1, from which the tests derive a plane count of 1.
#define SIMPLE_FORMAT(code, name, Pixel, flags, bytes) \
    Expected{code, name, FormatFlags::flags, &typeid(Pixel), {bytes, 0}, ReferenceOver<Pixel>()},
// The pixel type of a two-plane format is a tuple of its plane formats, not a pixel struct, so
// there is no single struct to build a reference from.
#define TWO_PLANE_FORMAT(code, name, flags, Plane0, bytes0, Plane1, bytes1) \
    Expected{code, name, FormatFlags::flags, &typeid(PlaneTuple<Plane0, Plane1>), {bytes0, bytes1}, nullptr},
// Rows of the other kinds expand to nothing in this pass.
#define VULKAN_NUMBER(name, value)
#define OTHER_CODE(code)
const std::vector<Expected> kCatalogue = {
#include "CatalogueExpectations.inc"
};
#undef SIMPLE_FORMAT
#undef TWO_PLANE_FORMAT
#undef VULKAN_NUMBER
#undef OTHER_CODE

#define SIMPLE_FORMAT(code, name, Pixel, flags, bytes)
#define TWO_PLANE_FORMAT(code, name, flags, Plane0, bytes0, Plane1, bytes1)
#define VULKAN_NUMBER(name, value)
// The second pass keeps only these codes and drops the described rows.
#define OTHER_CODE(code) code,
const std::vector<FormatCode> kOtherCodes = {
#include "CatalogueExpectations.inc"
};
#undef OTHER_CODE

// The published Vulkan numbers are those of the Vulkan headers.
#undef VULKAN_NUMBER
// A number that differs stops the build here, with the format's name as the message. Giving the
// macro a new body needs the #undef above.
#define VULKAN_NUMBER(name, value) static_assert(VK_FORMAT_##name == value, #name);
#define OTHER_CODE(code)
#include "CatalogueExpectations.inc"
#undef SIMPLE_FORMAT
#undef TWO_PLANE_FORMAT
#undef VULKAN_NUMBER
#undef OTHER_CODE

constexpr FormatCode kDxgi = MakeFormatCode(FormatApi::DXGI, 0);
constexpr FormatCode kVulkan = MakeFormatCode(FormatApi::Vulkan, 0);
constexpr FormatCode kGLInternal = MakeFormatCode(FormatApi::GLInternalFormat, 0);

FormatApi ApiOf(FormatCode code) { return static_cast<FormatApi>(code >> kFormatApiShift); }

std::set<FormatCode> AllExpectedCodes() {
    std::set<FormatCode> codes(kOtherCodes.begin(), kOtherCodes.end());
    for (const Expected& row : kCatalogue) codes.insert(row.code);
    return codes;
}

std::set<FormatCode> RegisteredCodes() {
    std::set<FormatCode> codes;
    for (const auto& entry : GetInitializedPixelFormatRegistry().Entries()) codes.insert(entry.first);
    return codes;
}

std::string Hex(FormatCode code) {
    // Two characters of prefix, 16 digits and the terminator take 19 of the 24.
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(code));
    return text;
}

// The codes of `a` that `b` lacks, in hexadecimal.
std::vector<std::string> Missing(const std::set<FormatCode>& a, const std::set<FormatCode>& b) {
    std::vector<std::string> missing;
    for (const FormatCode code : a)
        if (b.count(code) == 0) missing.push_back(Hex(code));
    return missing;
}

TEST(CatalogueTest, ExpectationsCoverTheWholeCatalogue) {
    EXPECT_EQ(kCatalogue.size(), 396u);
    EXPECT_EQ(kOtherCodes.size(), 7u + 136u);
    // Equal sizes prove that no code is listed twice, within either list or across both, since a
    // duplicate would merge in the set. Here 396 + 143 = 539.
    EXPECT_EQ(AllExpectedCodes().size(), kCatalogue.size() + kOtherCodes.size());
}

TEST(CatalogueTest, RegistryHoldsExactlyTheExpectedCodes) {
    const std::set<FormatCode> expected = AllExpectedCodes();
    const std::set<FormatCode> registered = RegisteredCodes();
    // Checking both directions makes a failure print the very codes at fault, not just two unequal
    // sizes.
    EXPECT_EQ(Missing(expected, registered), std::vector<std::string>{}) << "expected but not registered";
    EXPECT_EQ(Missing(registered, expected), std::vector<std::string>{}) << "registered but not expected";
    // The set built from the registry would hide a code entered twice, so the count is taken from
    // the registry itself.
    EXPECT_EQ(GetInitializedPixelFormatRegistry().Size(), expected.size());
}

TEST(CatalogueTest, EveryRowAnswersItsCodeNameFlagsStructAndPlanes) {
    for (const Expected& row : kCatalogue) {
        // The parentheses make " " + Hex a std::string first; a literal cannot be added straight
        // to a const char*.
        SCOPED_TRACE(row.name + (" " + Hex(row.code)));
        const PixelFormat* format = GetPixelFormatByCode(row.code);
        // The calls below need the real format, so a missing code ends the test at once.
        ASSERT_NE(format, PixelFormat::UNDEFINED);
        EXPECT_EQ(format->GetCode(), row.code);
        EXPECT_STREQ(format->GetName(), row.name);
        EXPECT_EQ(format->IsSRGB(), row.flags == FormatFlags::SRGB);
        EXPECT_EQ(format->IsInteger(), row.flags == FormatFlags::Integer || row.flags == FormatFlags::Scaled);
        EXPECT_EQ(format->IsTypeless(), row.flags == FormatFlags::Typeless);
        // Compared by value, because one type may have type_info objects at more than one address.
        EXPECT_EQ(format->GetPixelType(), *row.pixelType);
        const std::uint64_t planes = row.planeBytes[1] != 0 ? 2 : 1;
        EXPECT_EQ(format->GetPlaneCount(), planes);
        for (std::uint64_t p = 0; p < planes; ++p)
            EXPECT_EQ(format->GetPlaneSize(p, Dimensions{1, 1}), row.planeBytes[p]) << p;
        EXPECT_EQ(format->GetPlaneSize(planes, Dimensions{1, 1}), 0u);
        EXPECT_EQ(format->IsWritable(), planes == 1);
        EXPECT_EQ(format->GetInternal(), format);
        if (ApiOf(row.code) == FormatApi::DXGI) {
            EXPECT_EQ(GetPixelFormatByDXGIFormat(static_cast<std::uint32_t>(row.code & kNativeFormatMask)), format);
        }
    }
}

std::vector<PixelValue> ReadAll(const PixelFormat& format, const PlaneDesc& plane) {
    std::vector<PixelValue> values;
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    while (!stream->IsAtEnd()) values.push_back(*stream->Read());
    return values;
}

bool SameValues(const PixelValue& a, const PixelValue& b) {
    // NaN compares unequal even to itself, so a pair of NaNs has to be accepted explicitly.
    for (std::size_t c = 0; c < kChannelCount; ++c)
        if (a.values[c] != b.values[c] && !(std::isnan(a.values[c]) && std::isnan(b.values[c]))) return false;
    return a.x == b.x && a.y == b.y;
}

// The 4:2:2 formats read each pixel with its partner; a plain format over
// their struct reads elements alone, so it is no reference for them.
bool ReadsPairs(const Expected& row) {
    return *row.pixelType == typeid(R8G8B8G8UintPixel) || *row.pixelType == typeid(G8R8G8B8UintPixel);
}

// The test pattern as the format fills it, read back, written through the
// format's output stream into a cleared plane, gives the same bytes; the
// values read are the struct's own.
TEST(CatalogueTest, EveryWritableRowWritesWhatItReads) {
    // Two columns give a paired format one full pair in each row, and 2 * 2 gives the four values
    // expected below.
    constexpr Dimensions kSize{2, 2};
    for (const Expected& row : kCatalogue) {
        if (row.reference == nullptr) continue;
        SCOPED_TRACE(row.name + (" " + Hex(row.code)));
        const PixelFormat& format = *GetPixelFormatByCode(row.code);
        const std::uint64_t bytes = format.GetPlaneSize(0, kSize);
        const PlaneDesc filled = MakePlane(SharedByteRange::Allocate(bytes), kSize.width, kSize.height, 0);
        format.FillPlane(filled, FillMode::TestPattern);
        // An all-zero pattern would match the cleared plane even if nothing were written, so the
        // comparison below depends on this.
        EXPECT_TRUE(std::any_of(filled.data.begin(), filled.data.end(), [](std::uint8_t b) { return b != 0; }));

        const std::vector<PixelValue> values = ReadAll(format, filled);
        ASSERT_EQ(values.size(), 4u);
        const PlaneDesc written = MakePlane(SharedByteRange::Allocate(bytes), kSize.width, kSize.height, 0);
        const OutputPixelStreamPtr out = format.CreatePlaneOutputStream(written);
        for (const PixelValue& value : values) EXPECT_TRUE(out->Write(value));
        EXPECT_TRUE(std::equal(filled.data.begin(), filled.data.end(), written.data.begin()));

        // The skip comes after the byte comparison, so paired formats are still checked for
        // writing back what they read.
        if (ReadsPairs(row)) continue;
        const std::vector<PixelValue> reference = ReadAll(*row.reference, filled);
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(SameValues(values[i], reference[i])) << i;
    }
}

TEST(CatalogueTest, DxgiNumbersOutsideTheTablesAreUndefined) {
    const std::set<FormatCode> expected = AllExpectedCodes();
    for (std::uint32_t dxgi = 0; dxgi < 256; ++dxgi) {
        const PixelFormat* format = GetPixelFormatByDXGIFormat(dxgi);
        // The DXGI base is zero in its number part, so OR simply adds the number. Each number is
        // checked either way, as found or as undefined.
        if (expected.count(kDxgi | dxgi) != 0) {
            EXPECT_EQ(format->GetCode(), kDxgi | dxgi) << dxgi;
        } else {
            EXPECT_EQ(format, PixelFormat::UNDEFINED) << dxgi;
        }
    }
    // The same rule spelled out without the table: 66 is the only one of the five that exists, and
    // the largest 32-bit number lies far beyond the loop.
    for (const std::uint32_t dxgi : {0u, 66u, 100u, 116u, 0xFFFFFFFFu})
        EXPECT_EQ(GetPixelFormatByDXGIFormat(dxgi) == PixelFormat::UNDEFINED, dxgi != 66) << dxgi;
}

TEST(CatalogueTest, LookupsOutsideTheCatalogueAreUndefined) {
    const FormatCode unknown[] = {
        kVulkan | 0,
        kVulkan | 185,
        kGLInternal | 0x8C46,  // SLUMINANCE: the catalogue's "SLUMINANCE" is SLUMINANCE8
        MakeGLFormatTypeCode(0x1902, 0x1403),  // UNSIGNED_SHORT with DEPTH_COMPONENT instead of DEPTH
    };
    for (const FormatCode code : unknown) EXPECT_EQ(GetPixelFormatByCode(code), PixelFormat::UNDEFINED) << code;
    // A pair code with its halves swapped names nothing.
    const std::set<FormatCode> expected = AllExpectedCodes();
    for (const Expected& row : kCatalogue) {
        if (ApiOf(row.code) != FormatApi::GLFormatType) continue;
        // The type sits in bits 16 to 31 and the format in bits 0 to 15: 0x14011908 splits into
        // 0x1401 and 0x1908 and swaps to 0x19081401.
        const std::uint64_t type = (row.code >> 16) & 0xFFFF;
        const std::uint64_t format = row.code & 0xFFFF;
        const FormatCode swapped = MakeFormatCode(FormatApi::GLFormatType, (format << 16) | type);
        // A swapped code that is itself in the catalogue is passed over, as it must be found.
        if (expected.count(swapped) == 0) {
            EXPECT_EQ(GetPixelFormatByCode(swapped), PixelFormat::UNDEFINED) << row.code;
        }
    }
}

TEST(CatalogueTest, CatalogueTwinsAreObjectsOfTheirOwn) {
    const PixelFormat* dxgi = GetPixelFormatByDXGIFormat(28);
    EXPECT_NE(dxgi, PixelFormat::R8G8B8A8_UNORM);
    // The two share a pixel type but not an address, so an equal layout does not mean the same
    // format object.
    EXPECT_EQ(dxgi->GetPixelType(), PixelFormat::R8G8B8A8_UNORM->GetPixelType());
    std::set<const PixelFormat*> objects;
    // Two codes sharing one object would make the set smaller than the catalogue.
    for (const Expected& row : kCatalogue) objects.insert(GetPixelFormatByCode(row.code));
    EXPECT_EQ(objects.size(), kCatalogue.size());
}

// The host calls formats and streams by slot; the catalogue's classes add none in front.
TEST(CatalogueTest, CatalogueClassesKeepTheHostsSlots) {
    using testsupport::VtableEntry;
    using Simple = CatalogueFormat<SimplePixelFormatBase<R8UintPixel>>;
    using Stream = D32FloatS8UintPlanes::MultiPlaneInputPixelStream;
    // Each number is the expected position in the virtual table. A new virtual function placed
    // ahead of one of these would shift it, and a host calling by position would reach another
    // function.
    testsupport::ExpectSlots({
        {"catalogue GetCode", VtableEntry(&Simple::GetCode), 0},
        {"catalogue IsTypeless", VtableEntry(&Simple::IsTypeless), 5},
        {"catalogue FillPlane", VtableEntry(&Simple::FillPlane), 23},
        {"two-plane GetCode", VtableEntry(&D32FloatS8UintFormat::GetCode), 0},
        {"two-plane GetPlaneCount", VtableEntry(&D32FloatS8UintFormat::GetPlaneCount), 6},
        {"two-plane GetPlaneSize", VtableEntry(&D32FloatS8UintFormat::GetPlaneSize), 12},
        {"two-plane CreateInputStream", VtableEntry(&D32FloatS8UintFormat::CreateInputStream), 15},
        {"two-plane GetPixelType", VtableEntry(&D32FloatS8UintFormat::GetPixelType), 19},
        {"two-plane FillPlane", VtableEntry(&D32FloatS8UintFormat::FillPlane), 23},
        {"plane GetPlaneDimensions", VtableEntry(&D32FloatPlaneFormat::GetPlaneDimensions), 13},
        {"plane Fill", VtableEntry(&D32FloatPlaneFormat::Fill), 18},
        {"merged Read", VtableEntry(&Stream::Read), 1},
        {"merged Rewind", VtableEntry(&Stream::Rewind), 5},
        {"merged GetFormat", VtableEntry(&Stream::GetFormat), 6},
    });
}

TEST(CatalogueTest, BuildingAgainChangesNothing) {
    // Kept as a copy, so that the comparison is not the registry against itself.
    const std::vector<PixelFormatRegistry::Entry> before = GetInitializedPixelFormatRegistry().Entries();
    RegisterSimpleFormats();
    EXPECT_EQ(GetInitializedPixelFormatRegistry().Entries(), before);
}

}  // namespace
}  // namespace Tolk
