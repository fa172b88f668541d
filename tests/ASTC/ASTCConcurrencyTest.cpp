#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ASTCTestImages.h"
#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"

// Many threads decoding through shared pools, of the same footprint and of
// different ones at once, give the codec's single-threaded whole-image result.
namespace {

using Tolk::ASTCContextPool;
using Tolk::Testing::ASTCContent;
using Tolk::Testing::ASTCFootprint;
using Tolk::Testing::ASTCTestImage;

// Texels of the image whose bits differ from the whole-image decode.
std::size_t CountMismatches(const ASTCTestImage& image, ASTCContextPool& pool) {
    const ASTCFootprint fp = image.footprint;
    std::size_t mismatches = 0;
    Tolk::ASTCImageBlock decoded{};
    for (unsigned by = 0; by < image.BlockRows(); ++by) {
        for (unsigned bx = 0; bx < image.BlocksPerRow(); ++bx) {
            // A lease per block, so that contexts change hands between threads all the time.
            const ASTCContextPool::Lease lease = pool.Acquire();
            const std::size_t block = std::size_t{by} * image.BlocksPerRow() + bx;
            Tolk::DecodeASTCBlock(lease.Context(), fp.width, fp.height, &image.blocks[block * 16], decoded);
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
        for (const ASTCContent content : {ASTCContent::LDR, ASTCContent::HDR})
            images.push_back(Tolk::Testing::MakeASTCTestImage(fp, 3 * fp.width + 2, 2 * fp.height + 3, content));
    }

    // More threads than idle slots, so that some leases create and free contexts of their own.
    constexpr unsigned kThreads = ASTCContextPool::kIdleSlots + 4;
    constexpr unsigned kRounds = 6;
    std::atomic<std::size_t> mismatches{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (unsigned round = 0; round < kRounds; ++round) {
                const std::size_t which = (t + round) % images.size();
                mismatches += CountMismatches(images[which], *pools[which / 2]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0u);
}

}  // namespace
