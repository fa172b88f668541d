/*
 * Feeds 4096 seeded random blocks, 512 of each mode, to both decoders and compares every channel.
 * The blocks are passed to a script as one file with the image size 256 by 256, and its output is
 * read as image rows, while DecodeBC7BlockCore works block by block; the test therefore maps each
 * texel to its pixel. Without Python and PIL the test is skipped.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "PixelFormats/BlockCompressed/BC7Decoder.h"

// Random blocks of every mode against Pillow's BC7 decoder, an independent
// implementation with 8-bit output: each value v must be the single product
// k * (float)(1/255) of Pillow's byte k, so that k = round(v * 255).
namespace Tolk {
namespace {

constexpr unsigned kBlocksPerRow = 64;
constexpr unsigned kBlockRows = 64;
constexpr const char* kPython = "/usr/bin/python3";

std::vector<std::uint8_t> RandomBlocksOfEveryMode() {
    std::mt19937_64 random(0xBC7);
    std::vector<std::uint8_t> bytes(kBlocksPerRow * kBlockRows * 16);
    for (std::size_t block = 0; block < kBlocksPerRow * kBlockRows; ++block) {
        std::uint8_t* b = bytes.data() + 16 * block;
        for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(random());
        const unsigned mode = block % 8;
        // Clears the bits up to and including the mode bit, then sets that bit, which leaves it
        // the lowest one set. Mode 2: the mask (2 << 2) - 1 = 7 clears three bits and 4 is put in.
        b[0] = static_cast<std::uint8_t>((b[0] & ~((2u << mode) - 1)) | (1u << mode));
    }
    return bytes;
}

bool PillowIsAvailable() {
    const std::string probe = std::string(kPython) + " -c 'import PIL' 2>/dev/null";
    return std::system(probe.c_str()) == 0;
}

std::vector<std::uint8_t> DecodeWithPillow(const std::vector<std::uint8_t>& blocks) {
    const std::string in = ::testing::TempDir() + "bc7_pillow_blocks.bin";
    const std::string out = ::testing::TempDir() + "bc7_pillow_rgba.bin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script starts.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(blocks.data()),
                                              static_cast<std::streamsize>(blocks.size()));
    const std::string command = std::string(kPython) + " '" + SKORNE_PILLOW_BC7_SCRIPT + "' '" + in + "' " +
                                std::to_string(4 * kBlocksPerRow) + " " + std::to_string(4 * kBlockRows) + " '" +
                                out + "'";
    // An empty result makes the caller's size assertion fail before any pixel is indexed.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream result(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>()};
}

TEST(BC7PillowTest, RandomBlocksOfEveryModeMatchPillowExactly) {
    if (!PillowIsAvailable()) GTEST_SKIP() << kPython << " cannot import PIL (Debian python3-pil)";
    const std::vector<std::uint8_t> blocks = RandomBlocksOfEveryMode();
    const std::vector<std::uint8_t> rgba = DecodeWithPillow(blocks);
    constexpr std::size_t kWidth = 4 * kBlocksPerRow;
    ASSERT_EQ(rgba.size(), kWidth * 4 * kBlockRows * 4);
    const float inverse255 = std::bit_cast<float>(0x3B808081u);
    int mismatches = 0;
    for (std::size_t block = 0; block < kBlocksPerRow * kBlockRows; ++block) {
        BC7Texels texels;
        DecodeBC7BlockCore(std::span<const std::uint8_t, 16>(blocks.data() + 16 * block, 16), texels);
        for (std::size_t t = 0; t < 16; ++t) {
            // Block 65 is the second of the second row, so its texel 6 is pixel x = 4 + 2, y = 4 +
            // 1.
            const std::size_t x = 4 * (block % kBlocksPerRow) + t % 4;
            const std::size_t y = 4 * (block / kBlocksPerRow) + t / 4;
            for (std::size_t c = 0; c < 4; ++c) {
                const std::uint8_t k = rgba[4 * (y * kWidth + x) + c];
                const float v = texels[t][c];
                if (std::lround(v * 255.0) == k && v == static_cast<float>(k) * inverse255) continue;
                // Only the first ten are reported singly; the count goes on for the final check.
                if (++mismatches <= 10)
                    ADD_FAILURE() << "block " << block << " (mode " << block % 8 << ") texel " << t << " channel "
                                  << c << ": " << v << " against Pillow's " << int{k};
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace Tolk
