/*
 * Holds the ASTC block decoder to two references: the codec's own whole-image decode, which must
 * match bit for bit, and hand-built blocks whose colours are known. Tests lease a context from an
 * ASTCContextPool made for a footprint and pass it to the decoder, directly or through
 * DecodeThroughPool. A decode that fails must show as NaN texels, and a context that cannot be
 * created as std::bad_alloc. The closing tests cover the pool's reuse of contexts and its failure.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "ASTCTestImages.h"
#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"

namespace {

using Tolk::ASTCContextPool;
using Tolk::ASTCImageBlock;
using Tolk::Testing::ASTCContent;
using Tolk::Testing::ASTCFootprint;
using Tolk::Testing::ASTCTestImage;
using Tolk::Testing::SameBits;
using Block = std::array<std::uint8_t, 16>;

// The lease lasts until the function returns, after the decode, so the context is back in the pool
// for the next call.
ASTCImageBlock DecodeThroughPool(ASTCContextPool& pool, const std::uint8_t* bytes) {
    ASTCImageBlock decoded{};
    const ASTCContextPool::Lease lease = pool.Acquire();
    Tolk::DecodeASTCBlock(lease.Context(), pool.BlockWidth(), pool.BlockHeight(), bytes, decoded);
    return decoded;
}

// Every texel of the image, decoded block by block, against the codec's whole-image decode.
void ExpectBlocksMatchWholeImage(const ASTCTestImage& image, ASTCContextPool& pool) {
    const ASTCFootprint fp = image.footprint;
    for (unsigned by = 0; by < image.BlockRows(); ++by) {
        for (unsigned bx = 0; bx < image.BlocksPerRow(); ++bx) {
            // Blocks are stored row by row, 16 bytes each.
            const std::size_t block = std::size_t{by} * image.BlocksPerRow() + bx;
            const ASTCImageBlock decoded = DecodeThroughPool(pool, &image.blocks[block * 16]);
            // A block decodes to its full footprint, but an edge block may reach past the image,
            // where there is nothing to compare. With 4 x 4 blocks and a width of 11, the third
            // block covers columns 8 to 11 and is compared up to 10.
            for (unsigned dy = 0; dy < fp.height && by * fp.height + dy < image.height; ++dy) {
                for (unsigned dx = 0; dx < fp.width && bx * fp.width + dx < image.width; ++dx) {
                    const float* expected = image.DecodedTexel(bx * fp.width + dx, by * fp.height + dy);
                    // Rows are packed by the footprint's width, not by the largest one: in a 6 x 5
                    // block, texel (2, 1) starts at (6 + 2) * 4 = 32.
                    const float* actual = &decoded.texels[(dy * fp.width + dx) * 4];
                    for (unsigned c = 0; c < 4; ++c)
                        ASSERT_TRUE(SameBits(actual[c], expected[c]))
                            << "block (" << bx << ", " << by << ") texel (" << dx << ", " << dy << ") channel " << c
                            << ": " << actual[c] << " != " << expected[c];
                }
            }
        }
    }
}

float LargestValue(const ASTCTestImage& image) {
    float largest = 0;
    // The argument order matters: std::max returns its first argument when the second is NaN, so
    // NaN texels are passed over.
    for (float v : image.decoded) largest = std::max(largest, v);
    return largest;
}

TEST(ASTCBlockDecoder, MatchesTheWholeImageDecodeForEveryFootprint) {
    for (const ASTCFootprint fp : Tolk::Testing::kASTCFootprints) {
        ASTCContextPool pool(fp.width, fp.height);
        for (const ASTCContent content : {ASTCContent::LDR, ASTCContent::HDR}) {
            SCOPED_TRACE(std::to_string(fp.width) + "x" + std::to_string(fp.height) +
                         (content == ASTCContent::LDR ? " LDR" : " HDR"));
            // Neither side a multiple of the footprint: the last column and row of blocks are partial.
            const ASTCTestImage image =
                Tolk::Testing::MakeASTCTestImage(fp, 2 * fp.width + 3, 2 * fp.height + 1, content);
            // Makes sure the HDR image really leaves the 0 to 1 range; otherwise the HDR pass
            // would prove little more than the LDR one.
            if (content == ASTCContent::HDR) {
                EXPECT_GT(LargestValue(image), 1.0f);
            }
            ExpectBlocksMatchWholeImage(image, pool);
        }
    }
}

// A void-extent block: one colour for the whole block, no extent given.
// The HDR flag (bit 9) makes the four 16-bit colours half floats, otherwise UNORM16.
Block VoidExtentBlock(bool hdr, std::array<std::uint16_t, 4> colour) {
    // Bit 9 is the second bit of the second byte, the difference between 0xFD and 0xFF. The last
    // eight bytes start at zero and take the colours, low byte first: a second colour of 0x4000
    // puts 0x00 in byte 10 and 0x40 in byte 11.
    Block block{0xFC, static_cast<std::uint8_t>(hdr ? 0xFF : 0xFD), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (std::size_t c = 0; c < 4; ++c) {
        block[8 + 2 * c] = static_cast<std::uint8_t>(colour[c]);
        block[9 + 2 * c] = static_cast<std::uint8_t>(colour[c] >> 8);
    }
    return block;
}

TEST(ASTCBlockDecoder, DecodesVoidExtentBlocksToTheirColour) {
    struct Case {
        const char* name;
        Block block;
        std::array<float, 4> expected;
    };
    // The LDR values are divided by 65536, with 0xFFFF giving exactly 1, so 0x8000 is 0.5 and not
    // slightly more. Among the half floats, 0x4900 has exponent 3 and fraction 0.25, hence 8 *
    // 1.25 = 10.
    const std::array<Case, 2> cases = {{
        {"LDR", VoidExtentBlock(false, {0x8000, 0x4000, 0x2000, 0xFFFF}), {0.5f, 0.25f, 0.125f, 1.0f}},
        {"HDR", VoidExtentBlock(true, {0x4400, 0x4900, 0x3800, 0x3C00}), {4.0f, 10.0f, 0.5f, 1.0f}},
    }};
    for (const ASTCFootprint fp : {ASTCFootprint{4, 4}, ASTCFootprint{10, 6}, ASTCFootprint{12, 12}}) {
        ASTCContextPool pool(fp.width, fp.height);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(fp.width) + "x" + std::to_string(fp.height));
            const ASTCImageBlock decoded = DecodeThroughPool(pool, c.block.data());
            // An image of exactly one block, so texel t has the same index in both results.
            const std::vector<float> whole = Tolk::Testing::DecodeWholeASTCImage(
                fp, fp.width, fp.height, std::vector<std::uint8_t>(c.block.begin(), c.block.end()));
            for (unsigned t = 0; t < fp.width * fp.height; ++t) {
                for (unsigned channel = 0; channel < 4; ++channel) {
                    EXPECT_EQ(decoded.texels[4 * t + channel], c.expected[channel]) << "texel " << t;
                    EXPECT_TRUE(SameBits(decoded.texels[4 * t + channel], whole[4 * t + channel])) << "texel " << t;
                }
            }
        }
    }
}

TEST(ASTCBlockDecoder, AllZeroBlockIsReservedAndDecodesToNaN) {
    ASTCContextPool pool(6, 5);
    const Block zero{};
    const ASTCImageBlock decoded = DecodeThroughPool(pool, zero.data());
    for (unsigned i = 0; i < 6 * 5 * 4; ++i) EXPECT_TRUE(std::isnan(decoded.texels[i])) << i;
}

TEST(ASTCBlockDecoder, FailedDecodeFillsTheFootprintWithNaN) {
    // A 4 x 4 context asked for an 8 x 8 block needs four blocks of input and refuses the one given.
    ASTCContextPool pool(4, 4);
    const ASTCContextPool::Lease lease = pool.Acquire();
    const Block block = VoidExtentBlock(false, {0x8000, 0x8000, 0x8000, 0x8000});
    ASTCImageBlock decoded{};
    // A marker that tells floats the decoder wrote from those it left alone.
    decoded.texels.fill(7.0f);
    Tolk::DecodeASTCBlock(lease.Context(), 8, 8, block.data(), decoded);
    for (unsigned i = 0; i < 8 * 8 * 4; ++i) ASSERT_TRUE(std::isnan(decoded.texels[i])) << i;
    // The first float after the 8 * 8 * 4 = 256 of the footprint must be untouched.
    EXPECT_EQ(decoded.texels[8 * 8 * 4], 7.0f);

    // A footprint larger than the block's room is refused before the codec sees it.
    Tolk::DecodeASTCBlock(lease.Context(), 13, 12, block.data(), decoded);
    // A refused footprint fills the whole array with NaN, unlike the failed decode above, which
    // stops at the footprint's end.
    for (float v : decoded.texels) ASSERT_TRUE(std::isnan(v));

    // So are more blocks than the room given holds.
    decoded.texels.fill(7.0f);
    // Ten blocks would need 10 * 16 * 4 = 640 floats. The input holds one block, so the refusal
    // has to come before the blocks are read.
    Tolk::DecodeASTCBlocks(lease.Context(), 4, 4, block.data(), 10, decoded.texels);
    for (float v : decoded.texels) ASSERT_TRUE(std::isnan(v));
}

// One call over a row of blocks gives each block's texels, block after block,
// as the whole-image decode gives them.
TEST(ASTCBlockDecoder, BlocksOfOneCallLieOneAfterAnother) {
    for (const ASTCFootprint fp : {ASTCFootprint{4, 4}, ASTCFootprint{6, 5}, ASTCFootprint{12, 12}}) {
        SCOPED_TRACE(std::to_string(fp.width) + "x" + std::to_string(fp.height));
        const ASTCTestImage image = Tolk::Testing::MakeASTCTestImage(fp, 5 * fp.width, fp.height, ASTCContent::HDR);
        ASTCContextPool pool(fp.width, fp.height);
        const ASTCContextPool::Lease lease = pool.Acquire();
        std::vector<float> decoded(5 * fp.width * fp.height * 4);
        Tolk::DecodeASTCBlocks(lease.Context(), fp.width, fp.height, image.blocks.data(), 5, decoded);
        // The output runs block by block and the image row by row. For 6 x 5 blocks, texel 8 of
        // block 2 starts at float (2 * 30 + 8) * 4 = 272 and is the image's column 14, row 1.
        for (unsigned k = 0; k < 5; ++k)
            for (unsigned t = 0; t < fp.width * fp.height; ++t)
                for (unsigned c = 0; c < 4; ++c)
                    ASSERT_TRUE(SameBits(decoded[(k * fp.width * fp.height + t) * 4 + c],
                                         image.DecodedTexel(k * fp.width + t % fp.width, t / fp.width)[c]))
                        << "block " << k << " texel " << t << " channel " << c;
    }
}

TEST(ASTCContextPool, ReusesReturnedContextsAndNeverSharesOne) {
    ASTCContextPool pool(8, 8);
    astcenc_context* first = nullptr;
    {
        // The inner scope ends this lease, which returns the context before the next Acquire; the
        // bare pointer serves for comparison alone.
        const ASTCContextPool::Lease lease = pool.Acquire();
        first = &lease.Context();
    }
    const ASTCContextPool::Lease again = pool.Acquire();
    EXPECT_EQ(&again.Context(), first);
    // The lease "again" is still held here, so the pool has to supply another context.
    const ASTCContextPool::Lease second = pool.Acquire();
    EXPECT_NE(&second.Context(), first);
}

TEST(ASTCContextPool, FailedContextCreationIsAnAllocationFailure) {
    // None of these is a 2D ASTC footprint, not even 6 x 4, whose sides both occur in valid ones.
    // The pool's constructor must accept them, since the throw is expected from Acquire.
    for (const ASTCFootprint fp : {ASTCFootprint{3, 3}, ASTCFootprint{6, 4}, ASTCFootprint{13, 13}}) {
        ASTCContextPool pool(fp.width, fp.height);
        EXPECT_THROW(pool.Acquire(), std::bad_alloc) << fp.width << "x" << fp.height;
    }
}

}  // namespace
