#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/PAL/SharedByteRange.h"

// Texels per second read through the input stream, against a memcpy of the
// same bytes in the same run, and the cost of one lookup by code after the fill.
namespace {

constexpr std::uint64_t kWidth = 1024;

Tolk::PlaneDesc MakePlane(std::uint64_t texels, std::uint64_t bytesPerTexel) {
    Tolk::PlaneDesc plane;
    plane.data = SharedByteRange::Allocate(texels * bytesPerTexel);
    for (std::size_t i = 0; i < plane.data.size(); ++i) plane.data.begin()[i] = static_cast<std::uint8_t>(i * 31);
    plane.size = Tolk::Dimensions{kWidth, texels / kWidth};
    return plane;
}

void ReadThroughStream(benchmark::State& state, const Tolk::PixelFormat* format, std::uint64_t bytesPerTexel) {
    const auto texels = static_cast<std::uint64_t>(state.range(0)) << 20;
    const Tolk::PlaneDesc plane = MakePlane(texels, bytesPerTexel);
    const Tolk::InputPixelStreamPtr stream = format->CreatePlaneInputStream(plane);
    for (auto _ : state) {
        stream->Rewind();
        while (!stream->IsAtEnd()) {
            const Tolk::PixelValue* value = stream->Read();
            benchmark::DoNotOptimize(value->values[1]);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texels * bytesPerTexel));
}

void CopyTheSameBytes(benchmark::State& state, std::uint64_t bytesPerTexel) {
    const auto texels = static_cast<std::uint64_t>(state.range(0)) << 20;
    const Tolk::PlaneDesc plane = MakePlane(texels, bytesPerTexel);
    const SharedByteRange target = SharedByteRange::Allocate(plane.data.size());
    for (auto _ : state) {
        std::memcpy(target.begin(), plane.data.begin(), plane.data.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texels * bytesPerTexel));
}

void BM_StreamReadRGBA8(benchmark::State& state) { ReadThroughStream(state, Tolk::PixelFormat::R8G8B8A8_UNORM, 4); }
void BM_MemcpyRGBA8(benchmark::State& state) { CopyTheSameBytes(state, 4); }
void BM_StreamReadRGBA32F(benchmark::State& state) {
    ReadThroughStream(state, Tolk::PixelFormat::R32G32B32A32_FLOAT, 16);
}
void BM_MemcpyRGBA32F(benchmark::State& state) { CopyTheSameBytes(state, 16); }

// Megapixels: 1 and 16.
BENCHMARK(BM_StreamReadRGBA8)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRGBA8)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamReadRGBA32F)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRGBA32F)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_LookupByCode(benchmark::State& state) {
    // Known canonical codes, a DXGI code and codes that fall back to UNDEFINED.
    constexpr std::array<Tolk::FormatCode, 8> kCodes = {1, 3, 6, 0, 0x030000000000001Cu, 0x0300000000000057u, 7,
                                                        0x0500000000000001u};
    Tolk::GetPixelFormatByCode(0);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tolk::GetPixelFormatByCode(kCodes[next]));
        next = (next + 1) % kCodes.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupByCode);

}  // namespace
