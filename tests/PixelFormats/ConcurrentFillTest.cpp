/*
 * Two tests of the format registry under threads, and their order matters. The first releases 16
 * threads at once into the first lookups of the process, then compares what each thread saw with
 * thread 0 and with the registry after the joins. The second starts from the sealed registry this
 * leaves and builds new formats while four readers keep looking codes up; the table must stay as
 * it was.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

// Runs alone in its own process, so the threads below make the first lookups.
namespace Tolk {
namespace {

struct Seen {
    std::vector<const PixelFormat*> formats;
    std::vector<PixelFormatRegistry::Entry> entries;
    bool sealed = false;
};

TEST(RegistryConcurrentFillTest, FirstLookupsOfManyThreadsSeeOneCompleteRegistry) {
    constexpr int kThreads = 16;
    const std::vector<FormatCode> codes = {0, 1, 2, 3, 4, 5, 6, 7, 0x030000000000001Cu, 0x0500000000000001u};
    // One slot per thread, sized before the first thread starts: a thread writes its own slot
    // alone, so no lock is needed, and the joins make the writes visible to the checks below.
    std::vector<Seen> seen(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            Seen& mine = seen[t];
            for (const FormatCode code : codes) mine.formats.push_back(GetPixelFormatByCode(code));
            mine.entries = GetInitializedPixelFormatRegistry().Entries();
            mine.sealed = GetInitializedPixelFormatRegistry().IsSealed();
        });
    }
    while (ready.load() != kThreads) std::this_thread::yield();
    // Set once ready has reached 16, so the threads are already spinning and their first lookups
    // overlap. Without the gate the first thread could finish the fill before the others start.
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads) thread.join();

    const std::vector<PixelFormatRegistry::Entry> final = GetPixelFormatRegistry().Entries();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(seen[t].sealed) << t;
        EXPECT_EQ(seen[t].formats, seen[0].formats) << t;
        EXPECT_EQ(seen[t].entries, final) << t;
        for (const PixelFormat* format : seen[t].formats) EXPECT_NE(format, nullptr);
    }
    EXPECT_EQ(seen[0].formats[1], PixelFormat::R8G8B8A8_UNORM);
    // Code 7 resolves to UNDEFINED, not to null, which is why the loop above can ask for non-null
    // on the whole list.
    EXPECT_EQ(seen[0].formats[7], PixelFormat::UNDEFINED);
}

template <FormatCode Code>
using LateFormat = PixelFormatCommon<Code, FormatFlags::None, SimplePixelFormatBase<R8UintPixel>>;

// Runs after the test above: the registry is filled and sealed. Formats built
// now must not touch the table that lock-free lookups are reading.
TEST(RegistryConcurrentFillTest, FormatsBuiltAfterTheFillDoNotRaceWithLookups) {
    ASSERT_TRUE(GetInitializedPixelFormatRegistry().IsSealed());
    // Read after the assertion has forced the fill, so the number is that of the sealed table and
    // can be compared at the end.
    const std::size_t before = GetPixelFormatRegistry().Size();
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire)) {
                EXPECT_EQ(GetPixelFormatByCode(1), PixelFormat::R8G8B8A8_UNORM);
                // This is the code of LATE1 built below: building the format must not make the
                // code resolvable.
                EXPECT_EQ(GetPixelFormatByCode(0x05000000000000B1u), PixelFormat::UNDEFINED);
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const LateFormat<0x05000000000000B1u> first("LATE1");
        const LateFormat<0x05000000000000B2u> second("LATE2");
        EXPECT_EQ(first.GetCode(), 0x05000000000000B1u);
    }
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(GetPixelFormatRegistry().Size(), before);
}

}  // namespace
}  // namespace Tolk
