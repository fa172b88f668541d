/*
 * Checks how a variant stores, compares, copies, moves and converts values. Small values live
 * inside its two words and strings in a heap holder; the tests see the difference by comparing the
 * holder's address with the variant's and by reading the raw words. Allocation counts show that an
 * operation needed no memory, and live-block counts taken around an inner scope show that
 * everything was released. Failed reads are checked by their message text, and the last group
 * moves values between raw fields and variants.
 */
#include "Utils/VariantTree/Variant.h"

#include "tests/VariantTree/VariantTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using Tolk::CVariant;
using VariantTreeTest::AllocationCount;
using VariantTreeTest::LiveBlocks;

// Other exception types are not caught and fail the test by themselves. If nothing is thrown, the
// returned text matches no expected message, so the comparison fails readably.
std::string ThrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "(nothing thrown)";
}

// Type names differ between compilers, so the expected text is built from typeid. For int
// requested and float held, GCC's names give "Type mismatch: 'i' and 'f'".
std::string Mismatch(const std::type_info& requested, const std::type_info& held) {
    return std::string("Type mismatch: '") + requested.name() + "' and '" + held.name() + "'";
}

// An empty marker type, as the state trees use for "no single value".
struct Marker {};

// ---- Scalars: inline, sized, never allocating --------------------------

template <class T>
class VariantScalar : public testing::Test {};

using ScalarTypes = testing::Types<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                                   std::int64_t, std::uint64_t, float, double, bool, Marker>;
// The largest of these take 8 bytes, the size of word 1; Marker has no members but still a size of
// 1.
TYPED_TEST_SUITE(VariantScalar, ScalarTypes);

TYPED_TEST(VariantScalar, LivesInsideTheVariant) {
    const CVariant value{TypeParam{}};
    const CVariant::IHolder* holder = value.GetHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(static_cast<const void*>(holder), static_cast<const void*>(&value));
    // One word for the holder's vtable pointer and one for the value: 8 + 8.
    EXPECT_EQ(holder->GetHolderSize(), 16u);
    EXPECT_EQ(holder->GetValueSize(), sizeof(TypeParam));
    EXPECT_TRUE(holder->IsType(typeid(TypeParam)));
    // Word 1 carries the value in its low bytes and zeros above them.
    std::uint64_t word1;
    // Copying the bytes reads the raw word without an aliasing violation.
    std::memcpy(&word1, reinterpret_cast<const unsigned char*>(&value) + 8, sizeof word1);
    // The value is zero as well, so the whole word must be 0; for bool that is one value byte and
    // seven cleared bytes above it.
    EXPECT_EQ(word1, 0u);
}

TYPED_TEST(VariantScalar, MakeCopyMoveCompareAndDestroyNeverAllocate) {
    const std::uint64_t before = AllocationCount();
    {
        CVariant a{TypeParam{}};
        CVariant b(a);
        // b gives its value to c and c later to d, so both must be empty below, while a still
        // equals d.
        CVariant c(std::move(b));
        CVariant d;
        d = c;
        d = std::move(c);
        d = TypeParam{};
        EXPECT_TRUE(a == d);
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_TRUE(c.IsEmpty());
        // Marker has no operator==, so the comparison must not even be compiled for it.
        if constexpr (!std::is_empty_v<TypeParam>) {
            EXPECT_EQ(d.Get<TypeParam>(), TypeParam{});
        }
    }
    EXPECT_EQ(AllocationCount(), before);
}

// ---- Equality ---------------------------------------------------------------

struct EqualityCase {
    // Streamed into the failure message, as a case's index alone would say little.
    const char* what;
    CVariant a;
    CVariant b;
    bool equal;
};

class VariantEquality : public testing::TestWithParam<EqualityCase> {};

