/*
 * Checks that a variant made in one module can be read, compared, copied, moved and destroyed in
 * another. The VariantModule functions do their part inside the other module, while the tests use
 * CVariant directly on this side. Separate counters show whose memory is in use, and the rule
 * under test is that copying and freeing go through the holder, so a value stays with the module
 * that made it. The tests note the counters, work in an inner scope and compare again once its
 * destructors have run.
 */
#include "StandIns/VariantModule/VariantModule.h"

#include "tests/VariantTree/VariantTreeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tolk::CVariant;
using VariantModule::Colour;
using VariantModule::Handle;
using VariantTreeTest::AllocationCount;
using VariantTreeTest::LiveBlocks;

// Variants made by the module: their holders' vtables and memory are the module's.
TEST(VariantAcrossModules, HeapValueOfTheModuleIsReadComparedAndCopied) {
    const std::int64_t moduleBlocks = VariantModuleLiveBlocks();
    {
        CVariant made;
        VariantModuleMakeColour(&made, 1, 2, 3, 4);
        // Colour does not fit inside the variant, so the module's holder takes one block.
        EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks + 1);
        // The type has to be recognised although its type information was supplied by the other
        // module.
        EXPECT_TRUE(made.CompareType<Colour>());
        EXPECT_EQ(made.Get<Colour>(), (Colour{1, 2, 3, 4}));
        EXPECT_EQ(made, CVariant(Colour{1, 2, 3, 4}));
        EXPECT_NE(made, CVariant(Colour{1, 2, 3, 5}));
        // A different type makes the variants unequal before any value is looked at.
        EXPECT_NE(made, CVariant(Handle{1}));

        // The copy is made by the module's holder, so the module allocates it ...
        const std::int64_t ownBlocks = LiveBlocks();
        CVariant copy(made);
        EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks + 2);
        EXPECT_EQ(LiveBlocks(), ownBlocks);
        EXPECT_EQ(copy, made);
        // ... and frees it when it is destroyed here.
        copy.Reset();
        EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks + 1);
    }
    EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks);
}

// The reverse direction: the holder is made here, and the module copies, compares and resets
// through it. If a block taken on this side were freed by the module's allocator, our count would
// end one too high and the module's one too low, which the two last checks would show.
TEST(VariantAcrossModules, OwnHeapValueHandledInsideTheModuleStaysOurs) {
    const std::int64_t moduleBlocks = VariantModuleLiveBlocks();
    const std::int64_t ownBlocks = LiveBlocks();
    {
        const CVariant ours(Colour{0.5f, 0, 0, 1});
        EXPECT_EQ(VariantModuleReadRed(&ours), 0.5f);
        CVariant copiedThere;
        VariantModuleCopy(&copiedThere, &ours);
        EXPECT_TRUE(VariantModuleEquals(&copiedThere, &ours));
        VariantModuleReset(&copiedThere);
        EXPECT_TRUE(copiedThere.IsEmpty());
        const CVariant other(Handle{3});
        // The module answers -1 when the variant holds no Colour, be it another type or empty.
        EXPECT_EQ(VariantModuleReadRed(&other), -1.0f);
        EXPECT_EQ(VariantModuleReadRed(&CVariant::Empty()), -1.0f);
    }
    EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks);
    EXPECT_EQ(LiveBlocks(), ownBlocks);
}

TEST(VariantAcrossModules, InlineValueOfTheModuleNeverAllocates) {
    const std::uint64_t before = AllocationCount();
    const std::int64_t moduleBlocks = VariantModuleLiveBlocks();
    {
        CVariant made;
        VariantModuleMakeHandle(&made, 42);
        // An inline holder lies at the variant's own address, so equal addresses show that no
        // block was needed.
        EXPECT_EQ(static_cast<const void*>(made.GetHolder()), static_cast<const void*>(&made));
        EXPECT_EQ(made.Get<Handle>().value, 42u);
        CVariant moved(std::move(made));
        CVariant copy = moved;
        EXPECT_EQ(copy, CVariant(Handle{42}));
        EXPECT_TRUE(VariantModuleEquals(&copy, &moved));
        // Reading a moved-from variant is deliberate: a move leaves its source empty.
        EXPECT_TRUE(made.IsEmpty());
    }
    // This counts allocations rather than live blocks, so a block taken and freed again in between
    // would show too.
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks);
}

TEST(VariantAcrossModules, SharedPointerAndStringOfTheModule) {
    const std::int64_t moduleBlocks = VariantModuleLiveBlocks();
    {
        CVariant object;
        VariantModuleMakeObject(&object, 9);
        const auto pointer = object.Get<std::shared_ptr<VariantModule::Object>>();
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(pointer->id, 9);
        // Get handed out a copy of the shared pointer, so the two owners are that copy and the one
        // in the variant.
        EXPECT_EQ(pointer.use_count(), 2);
        // The pointed-to type is part of the held type, so another shared_ptr is refused.
        EXPECT_THROW((void)object.Get<std::shared_ptr<int>>(), std::runtime_error);

        CVariant text;
        VariantModuleMakeString(&text, "made elsewhere");
        EXPECT_EQ(text, CVariant(std::string("made elsewhere")));
        EXPECT_EQ(text.Get<std::string>(), "made elsewhere");

        CVariant number;
        VariantModuleMakeInt(&number, -3);
        EXPECT_EQ(number, CVariant(-3));
        // Both have the same 32 bits, but int and unsigned are different types and so never equal.
        EXPECT_NE(number, CVariant(-3u));
        // Copy-assigning over a module's heap value frees it in the module.
        text = number;
        EXPECT_EQ(text.Get<int>(), -3);
    }
    // The local shared pointer was declared in the scope too; were it still alive, the module's
    // object would be as well.
    EXPECT_EQ(VariantModuleLiveBlocks(), moduleBlocks);
}

}  // namespace
