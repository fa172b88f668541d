#include <benchmark/benchmark.h>
#include <squish.h>

#include <cstdint>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"
#include "PixelFormats/BlockCompressed/R1Blocks.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/PAL/SharedByteRange.h"

// Million texels per second of the block families: the raw rate (decode each
// block, then read every texel's channel values into a plain array, as a
// whole-block decoder does), the rate through the format's input stream, and
// libsquish's decoder over the same blocks in the same run.
namespace {

// 256 x 256 texels of 4 x 4 blocks: the blocks and the output stay in cache,
// so the figures are the decoders' own.
constexpr std::size_t kBlocks = 64 * 64;

std::vector<std::uint8_t> RandomBytes(std::size_t count) {
    std::mt19937 random(2024);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

template <class B>
void RawDecode(benchmark::State& state) {
    constexpr std::size_t kBytes = sizeof(typename B::PixelBlock);
    constexpr std::uint32_t kTexels = B::kBlockWidth * B::kBlockHeight;
    const std::size_t blocks = kBlocks * 16 / kTexels;
    const std::vector<std::uint8_t> bytes = RandomBytes(blocks * kBytes);
    Tolk::BlockTexelDecoder<B> decoder;
    Tolk::BlockTexelValues<B::kBlockWidth, B::kBlockHeight> texels = {};
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks; ++b) {
            decoder.Decode(Tolk::BlockBytes<kBytes>(bytes.data() + b * kBytes, kBytes), texels);
            benchmark::DoNotOptimize(texels);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocks * kTexels));
}

void StreamRead(benchmark::State& state, std::uint32_t dxgi) {
    constexpr std::uint64_t width = 256;
    constexpr std::uint64_t height = 256;
    const Tolk::PixelFormat& format = *Tolk::GetPixelFormatByDXGIFormat(dxgi);
    const std::vector<std::uint8_t> random = RandomBytes(format.GetPlaneSize(0, {width, height}));
    Tolk::PlaneDesc plane;
    plane.data = SharedByteRange::Allocate(random.size());
    std::copy(random.begin(), random.end(), plane.data.begin());
    plane.size = {width, height};
    const Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    for (auto _ : state) {
        stream->Rewind();
        while (!stream->IsAtEnd()) benchmark::DoNotOptimize(stream->Read()->values[1]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * width * height));
}

void Squish(benchmark::State& state, int flags, std::size_t blockBytes) {
    const std::vector<std::uint8_t> bytes = RandomBytes(kBlocks * blockBytes);
    std::uint8_t rgba[64];
    for (auto _ : state) {
        for (std::size_t b = 0; b < kBlocks; ++b) {
            squish::Decompress(rgba, bytes.data() + b * blockBytes, flags);
            benchmark::DoNotOptimize(rgba);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlocks * 16));
}

void BM_RawBC1(benchmark::State& state) { RawDecode<Tolk::bc1_pixels>(state); }
void BM_RawBC2(benchmark::State& state) { RawDecode<Tolk::bc2_pixels>(state); }
void BM_RawBC3(benchmark::State& state) { RawDecode<Tolk::bc3_pixels>(state); }
void BM_RawBC4Unsigned(benchmark::State& state) { RawDecode<Tolk::bc4_uint_pixels>(state); }
void BM_RawBC4Signed(benchmark::State& state) { RawDecode<Tolk::bc4_sint_pixels>(state); }
void BM_RawBC5(benchmark::State& state) { RawDecode<Tolk::bc5_uint_pixels>(state); }
void BM_RawR1(benchmark::State& state) { RawDecode<Tolk::r1_uint_pixels>(state); }
BENCHMARK(BM_RawBC1);
BENCHMARK(BM_RawBC2);
BENCHMARK(BM_RawBC3);
BENCHMARK(BM_RawBC4Unsigned);
BENCHMARK(BM_RawBC4Signed);
BENCHMARK(BM_RawBC5);
BENCHMARK(BM_RawR1);

void BM_StreamBC1(benchmark::State& state) { StreamRead(state, 71); }
void BM_StreamBC2(benchmark::State& state) { StreamRead(state, 74); }
void BM_StreamBC3(benchmark::State& state) { StreamRead(state, 77); }
void BM_StreamBC4Unsigned(benchmark::State& state) { StreamRead(state, 80); }
void BM_StreamBC4Signed(benchmark::State& state) { StreamRead(state, 81); }
void BM_StreamBC5(benchmark::State& state) { StreamRead(state, 83); }
void BM_StreamR1(benchmark::State& state) { StreamRead(state, 66); }
BENCHMARK(BM_StreamBC1);
BENCHMARK(BM_StreamBC2);
BENCHMARK(BM_StreamBC3);
BENCHMARK(BM_StreamBC4Unsigned);
BENCHMARK(BM_StreamBC4Signed);
BENCHMARK(BM_StreamBC5);
BENCHMARK(BM_StreamR1);

// libsquish 1.15 decodes a block passed with its BC4 or BC5 flag as BC1 colour;
// those rows time what it does, not a BC4 or BC5 decode.
void BM_SquishBC1(benchmark::State& state) { Squish(state, squish::kDxt1, 8); }
void BM_SquishBC2(benchmark::State& state) { Squish(state, squish::kDxt3, 16); }
void BM_SquishBC3(benchmark::State& state) { Squish(state, squish::kDxt5, 16); }
void BM_SquishBC4(benchmark::State& state) { Squish(state, squish::kBc4, 8); }
void BM_SquishBC5(benchmark::State& state) { Squish(state, squish::kBc5, 16); }
BENCHMARK(BM_SquishBC1);
BENCHMARK(BM_SquishBC2);
BENCHMARK(BM_SquishBC3);
BENCHMARK(BM_SquishBC4);
BENCHMARK(BM_SquishBC5);

}  // namespace