// Equality must not depend on the order of the operands, and != must be its exact opposite.
TEST_P(VariantEquality, ComparesTypeThenValue) {
    const EqualityCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values are compared with their type's own ==, not by bytes: NaN differs from itself although the
// bytes match, while +0 and -0 are equal although their sign bits differ. No numeric conversion
// takes place, so 1 and 1u are unequal. Two markers are equal by type alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantEquality,
    testing::Values(EqualityCase{"two empty", CVariant(), CVariant(), true},
                    EqualityCase{"empty and int 0", CVariant(), CVariant(0), false},
                    EqualityCase{"empty and empty string", CVariant(), CVariant(std::string()), false},
                    EqualityCase{"int 1 and int 1", CVariant(1), CVariant(1), true},
                    EqualityCase{"int 1 and int 2", CVariant(1), CVariant(2), false},
                    EqualityCase{"int 1 and unsigned 1", CVariant(1), CVariant(1u), false},
                    EqualityCase{"int64 1 and uint64 1", CVariant(std::int64_t{1}), CVariant(std::uint64_t{1}), false},
                    EqualityCase{"float NaN with itself", CVariant(kNaN), CVariant(kNaN), false},
                    EqualityCase{"+0 and -0", CVariant(0.0f), CVariant(-0.0f), true},
                    EqualityCase{"float 1 and double 1", CVariant(1.0f), CVariant(1.0), false},
                    EqualityCase{"true and true", CVariant(true), CVariant(true), true},
                    EqualityCase{"true and false", CVariant(true), CVariant(false), false},
                    EqualityCase{"two markers", CVariant(Marker{}), CVariant(Marker{}), true},
                    EqualityCase{"strings equal", CVariant(std::string("abc")), CVariant(std::string("abc")), true},
                    EqualityCase{"strings of other length", CVariant(std::string("abc")), CVariant(std::string("ab")),
                                 false},
                    EqualityCase{"strings of other bytes", CVariant(std::string("abc")), CVariant(std::string("abd")),
                                 false}));

// ---- Reading -----------------------------------------------------------------

TEST(Variant, GetFailuresNameRequestedTypeFirst) {
    // Emptiness has its own message, since there is no held type to name.
    EXPECT_EQ(ThrownMessage([] { (void)CVariant().Get<int>(); }), "Empty value is queried");
    EXPECT_EQ(ThrownMessage([] { (void)CVariant(1.5f).Get<int>(); }), Mismatch(typeid(int), typeid(float)));
    EXPECT_EQ(ThrownMessage([] { (void)CVariant(std::string("x")).Get<std::uint32_t>(); }),
              Mismatch(typeid(std::uint32_t), typeid(std::string)));
}

// An empty variant reports the type of nullptr, so a caller can ask for the type without checking
// for emptiness first.
TEST(Variant, CompareTypeTakesEmptyAsNullPointer) {
    EXPECT_TRUE(CVariant().CompareType<std::nullptr_t>());
    EXPECT_FALSE(CVariant().CompareType<int>());
    EXPECT_TRUE(CVariant(3).CompareType<int>());
    EXPECT_FALSE(CVariant(3).CompareType<unsigned>());
    EXPECT_TRUE(CVariant(std::string()).CompareType<std::string>());
}

TEST(Variant, CStringReadAcceptsBothPointerKinds) {
    static const char kText[] = "text";
    static char buffer[] = "mutable";
    // These compare addresses: the variant holds the caller's pointer and does not copy the text,
    // so the characters must outlive it.
    EXPECT_EQ(CVariant(static_cast<const char*>(kText)).GetCString(), kText);
    EXPECT_EQ(CVariant(static_cast<char*>(buffer)).GetCString(), buffer);
    // A std::string is not taken as a C string, and the message names const char* as the requested
    // type although char* is accepted too.
    EXPECT_EQ(ThrownMessage([] { (void)CVariant(std::string("x")).GetCString(); }),
              Mismatch(typeid(const char*), typeid(std::string)));
    EXPECT_EQ(ThrownMessage([] { (void)CVariant().GetCString(); }), "Empty value is queried");
}

// ---- Strings and heap holders ----------------------------------------------

TEST(Variant, StringLivesOnTheHeap) {
    const CVariant value(std::string("abc"));
    const CVariant::IHolder* holder = value.GetHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(static_cast<const void*>(holder), static_cast<const void*>(&value));
    EXPECT_EQ(holder->GetValueSize(), sizeof(std::string));
    // With libstdc++ on a 64-bit platform this is 8 + 32 = 40 bytes, well above the 16 an inline
    // holder takes.
    EXPECT_EQ(holder->GetHolderSize(), sizeof(void*) + sizeof(std::string));
    std::uint64_t word0;
    std::memcpy(&word0, &value, sizeof word0);
    // An inline holder has its vtable pointer in this word, so zero marks a value that lives
    // elsewhere.
    EXPECT_EQ(word0, 0u);
}

