#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/BC6HDecoder.h"
#include "PixelFormats/BlockCompressed/BC7Decoder.h"

// Raw decode rates in texels per second: every block decoded and all its
// texels' channel values read into a plain array, over random blocks of
// every mode (64 KiB, so the blocks stay in cache).
namespace {

constexpr std::size_t kBlocks = 4096;
constexpr std::size_t kTexelsPerBlock = 16;

using Blocks = std::vector<std::array<std::uint8_t, 16>>;

template <class SetMode>
Blocks RandomBlocks(std::uint64_t seed, SetMode setMode) {
    std::mt19937_64 random(seed);
    Blocks blocks(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        for (std::uint8_t& byte : blocks[i]) byte = static_cast<std::uint8_t>(random());
        setMode(blocks[i][0], i);
    }
    return blocks;
}

Blocks RandomBC7Blocks() {
    return RandomBlocks(7, [](std::uint8_t& first, std::size_t i) {
        const unsigned mode = i % 8;
        first = static_cast<std::uint8_t>((first & ~((2u << mode) - 1)) | (1u << mode));
    });
}

Blocks RandomBC6HBlocks() {
    constexpr std::array<std::uint8_t, 14> kModes = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15};
    return RandomBlocks(6, [&](std::uint8_t& first, std::size_t i) {
        const unsigned mode = kModes[i % kModes.size()];
        const unsigned bits = mode < 2 ? 0x03 : 0x1F;
        first = static_cast<std::uint8_t>((first & ~bits) | mode);
    });
}

template <class Decoded, class Decode>
void DecodeAndRead(benchmark::State& state, const Blocks& blocks, Decode decode) {
    Decoded decoded;
    std::array<std::array<double, 9>, kTexelsPerBlock> values{};
    for (auto _ : state) {
        for (const auto& block : blocks) {
            decode(decoded, block);
            for (std::size_t t = 0; t < kTexelsPerBlock; ++t) decoded.ReadTexel(t, values[t].data());
            benchmark::DoNotOptimize(values);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocks.size() * kTexelsPerBlock));
}

void BM_RawBC6HUnsigned(benchmark::State& state) {
    DecodeAndRead<Tolk::Block_bc6x4x4_uint_pixels<0>>(state, RandomBC6HBlocks(), Tolk::DecodeBC6HUnsignedBlock);
}

void BM_RawBC6HSigned(benchmark::State& state) {
    DecodeAndRead<Tolk::Block_bc6x4x4_uint_pixels<1>>(state, RandomBC6HBlocks(), Tolk::DecodeBC6HSignedBlock);
}

void BM_RawBC7(benchmark::State& state) {
    DecodeAndRead<Tolk::Block_bc7x4x4_uint_pixels>(state, RandomBC7Blocks(), Tolk::DecodeBC7Block);
}

BENCHMARK(BM_RawBC6HUnsigned);
BENCHMARK(BM_RawBC6HSigned);
BENCHMARK(BM_RawBC7);

}  // namespace
