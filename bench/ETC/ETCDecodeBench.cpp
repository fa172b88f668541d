#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/ETCBlocks.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/PAL/SharedByteRange.h"

// Million texels per second of the ETC and EAC decoders: the raw rate (decode
// each block, then read every texel's channel values into a plain array of
// doubles, as the streams hand them out) and the rate through a format's
// input stream.
namespace {

// 256 x 256 texels: the blocks and the output stay in cache, so the figures
// are the decoders' own.
constexpr std::size_t kBlocks = 64 * 64;
constexpr std::size_t kTexelsPerBlock = 16;

std::vector<std::uint8_t> RandomBytes(std::size_t count) {
    std::mt19937_64 random(0x5EED);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// ETC1 blocks keep every differential sum in 0..31 (no ETC2 mode): an
// out-of-range delta becomes 0.
std::vector<std::uint8_t> ETC1Blocks() {
    std::vector<std::uint8_t> bytes = RandomBytes(kBlocks * 8);
    for (std::size_t block = 0; block < kBlocks; ++block) {
        std::uint8_t* b = &bytes[block * 8];
        if ((b[3] & 2) == 0) continue;
        for (int channel = 0; channel < 3; ++channel) {
            const int base = b[channel] >> 3;
            const int delta = static_cast<int>((b[channel] & 7) ^ 4) - 4;
            if (base + delta < 0 || base + delta > 31) b[channel] &= 0xF8;
        }
    }
    return bytes;
}

template <class B>
void RawDecode(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kBytes = sizeof(typename B::PixelBlock);
    const std::size_t blocks = bytes.size() / kBytes;
    typename B::DecodedBlock decoded{};
    double texels[kTexelsPerBlock][Tolk::kChannelCount] = {};
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks; ++b) {
            B::Decode(decoded, Tolk::BlockBytes<kBytes>(bytes.data() + b * kBytes, kBytes));
            // A whole-block decoder's loop: unrolled, so each texel's index is a constant.
#pragma GCC unroll 16
            for (std::uint32_t t = 0; t < kTexelsPerBlock; ++t) B::ReadTexel(decoded, t, texels[t]);
            benchmark::DoNotOptimize(texels);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocks * kTexelsPerBlock));
}

template <class B>
void RawDecodeRandom(benchmark::State& state) {
    RawDecode<B>(state, RandomBytes(kBlocks * sizeof(typename B::PixelBlock)));
}

void BM_RawETC1(benchmark::State& state) { RawDecode<Tolk::Block_ETC_RGB_pixels<0>>(state, ETC1Blocks()); }
BENCHMARK(BM_RawETC1);
BENCHMARK(RawDecodeRandom<Tolk::Block_ETC_RGB_pixels<0>>)->Name("BM_RawETC2RGB");
BENCHMARK(RawDecodeRandom<Tolk::Block_ETC_RGB_pixels<1>>)->Name("BM_RawETC2PunchThrough");
BENCHMARK(RawDecodeRandom<Tolk::Block_ETC_RGBA_pixels>)->Name("BM_RawETC2RGBA");
BENCHMARK(RawDecodeRandom<Tolk::Block_ETC2_channel<1, 0, 1>>)->Name("BM_RawEACR11");
BENCHMARK(RawDecodeRandom<Tolk::Block_ETC_RG_pixels<0>>)->Name("BM_RawEACRG11");

void StreamRead(benchmark::State& state, std::uint64_t glInternalFormat) {
    constexpr std::uint64_t kSide = 256;
    const Tolk::PixelFormat& format =
        *Tolk::GetPixelFormatByCode(Tolk::MakeFormatCode(Tolk::FormatApi::GLInternalFormat, glInternalFormat));
    const std::vector<std::uint8_t> random = RandomBytes(format.GetPlaneSize(0, {kSide, kSide}));
    Tolk::PlaneDesc plane;
    plane.data = SharedByteRange::Allocate(random.size());
    std::copy(random.begin(), random.end(), plane.data.begin());
    plane.size = {kSide, kSide};
    const Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    for (auto _ : state) {
        stream->Rewind();
        while (!stream->IsAtEnd()) benchmark::DoNotOptimize(stream->Read()->values[1]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSide * kSide));
}

void BM_StreamETC2RGB(benchmark::State& state) { StreamRead(state, GL_COMPRESSED_RGB8_ETC2); }
void BM_StreamETC2PunchThrough(benchmark::State& state) {
    StreamRead(state, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
}
void BM_StreamETC2RGBA(benchmark::State& state) { StreamRead(state, GL_COMPRESSED_RGBA8_ETC2_EAC); }
void BM_StreamEACR11(benchmark::State& state) { StreamRead(state, GL_COMPRESSED_R11_EAC); }
void BM_StreamEACRG11(benchmark::State& state) { StreamRead(state, GL_COMPRESSED_RG11_EAC); }
BENCHMARK(BM_StreamETC2RGB);
BENCHMARK(BM_StreamETC2PunchThrough);
BENCHMARK(BM_StreamETC2RGBA);
BENCHMARK(BM_StreamEACR11);
BENCHMARK(BM_StreamEACRG11);

}  // namespace