// The text is long enough for the string to need a buffer of its own, so the live count covers
// that buffer as well as the holder. Destroying the copy first shows that the original did not
// share either.
TEST(Variant, StringCopiesAreIndependent) {
    const std::int64_t live = LiveBlocks();
    {
        CVariant original(std::string("a string too long for the small buffer"));
        {
            CVariant copy(original);
            EXPECT_NE(copy.GetHolder(), original.GetHolder());
            EXPECT_EQ(copy, original);
        }
        EXPECT_EQ(original.Get<std::string>(), "a string too long for the small buffer");
        // Copy-assigning an empty variant frees the string.
        original = CVariant();
        EXPECT_TRUE(original.IsEmpty());
    }
    EXPECT_EQ(LiveBlocks(), live);
}

TEST(Variant, MoveHandsOverTheHeapHolderWithoutAllocating) {
    CVariant source(std::string("moved"));
    const CVariant::IHolder* holder = source.GetHolder();
    // Counted after the source was built, so only the two moves are measured.
    const std::uint64_t before = AllocationCount();
    CVariant target(std::move(source));
    CVariant assigned;
    assigned = std::move(target);
    EXPECT_EQ(AllocationCount(), before);
    // The same holder passes from source to target to assigned; pointers to the held value stay
    // valid across moves.
    EXPECT_EQ(assigned.GetHolder(), holder);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_TRUE(target.IsEmpty());
}

// Covers a heap and an inline value. An assignment that freed its old value before reading the
// source, or emptied the source last, would lose the value here.
TEST(Variant, SelfAssignmentKeepsTheValue) {
    CVariant text(std::string("self"));
    CVariant number(7);
    CVariant& textAlias = text;
    CVariant& numberAlias = number;
    text = textAlias;
    number = numberAlias;
    text = std::move(textAlias);
    number = std::move(numberAlias);
    EXPECT_EQ(text.Get<std::string>(), "self");
    EXPECT_EQ(number.Get<int>(), 7);
}

// A value that holds a variant, so a variant can be assigned from inside its own value.
struct Box {
    CVariant inner;
    bool operator==(const Box&) const = default;
};

TEST(Variant, AssignmentFromInsideItsOwnValueIsSafe) {
    const std::int64_t live = LiveBlocks();
    {
        CVariant outer(Box{CVariant(std::string("inner text"))});
        const CVariant& inner = static_cast<const Box*>(outer.GetHolder()->GetConstValue())->inner;
        // inner lies in memory that outer owns, so the new value has to be taken before the old
        // one is freed; the other order would read freed memory.
        outer = inner;
        EXPECT_EQ(outer.Get<std::string>(), "inner text");

        CVariant again(Box{CVariant(std::string("moved inner"))});
        // GetHolder gives a const pointer; casting it away is allowed because the variant itself
        // is not const.
        CVariant& movable = static_cast<Box*>(const_cast<CVariant::IHolder*>(again.GetHolder())->GetValue())->inner;
        again = std::move(movable);
        EXPECT_EQ(again.Get<std::string>(), "moved inner");
    }
    // Both boxes and their strings must be gone, including the box whose inner variant was moved
    // out.
    EXPECT_EQ(LiveBlocks(), live);
}

// A heap value whose copy fails.
struct FailingCopy {
    // Too large for the value word, which forces the heap path.
    char bytes[24] = {};
    FailingCopy() = default;
    // Moving has to work, since the source variant below is built from a temporary; just the copy
    // throws.
    FailingCopy(FailingCopy&&) = default;
    FailingCopy(const FailingCopy&) { throw std::runtime_error("copy failed"); }
    bool operator==(const FailingCopy&) const { return true; }
};

TEST(Variant, FailedCopyLeavesTheTargetAsItWasAndLeaksNothing) {
    const std::int64_t live = LiveBlocks();
    {
        const CVariant source{FailingCopy{}};
        CVariant target(std::string("kept"));
        // The copy is made before the target gives up its value, so a throw in between leaves
        // "kept" in place.
        EXPECT_THROW(target = source, std::runtime_error);
        EXPECT_EQ(target.Get<std::string>(), "kept");
        EXPECT_THROW(CVariant copy(source), std::runtime_error);
    }
    // Memory obtained for a holder whose copy then failed must have been returned.
    EXPECT_EQ(LiveBlocks(), live);
}

// ---- Field converters -----------------------------------------------------

