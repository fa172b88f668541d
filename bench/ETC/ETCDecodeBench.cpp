#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/EACDecoders.h"
#include "PixelFormats/BlockCompressed/ETCDecoders.h"

// Raw decode rates in texels per second: each block is decoded and all 16 of
// its texels are copied into a plain array, as a stream's reads would take them.
namespace {

constexpr std::size_t kBlocks = 1 << 16;  // a 1024 x 1024 texture
constexpr std::int64_t kTexelsPerBlock = 16;

using ColourTexels = std::array<Tolk::ETCColourBlock::Texel, 16>;
using ChannelValues = std::array<std::int16_t, 16>;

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

template <class Decoded, class Texels, class Decode>
void DecodeAndCopy(benchmark::State& state, const std::vector<std::uint8_t>& blocks, std::size_t blockBytes,
                   Decode decode) {
    const std::size_t count = blocks.size() / blockBytes;
    std::vector<Texels> texels(count);
    for (auto _ : state) {
        Decoded decoded{};
        for (std::size_t i = 0; i < count; ++i) {
            decode(decoded, &blocks[i * blockBytes]);
            std::memcpy(&texels[i], &decoded, sizeof(Texels));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * kTexelsPerBlock);
}

struct RGBABlock {
    Tolk::EACChannelBlock alpha;
    Tolk::ETCColourBlock colour;
};

struct RGBlock {
    Tolk::EACChannelBlock red;
    Tolk::EACChannelBlock green;
};

struct RGBATexels {
    ChannelValues alpha;
    ColourTexels colour;
};

struct RGValues {
    ChannelValues red;
    ChannelValues green;
};

void BM_ETC1(benchmark::State& state) {
    DecodeAndCopy<Tolk::ETCColourBlock, ColourTexels>(state, ETC1Blocks(), 8, Tolk::DecodeETC2RGBBlock);
}

void BM_ETC2RGB(benchmark::State& state) {
    DecodeAndCopy<Tolk::ETCColourBlock, ColourTexels>(state, RandomBytes(kBlocks * 8), 8, Tolk::DecodeETC2RGBBlock);
}

void BM_ETC2PunchThrough(benchmark::State& state) {
    DecodeAndCopy<Tolk::ETCColourBlock, ColourTexels>(state, RandomBytes(kBlocks * 8), 8,
                                                      Tolk::DecodeETC2PunchThroughBlock);
}

void BM_ETC2RGBA(benchmark::State& state) {
    DecodeAndCopy<RGBABlock, RGBATexels>(state, RandomBytes(kBlocks * 16), 16,
                                         [](RGBABlock& decoded, const std::uint8_t* bytes) {
                                             Tolk::DecodeEACAlphaBlock(decoded.alpha, bytes);
                                             Tolk::DecodeETC2RGBBlock(decoded.colour, bytes + 8);
                                         });
}

void BM_EACR11(benchmark::State& state) {
    DecodeAndCopy<Tolk::EACChannelBlock, ChannelValues>(state, RandomBytes(kBlocks * 8), 8,
                                                        Tolk::DecodeEACR11UnsignedBlock);
}

void BM_EACRG11(benchmark::State& state) {
    DecodeAndCopy<RGBlock, RGValues>(state, RandomBytes(kBlocks * 16), 16,
                                     [](RGBlock& decoded, const std::uint8_t* bytes) {
                                         Tolk::DecodeEACR11UnsignedBlock(decoded.red, bytes);
                                         Tolk::DecodeEACR11UnsignedBlock(decoded.green, bytes + 8);
                                     });
}

BENCHMARK(BM_ETC1);
BENCHMARK(BM_ETC2RGB);
BENCHMARK(BM_ETC2PunchThrough);
BENCHMARK(BM_ETC2RGBA);
BENCHMARK(BM_EACR11);
BENCHMARK(BM_EACRG11);

}  // namespace
