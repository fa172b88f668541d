#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Test images compressed by the ASTC codec itself, and its whole-image
// decode of them: the oracle every per-block decode is held against.
namespace Tolk::Testing {

struct ASTCFootprint {
    unsigned width;
    unsigned height;
};

// The fourteen two-dimensional footprints in the order of their format numbers.
inline constexpr std::array<ASTCFootprint, 14> kASTCFootprints = {{
    {4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {8, 5}, {8, 6},
    {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12},
}};

// LDR: 8-bit colours compressed in the LDR profile. HDR: float colours up to
// about 8 compressed in the HDR profile.
enum class ASTCContent { LDR, HDR };

struct ASTCTestImage {
    ASTCFootprint footprint;
    unsigned width;
    unsigned height;
    std::vector<std::uint8_t> blocks;  // 16 bytes per block, blocks in row-major order
    std::vector<float> decoded;        // the whole-image decode: width x height texels of 4 floats

    unsigned BlocksPerRow() const { return (width + footprint.width - 1) / footprint.width; }
    unsigned BlockRows() const { return (height + footprint.height - 1) / footprint.height; }
    const float* DecodedTexel(unsigned x, unsigned y) const { return &decoded[(std::size_t{y} * width + x) * 4]; }
};

// A width x height image of `content` compressed with `footprint`; aborts the
// test when the codec fails.
ASTCTestImage MakeASTCTestImage(ASTCFootprint footprint, unsigned width, unsigned height, ASTCContent content);

// The codec's decode of whole blocks into a width x height float image, in
// the HDR profile with a decompress-only context of its own.
std::vector<float> DecodeWholeASTCImage(ASTCFootprint footprint, unsigned width, unsigned height,
                                        const std::vector<std::uint8_t>& blocks);

// True when the floats have the same bits (NaN payloads included).
bool SameBits(float a, float b);

}  // namespace Tolk::Testing