TEST(VariantField, GettersMakeTheShownType) {
    // A signed byte is widened to int, so the result equals CVariant(-1), which holds an int; as
    // equality is strict about type, a variant holding an int8 would not match.
    const std::int8_t negative = -1;
    EXPECT_EQ(CVariant::Make<std::int8_t>(&negative), CVariant(-1));
    // An unsigned byte keeps its own type. 200 is above 127, so a signed reading would show up as
    // -56.
    const std::uint8_t byte = 200;
    EXPECT_EQ(CVariant::Make<std::uint8_t>(&byte), CVariant(std::uint8_t{200}));
    const std::int32_t i32 = -5;
    EXPECT_EQ(CVariant::Make<std::int32_t>(&i32), CVariant(-5));
    const std::uint32_t u32 = 4000000000u;
    EXPECT_EQ(CVariant::Make<std::uint32_t>(&u32), CVariant(4000000000u));
    const float f = 2.5f;
    EXPECT_EQ(CVariant::Make<float>(&f), CVariant(2.5f));
    const double d = -0.25;
    EXPECT_EQ(CVariant::Make<double>(&d), CVariant(-0.25));
    const std::int64_t i64 = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(CVariant::Make<std::int64_t>(&i64), CVariant(i64));
    const std::uint64_t u64 = ~0ull;
    EXPECT_EQ(CVariant::Make<std::uint64_t>(&u64), CVariant(u64));
    CVariant out(std::string("replaced"));
    // The form with an output argument drops the string held before and returns the same variant.
    EXPECT_EQ(&CVariant::Make<std::int32_t>(out, &i32), &out);
    EXPECT_EQ(out, CVariant(-5));
}

// The byte is tested against zero and turned into a proper true or false. The results are
// therefore equal to CVariant(true) for 0x02 and 0xFF alike.
TEST(VariantField, BoolGetterTakesAnyNonZeroByteAsTrue) {
    for (const unsigned char byte : {0x00, 0x01, 0x02, 0x80, 0xFF}) {
        const CVariant value = CVariant::Make<bool>(&byte);
        EXPECT_EQ(value.Get<bool>(), byte != 0) << int(byte);
        EXPECT_EQ(value, CVariant(byte != 0)) << int(byte);
    }
    // A 32-bit BOOL field read through its first byte.
    const std::uint32_t wide = 0x0100;
    // In little-endian order the bytes are 00 01 00 00, so the first one is zero and the result is
    // false, although the whole number is not.
    EXPECT_EQ(CVariant::Make<bool>(&wide), CVariant(false));
}

TEST(VariantField, SettersStoreTheFieldWidth) {
    std::int8_t i8 = 0;
    // The setter takes an int and stores its low byte: 300 is 0x12C, and 0x2C is 44.
    CVariant::Store<std::int8_t>(&i8, CVariant(300));
    EXPECT_EQ(i8, 44);
    CVariant::Store<std::int8_t>(&i8, CVariant(-1));
    EXPECT_EQ(i8, -1);
    unsigned char flag = 0;
    CVariant::Store<bool>(&flag, CVariant(true));
    EXPECT_EQ(flag, 1);
    std::uint64_t u64 = 0;
    // Bit 40 lies above the low 32 bits, so a store of half the width would leave 0.
    CVariant::Store<std::uint64_t>(&u64, CVariant(std::uint64_t{1} << 40));
    EXPECT_EQ(u64, std::uint64_t{1} << 40);
    double d = 0;
    CVariant::Store<double>(&d, CVariant(1.5));
    EXPECT_EQ(d, 1.5);
}

// The type is checked before the field is written, so a refused store changes nothing. The value 5
// would fit the unsigned field, yet an int is refused.
TEST(VariantField, SetterOfAnotherTypeThrowsAndLeavesTheField) {
    std::uint32_t u32 = 17;
    EXPECT_EQ(ThrownMessage([&] { CVariant::Store<std::uint32_t>(&u32, CVariant(5)); }),
              Mismatch(typeid(std::uint32_t), typeid(int)));
    EXPECT_EQ(u32, 17u);
    std::int8_t i8 = 3;
    // The signed byte setter asks for an int, matching what its getter makes, so even a variant
    // holding an int8 is a mismatch.
    EXPECT_EQ(ThrownMessage([&] { CVariant::Store<std::int8_t>(&i8, CVariant(std::int8_t{4})); }),
              Mismatch(typeid(int), typeid(std::int8_t)));
    EXPECT_EQ(i8, 3);
    float f = 1;
    EXPECT_EQ(ThrownMessage([&] { CVariant::Store<float>(&f, CVariant()); }), "Empty value is queried");
    EXPECT_EQ(f, 1);
}

TEST(Variant, EmptyConstantIsEmpty) {
    EXPECT_TRUE(CVariant::Empty().IsEmpty());
    // One shared object is returned on each call, so a reference to it does not dangle like one to
    // a temporary would.
    EXPECT_EQ(&CVariant::Empty(), &CVariant::Empty());
}

}  // namespace
