/*
 * Builds fixed-seed random BC6H and BC7 blocks, forces a valid mode into each one's first byte,
 * and times decoding them in two ways. The raw benchmarks hand the blocks straight to a decoder
 * function, while the stream benchmarks first copy them into a plane and read that through the
 * format looked up in the registry. Both build their input before the timed loop and report texels
 * as items, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/BC6HDecoder.h"
#include "PixelFormats/BlockCompressed/BC7Decoder.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/PAL/SharedByteRange.h"

// Decode rates in texels per second over random blocks of every mode: raw
// (every block decoded and all its texels' channel values read into a plain
// array; 64 KiB of blocks, so they stay in cache) and through the format's
// input stream (a 1024 x 1024 plane).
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
        // Must follow the random fill, which would otherwise overwrite the mode bits.
        setMode(blocks[i][0], i);
    }
    return blocks;
}

Blocks RandomBC7Blocks() {
    return RandomBlocks(7, [](std::uint8_t& first, std::size_t i) {
        const unsigned mode = i % 8;
        // A BC7 mode is the position of the lowest set bit, so the bits below it are cleared too.
        // For mode 3 the mask (2 << 3) - 1 = 15 clears bits 0 to 3, then 1 << 3 sets bit 3; the
        // upper four bits stay random.
        first = static_cast<std::uint8_t>((first & ~((2u << mode) - 1)) | (1u << mode));
    });
}

Blocks RandomBC6HBlocks() {
    constexpr std::array<std::uint8_t, 14> kModes = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15};
    return RandomBlocks(6, [&](std::uint8_t& first, std::size_t i) {
        const unsigned mode = kModes[i % kModes.size()];
        // Modes 0 and 1 take two bits and the others five. The longer codes all end in binary 10
        // or 11, so they can't be mistaken for the short ones.
        const unsigned bits = mode < 2 ? 0x03 : 0x1F;
        first = static_cast<std::uint8_t>((first & ~bits) | mode);
    });
}

template <class Decoded, class Decode>
void DecodeAndRead(benchmark::State& state, const Blocks& blocks, Decode decode) {
    Decoded decoded;
    double values[kTexelsPerBlock][Tolk::kChannelCount] = {};
    for (auto _ : state) {
        for (const auto& block : blocks) {
            decode(decoded, block);
            for (std::size_t t = 0; t < kTexelsPerBlock; ++t) decoded.ReadTexel(t, values[t]);
            // Makes the compiler treat the values as used; otherwise it could drop the decode and
            // the reads.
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

// The blocks repeated over a plane of `width` x `width` texels.
Tolk::PlaneDesc PlaneOf(const Blocks& blocks, std::uint64_t width) {
    Tolk::PlaneDesc plane;
    // `width` should be a multiple of 4, as the division drops a partial block. A width of 1024
    // gives 256 x 256 = 65536 blocks, so the 4096 source blocks repeat 16 times.
    const std::uint64_t count = (width / 4) * (width / 4);
    plane.data = SharedByteRange::Allocate(count * 16);
    for (std::uint64_t i = 0; i < count; ++i)
        std::memcpy(plane.data.begin() + 16 * i, blocks[i % blocks.size()].data(), 16);
    plane.size = Tolk::Dimensions{width, width};
    return plane;
}

void ReadThroughStream(benchmark::State& state, std::uint32_t dxgiFormat, const Blocks& blocks) {
    constexpr std::uint64_t kWidth = 1024;
    const Tolk::PlaneDesc plane = PlaneOf(blocks, kWidth);
    const Tolk::InputPixelStreamPtr stream = Tolk::GetPixelFormatByDXGIFormat(dxgiFormat)->CreatePlaneInputStream(plane);
    for (auto _ : state) {
        // Each pass leaves the stream at its end; without the rewind, later iterations would read
        // nothing yet still count as full planes.
        stream->Rewind();
        while (!stream->IsAtEnd()) benchmark::DoNotOptimize(stream->Read()->values[1]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWidth * kWidth));
}

void BM_StreamBC6HUnsigned(benchmark::State& state) { ReadThroughStream(state, 95, RandomBC6HBlocks()); }
void BM_StreamBC6HSigned(benchmark::State& state) { ReadThroughStream(state, 96, RandomBC6HBlocks()); }
void BM_StreamBC7(benchmark::State& state) { ReadThroughStream(state, 98, RandomBC7Blocks()); }

BENCHMARK(BM_RawBC6HUnsigned);
BENCHMARK(BM_RawBC6HSigned);
BENCHMARK(BM_RawBC7);
BENCHMARK(BM_StreamBC6HUnsigned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamBC6HSigned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamBC7)->Unit(benchmark::kMillisecond);

}  // namespace
