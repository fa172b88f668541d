/*
 * Decodes generated ASTC images on many threads at once and compares the result bit for bit with
 * each image's whole-image decode. One driver runs a counting callback on its threads and adds up
 * the returned mismatches, which both tests expect to be zero. The first test decodes block by
 * block with contexts leased from one shared pool per footprint; the second reads through streams
 * made by registered Vulkan formats. Images, pools and formats are built before the threads start
 * and outlive them, because the driver joins before it returns.
 */
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ASTCTestImages.h"
#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// Many threads decoding at once, of the same footprint and of different ones,
// give the codec's single-threaded whole-image result: through shared pools,
// and through the format streams.
namespace {

using Tolk::ASTCContextPool;
using Tolk::Testing::ASTCContent;
using Tolk::Testing::ASTCFootprint;
using Tolk::Testing::ASTCTestImage;

// The sum of count(thread, round) over several rounds on each of more threads
// than the pool keeps idle contexts, so that some leases create and free
// contexts of their own.
template <class Count>
std::size_t SumOverThreadsAndRounds(Count count) {
    constexpr unsigned kThreads = ASTCContextPool::kIdleSlots + 4;
    constexpr unsigned kRounds = 6;
    std::atomic<std::size_t> sum{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. sum and count are
        // references, valid until the joins below, and all threads call the same count object, so
        // it must tolerate concurrent calls.
        threads.emplace_back([&sum, &count, t] {
            for (unsigned round = 0; round < kRounds; ++round) sum += count(t, round);
        });
    }
    for (std::thread& thread : threads) thread.join();
    return sum.load();
}

// Texels of the image whose bits differ from the whole-image decode.
std::size_t CountMismatches(const ASTCTestImage& image, ASTCContextPool& pool) {
    const ASTCFootprint fp = image.footprint;
    std::size_t mismatches = 0;
    Tolk::ASTCImageBlock decoded{};
    for (unsigned by = 0; by < image.BlockRows(); ++by) {
        for (unsigned bx = 0; bx < image.BlocksPerRow(); ++bx) {
            // A lease per block, so that contexts change hands between threads all the time.
            const ASTCContextPool::Lease lease = pool.Acquire();
            // Blocks lie row by row, 16 bytes each: with 4 blocks per row, by = 1 and bx = 2 give
            // block 6, at byte 96.
            const std::size_t block = std::size_t{by} * image.BlocksPerRow() + bx;
            Tolk::DecodeASTCBlock(lease.Context(), fp.width, fp.height, &image.blocks[block * 16], decoded);
            // The bounds leave out the part of an edge block outside the image: at width 14 with
            // 4-wide blocks, bx = 3 compares only dx 0 and 1. Each differing channel counts, so
            // one texel can add up to four.
            for (unsigned dy = 0; dy < fp.height && by * fp.height + dy < image.height; ++dy)
                for (unsigned dx = 0; dx < fp.width && bx * fp.width + dx < image.width; ++dx)
                    for (unsigned c = 0; c < 4; ++c)
                        if (!Tolk::Testing::SameBits(decoded.texels[(dy * fp.width + dx) * 4 + c],
                                                     image.DecodedTexel(bx * fp.width + dx, by * fp.height + dy)[c]))
                            ++mismatches;
        }
    }
    return mismatches;
}

TEST(ASTCConcurrentDecode, ThreadsOnSharedPoolsMatchTheSingleThreadedDecode) {
    const std::array<ASTCFootprint, 3> footprints = {{{4, 4}, {8, 6}, {12, 12}}};
    std::vector<ASTCTestImage> images;
    std::vector<std::unique_ptr<ASTCContextPool>> pools;
    for (const ASTCFootprint fp : footprints) {
        pools.push_back(std::make_unique<ASTCContextPool>(fp.width, fp.height));
        // Each footprint adds its LDR image, then its HDR one, so images 2i and 2i + 1 belong to
        // pool i. The sizes leave partial blocks at the right and bottom: 14 x 11 for 4 x 4.
        for (const ASTCContent content : {ASTCContent::LDR, ASTCContent::HDR})
            images.push_back(Tolk::Testing::MakeASTCTestImage(fp, 3 * fp.width + 2, 2 * fp.height + 3, content));
    }

    const std::size_t mismatches = SumOverThreadsAndRounds([&](unsigned thread, unsigned round) {
        // Six rounds over six images take each thread through every image once, with neighbouring
        // threads on different images in the same round.
        const std::size_t which = (thread + round) % images.size();
        return CountMismatches(images[which], *pools[which / 2]);
    });
    EXPECT_EQ(mismatches, 0u);
}

// Texels a stream over the image reports with other bits than the whole-image decode.
std::size_t CountStreamMismatches(const Tolk::PixelFormat& format, const ASTCTestImage& image) {
    const Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(
        Tolk::Testing::MakePlane(Tolk::Testing::ExactBytes(image.blocks), image.width, image.height, 0));
    std::size_t mismatches = 0;
    // Counted so that a stream ending early cannot pass: a wrong total adds one mismatch below.
    std::size_t reported = 0;
    while (!stream->IsAtEnd()) {
        const Tolk::PixelValue* value = stream->Read();
        ++reported;
        // The expected texel is looked up at the position the stream reports, so the comparison
        // does not depend on the walk's order.
        const float* expected = image.DecodedTexel(static_cast<unsigned>(value->x), static_cast<unsigned>(value->y));
        for (unsigned c = 0; c < 4; ++c)
            if (!Tolk::Testing::SameBits(static_cast<float>(value->values[c + 1]), expected[c])) ++mismatches;
    }
    return mismatches + (reported == std::size_t{image.width} * image.height ? 0 : 1);
}

TEST(ASTCConcurrentDecode, StreamsOnManyThreadsMatchTheSingleThreadedDecode) {
    struct Footprint {
        ASTCFootprint footprint;
        std::uint64_t unorm;  // Vulkan numbers
        std::uint64_t srgb;
    };
    const std::array<Footprint, 3> footprints = {{
        {{5, 5}, VK_FORMAT_ASTC_5x5_UNORM_BLOCK, VK_FORMAT_ASTC_5x5_SRGB_BLOCK},
        {{10, 8}, VK_FORMAT_ASTC_10x8_UNORM_BLOCK, VK_FORMAT_ASTC_10x8_SRGB_BLOCK},
        {{12, 10}, VK_FORMAT_ASTC_12x10_UNORM_BLOCK, VK_FORMAT_ASTC_12x10_SRGB_BLOCK},
    }};
    std::vector<ASTCTestImage> images;
    std::vector<const Tolk::PixelFormat*> formats;
    for (const Footprint& f : footprints) {
        const ASTCFootprint fp = f.footprint;
        for (const ASTCContent content : {ASTCContent::LDR, ASTCContent::HDR}) {
            images.push_back(Tolk::Testing::MakeASTCTestImage(fp, 4 * fp.width - 1, 3 * fp.height + 2, content));
            // LDR content goes through the UNORM format and HDR through the sRGB one; both are
            // held to the same decode, with no sRGB conversion expected. Formats and images are
            // pushed in step, so one index picks a matching pair.
            const std::uint64_t number = content == ASTCContent::LDR ? f.unorm : f.srgb;
            formats.push_back(Tolk::GetPixelFormatByCode(Tolk::MakeFormatCode(Tolk::FormatApi::Vulkan, number)));
        }
    }

    const std::size_t mismatches = SumOverThreadsAndRounds([&](unsigned thread, unsigned round) {
        // 5 shares no factor with 6, so threads 0, 1 and 2 start at images 0, 5 and 4, and each
        // still visits all six in its six rounds.
        const std::size_t which = (thread * 5 + round) % images.size();
        return CountStreamMismatches(*formats[which], images[which]);
    });
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
