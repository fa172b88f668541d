#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"

// The whole-block BC1 decode: every form of it (the block structs', the one
// picked for this CPU, the baseline that CPUs without AVX2 run, and the AVX2
// one where this CPU has it) writes, bit for bit, what Decode and ReadTexel
// write, and touches no other entry.
namespace Tolk {
namespace {

using Texels = BlockTexelValues<4, 4>;
using Form = void (*)(BlockBytes<8>, Texels&) noexcept;

template <bool WithAlpha>
std::vector<std::pair<const char*, Form>> Forms() {
    using Struct = std::conditional_t<WithAlpha, bc1_pixels, bc1_noalpha_pixels>;
    std::vector<std::pair<const char*, Form>> forms{
        {"block struct", [](BlockBytes<8> bytes, Texels& texels) noexcept {
             BlockTexelDecoder<Struct>().Decode(bytes, texels);
         }},
        {"picked", &DecodeBC1Texels<WithAlpha>},
        {"baseline", &detail::DecodeBC1TexelsBaseline<WithAlpha>}};
    if (detail::CpuRunsAvx2Texels()) forms.emplace_back("avx2", &detail::DecodeBC1TexelsAvx2<WithAlpha>);
    return forms;
}

// A NaN with a payload no decode produces, in every entry.
void MarkUntouched(Texels& texels) {
    constexpr std::uint64_t kUntouched = 0x7FF4'0000'DEAD'BEEF;
    for (auto& texel : texels)
        for (double& value : texel) std::memcpy(&value, &kUntouched, sizeof value);
}

template <bool WithAlpha>
void ReadTexelByTexel(const StoredBlock<8>& block, Texels& texels) {
    using Half = Block_b5g6r5x4x4_uint_pixels<WithAlpha>;
    Half decoded;
    Half::Decode(decoded, block);
    for (std::uint32_t t = 0; t < 16; ++t) Half::ReadTexel(decoded, t, texels[t]);
}

StoredBlock<8> ColourBlock(std::uint16_t colour0, std::uint16_t colour1, std::uint32_t indices) {
    StoredBlock<8> block{};
    const std::uint64_t word = colour0 | std::uint64_t{colour1} << 16 | std::uint64_t{indices} << 32;
    for (int i = 0; i < 8; ++i) block[i] = static_cast<std::uint8_t>(word >> (8 * i));
    return block;
}

// Every pair of endpoints whose channels all take the values v % 32, v, v % 32
// (so every pair of channel values appears, in both modes, equal ones
// included), then random blocks. Texels 0 to 3 take indices 0 to 3.
std::vector<StoredBlock<8>> TestBlocks() {
    std::mt19937 random(1);
    const auto indices = [&] { return 0xE4u | static_cast<std::uint32_t>(random()) << 8; };
    std::vector<StoredBlock<8>> blocks;
    for (unsigned v0 = 0; v0 < 64; ++v0) {
        for (unsigned v1 = 0; v1 < 64; ++v1) {
            const auto colour = [](unsigned v) { return static_cast<std::uint16_t>((v % 32) << 11 | v << 5 | v % 32); };
            blocks.push_back(ColourBlock(colour(v0), colour(v1), indices()));
        }
    }
    for (int i = 0; i < 20000; ++i)
        blocks.push_back(ColourBlock(static_cast<std::uint16_t>(random()), static_cast<std::uint16_t>(random()),
                                     static_cast<std::uint32_t>(random())));
    return blocks;
}

template <bool WithAlpha>
void ExpectEveryFormToReadAsTheTexelReads() {
    for (const StoredBlock<8>& block : TestBlocks()) {
        Texels expected;
        MarkUntouched(expected);
        ReadTexelByTexel<WithAlpha>(block, expected);
        for (const auto& [name, form] : Forms<WithAlpha>()) {
            Texels decoded;
            MarkUntouched(decoded);
            form(block, decoded);
            ASSERT_EQ(std::memcmp(&decoded, &expected, sizeof decoded), 0)
                << name << " with alpha " << WithAlpha << ", block " << ::testing::PrintToString(block);
        }
    }
}

TEST(BC1TexelsTest, EveryFormReadsAsTheTexelReads) {
    ExpectEveryFormToReadAsTheTexelReads<true>();
    ExpectEveryFormToReadAsTheTexelReads<false>();
}

}  // namespace
}  // namespace Tolk
