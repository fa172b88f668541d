/*
 * Pins the position of each virtual function in the tables of the format and stream classes.
 * VtableEntry turns a member function pointer into its table index, and the tests compare that
 * index with a fixed number. Reordering virtual declarations, or inserting one among them, shifts
 * the later entries and fails here, even though the code would still compile.
 */
#include <gtest/gtest.h>

#include "tests/Support/VtableEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

namespace Tolk {
namespace {

using testsupport::VtableEntry;

// The entries run from 0 to 23 without a gap. A virtual inserted after GetName, for example, would
// move IsWritable from 2 to 3 and push everything behind it along by one.
TEST(SlotOrderTest, PixelFormatHasItsTwentyFourOperationsInOrder) {
    EXPECT_EQ(VtableEntry(&PixelFormat::GetCode), 0u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetName), 1u);
    EXPECT_EQ(VtableEntry(&PixelFormat::IsWritable), 2u);
    EXPECT_EQ(VtableEntry(&PixelFormat::IsSRGB), 3u);
    EXPECT_EQ(VtableEntry(&PixelFormat::IsInteger), 4u);
    EXPECT_EQ(VtableEntry(&PixelFormat::IsTypeless), 5u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetPlaneCount), 6u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetChannelMask), 7u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetFloatChannelMask), 8u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetChannels), 9u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetMinValues), 10u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetMaxValues), 11u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetPlaneSize), 12u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetPlaneDimensions), 13u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetInternal), 14u);
    EXPECT_EQ(VtableEntry(&PixelFormat::CreateInputStream), 15u);
    EXPECT_EQ(VtableEntry(&PixelFormat::ComputeStats), 16u);
    EXPECT_EQ(VtableEntry(&PixelFormat::CreateOutputStream), 17u);
    EXPECT_EQ(VtableEntry(&PixelFormat::Fill), 18u);
    EXPECT_EQ(VtableEntry(&PixelFormat::GetPixelType), 19u);
    EXPECT_EQ(VtableEntry(&PixelFormat::CreatePlaneInputStream), 20u);
    EXPECT_EQ(VtableEntry(&PixelFormat::ComputePlaneStats), 21u);
    EXPECT_EQ(VtableEntry(&PixelFormat::CreatePlaneOutputStream), 22u);
    EXPECT_EQ(VtableEntry(&PixelFormat::FillPlane), 23u);
}

// An override reuses the entry of the function it overrides, so naming it through a derived class
// must give the same number as through PixelFormat. A new virtual base placed in front would break
// that.
TEST(SlotOrderTest, DerivedFormatClassesAddNoSlotInFront) {
    using Base = SimplePixelFormatBase<R8UintPixel>;
    EXPECT_EQ(VtableEntry(&IPixelFormatInternal::GetInternal), 14u);
    EXPECT_EQ(VtableEntry(&SinglePlanePixelFormat::GetPlaneCount), 6u);
    EXPECT_EQ(VtableEntry(&SinglePlanePixelFormat::Fill), 18u);
    EXPECT_EQ(VtableEntry(&Base::GetPlaneSize), 12u);
    EXPECT_EQ(VtableEntry(&Base::FillPlane), 23u);
}

// The address of a destructor cannot be taken, so its place is inferred from its neighbours:
// GetFormat is at 6 and Unpack at 9, which leaves two entries between them.
TEST(SlotOrderTest, InputStreamSlotsEndWithTheDestructorThenUnpack) {
    EXPECT_EQ(VtableEntry(&IInputPixelStream::GetDimensions), 0u);
    EXPECT_EQ(VtableEntry(&IInputPixelStream::Read), 1u);
    EXPECT_EQ(VtableEntry(&IInputPixelStream::IsAtEnd), 2u);
    EXPECT_EQ(VtableEntry(&IInputPixelStream::GetPosition), 3u);
    EXPECT_EQ(VtableEntry(&IInputPixelStream::Seek), 4u);
    EXPECT_EQ(VtableEntry(&IInputPixelStream::Rewind), 5u);
    EXPECT_EQ(VtableEntry(&IInputPixelStream::GetFormat), 6u);
    // Slot 7 is the destructor (entries 7 and 8); Unpack is slot 8, entry 9.
    EXPECT_EQ(VtableEntry(&SimplePixelFormatBase<R8G8B8A8UintPixel>::InputPixelStream::Unpack), 9u);
    EXPECT_EQ(VtableEntry(&SimplePixelFormatBase<R8G8B8A8UintPixel>::InputPixelStream::Read), 1u);
}

// The same inference applies here: GetFormat at 2 and Pack at 5 leave entries 3 and 4 for the
// destructor.
TEST(SlotOrderTest, OutputStreamSlotsEndWithTheDestructorThenPack) {
    EXPECT_EQ(VtableEntry(&IOutputPixelStream::GetDimensions), 0u);
    EXPECT_EQ(VtableEntry(&IOutputPixelStream::Write), 1u);
    EXPECT_EQ(VtableEntry(&IOutputPixelStream::GetFormat), 2u);
    // Slot 3 is the destructor (entries 3 and 4); Pack is slot 4, entry 5.
    EXPECT_EQ(VtableEntry(&SimplePixelFormatBase<R8G8B8A8UintPixel>::OutputPixelStream::Pack), 5u);
}

TEST(SlotOrderTest, StreamsAreDeletedThroughTheirInterfaces) {
    EXPECT_TRUE(std::has_virtual_destructor_v<IInputPixelStream>);
    EXPECT_TRUE(std::has_virtual_destructor_v<IOutputPixelStream>);
    // PixelFormat has no virtual destructor, so a format must not be deleted through a PixelFormat
    // pointer, and its table holds no destructor entries.
    EXPECT_FALSE(std::has_virtual_destructor_v<PixelFormat>);
}

}  // namespace
}  // namespace Tolk
