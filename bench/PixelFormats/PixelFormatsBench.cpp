/*
 * Times pixel formats built straight from layout structs, with one registry lookup timing at the
 * end. A static initialiser registers a set of operations per layout, named operation/layout, and
 * each gets only the benchmark state and a format. Operations that need a plane have it filled
 * through the format's own output stream before their timed loop starts. All of them report
 * through one counting function, so their rates compare directly with the memcpy and memset runs.
 * The run argument is the texel count in units of 2^20.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "Utils/PAL/SharedByteRange.h"

// Texels per second read and written through the plane streams, one layout
// family each, and bytes per second of the plane statistics and both fills,
// beside a memcpy or memset of the same bytes in the same run. The reader
// consumes every channel of every value, as a host's texture viewer does.
namespace {

// Texel counts are multiples of 2^20, so dividing by this width leaves no remainder: argument 1
// gives 1024 rows, 16 gives 16384. A width that does not divide 2^20 would leave the tail of the
// allocation undescribed.
constexpr std::uint64_t kWidth = 1024;

template <class P>
const Tolk::PixelFormat& FormatOver() {
    // Constant-initialised, so it is ready when g_registered runs during static initialisation,
    // and the address Register stores stays valid until the program ends.
    static constexpr Tolk::PixelFormatCommon<0x7F00000000000000u, Tolk::FormatFlags::None, Tolk::SimplePixelFormatBase<P>>
        format{"bench", Tolk::kConstantFormat};
    return format;
}

std::uint64_t TexelsOf(const benchmark::State& state) { return static_cast<std::uint64_t>(state.range(0)) << 20; }

// Plane bytes written through the format itself, so that every texel holds
// an ordinary value of the layout (no NaN, no denormal).
Tolk::PlaneDesc MakePlane(const Tolk::PixelFormat& format, std::uint64_t texels) {
    Tolk::PlaneDesc plane;
    // The size is asked for one row of all the texels, though the plane is then described as rows
    // of kWidth. That holds for layouts whose rows follow each other without padding; Count, Copy
    // and Set use the same figure.
    plane.data = SharedByteRange::Allocate(format.GetPlaneSize(0, Tolk::Dimensions{texels, 1}));
    plane.size = Tolk::Dimensions{kWidth, texels / kWidth};
    const Tolk::OutputPixelStreamPtr out = format.CreatePlaneOutputStream(plane);
    Tolk::PixelValue value;
    for (std::uint64_t y = 0; y < plane.size.height; ++y) {
        for (std::uint64_t x = 0; x < kWidth; ++x) {
            // Starts at 1 because 0 is no channel id: it ends the list GetChannels returns. For x
            // = 30, y = 0, c = 1 the value is (210 + 0 + 13) % 200 = 23.
            for (std::size_t c = 1; c < Tolk::kChannelCount; ++c) value.values[c] = static_cast<double>((x * 7 + y + c * 13) % 200);
            value.x = static_cast<std::int64_t>(x);
            value.y = static_cast<std::int64_t>(y);
            out->Write(value);
        }
    }
    return plane;
}

void Count(benchmark::State& state, const Tolk::PixelFormat& format) {
    // Call this after the timed loop, when iterations() holds the number of passes made. With
    // argument 1, an RGBA8 pass counts 1048576 items and 4194304 bytes.
    const std::uint64_t texels = TexelsOf(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * format.GetPlaneSize(0, {texels, 1})));
}

// Walks the whole stream, folding every one of the N channels of every value
// into a register of its own.
template <std::size_t N>
std::uint64_t ConsumeAll(Tolk::IInputPixelStream& stream, const std::array<std::size_t, Tolk::kChannelCount>& ids) {
    static_assert(N <= 4);
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const std::size_t i0 = ids[0], i1 = ids[1], i2 = ids[2], i3 = ids[3];
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    while (!stream.IsAtEnd()) {
        const double* values = stream.Read()->values;
        // N is a compile-time constant, so the loop holds no test of the channel count, and
        // separate accumulators keep one channel's XOR from waiting for another's.
        if constexpr (N > 0) s0 ^= bits(values[i0]);
        if constexpr (N > 1) s1 ^= bits(values[i1]);
        if constexpr (N > 2) s2 ^= bits(values[i2]);
        if constexpr (N > 3) s3 ^= bits(values[i3]);
    }
    // The result depends on the bits of all N channels, so once the caller passes it to
    // DoNotOptimize the compiler cannot drop the reads.
    return s0 ^ s1 ^ s2 ^ s3;
}

void Read(benchmark::State& state, const Tolk::PixelFormat& format) {
    const Tolk::PlaneDesc plane = MakePlane(format, TexelsOf(state));
    std::array<std::size_t, Tolk::kChannelCount> ids{};
    std::size_t channels = 0;
    // Collects the ids up to the terminating 0; channels ends up as their count.
    for (const std::uint64_t* c = format.GetChannels(); *c != 0; ++c) ids[channels++] = static_cast<std::size_t>(*c);
    constexpr std::array<std::uint64_t (*)(Tolk::IInputPixelStream&, const std::array<std::size_t, Tolk::kChannelCount>&), 5>
        kConsume = {ConsumeAll<0>, ConsumeAll<1>, ConsumeAll<2>, ConsumeAll<3>, ConsumeAll<4>};
    // The table turns the run-time channel count into ConsumeAll's template argument. A format
    // with more than four channels makes at() throw.
    const Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    for (auto _ : state) {
        // ConsumeAll leaves the stream at its end, so without this the later iterations would read
        // nothing.
        stream->Rewind();
        benchmark::DoNotOptimize(kConsume.at(channels)(*stream, ids));
    }
    Count(state, format);
}

void Write(benchmark::State& state, const Tolk::PixelFormat& format) {
    const Tolk::PlaneDesc plane = MakePlane(format, TexelsOf(state));
    const Tolk::OutputPixelStreamPtr stream = format.CreatePlaneOutputStream(plane);
    // A few distinct values, each written to its own column.
    std::array<Tolk::PixelValue, 16> values{};
    // Prepared before timing, so the loop changes only the coordinates. Entry 2 holds 2 * 11 + 3 *
    // 3 = 31 in channel 3.
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t c = 1; c < Tolk::kChannelCount; ++c) values[i].values[c] = static_cast<double>(i * 11 + c * 3);
    for (auto _ : state) {
        for (std::uint64_t y = 0; y < plane.size.height; ++y) {
            for (std::uint64_t x = 0; x < kWidth; ++x) {
                // Columns 0, 16, 32 and so on share an entry; x and y must be set again before
                // each write.
                Tolk::PixelValue& value = values[x % values.size()];
                value.x = static_cast<std::int64_t>(x);
                value.y = static_cast<std::int64_t>(y);
                stream->Write(value);
            }
        }
        benchmark::ClobberMemory();
    }
    Count(state, format);
}

void Copy(benchmark::State& state, const Tolk::PixelFormat& format) {
    const std::uint64_t bytes = format.GetPlaneSize(0, Tolk::Dimensions{TexelsOf(state), 1});
    const SharedByteRange source = SharedByteRange::Allocate(bytes);
    const SharedByteRange target = SharedByteRange::Allocate(bytes);
    std::memset(source.begin(), 0x5A, bytes);
    for (auto _ : state) {
        std::memcpy(target.begin(), source.begin(), bytes);
        benchmark::ClobberMemory();
    }
    Count(state, format);
}

void Stats(benchmark::State& state, const Tolk::PixelFormat& format) {
    const Tolk::PlaneDesc plane = MakePlane(format, TexelsOf(state));
    for (auto _ : state) {
        // Made anew in each pass, so no pass starts from the results of the one before.
        Tolk::ChannelStats stats;
        format.ComputePlaneStats(stats, plane);
        benchmark::DoNotOptimize(stats);
    }
    Count(state, format);
}

// The mode is a template parameter so that each fill has the plain Run signature and fits the
// tables given to Register.
template <std::uint64_t Mode>
void Fill(benchmark::State& state, const Tolk::PixelFormat& format) {
    const Tolk::PlaneDesc plane = MakePlane(format, TexelsOf(state));
    for (auto _ : state) {
        format.FillPlane(plane, Mode);
        benchmark::ClobberMemory();
    }
    Count(state, format);
}

void Set(benchmark::State& state, const Tolk::PixelFormat& format) {
    const std::uint64_t bytes = format.GetPlaneSize(0, Tolk::Dimensions{TexelsOf(state), 1});
    const SharedByteRange target = SharedByteRange::Allocate(bytes);
    for (auto _ : state) {
        std::memset(target.begin(), 0, bytes);
        benchmark::ClobberMemory();
    }
    Count(state, format);
}

using Run = void (*)(benchmark::State&, const Tolk::PixelFormat&);

template <class P>
void Register(const char* name, std::initializer_list<std::pair<const char*, Run>> runs) {
    const Tolk::PixelFormat* format = &FormatOver<P>();
    for (const auto& [operation, run] : runs) {
        // The lambda copies the function pointer and the format's address, since it runs long
        // after runs and the loop variables are gone.
        benchmark::RegisterBenchmark((std::string(operation) + "/" + name).c_str(),
                                     [run, format](benchmark::State& state) { run(state, *format); })
            ->Arg(1)
            ->Arg(16)
            ->Unit(benchmark::kMillisecond);
    }
}

template <class P>
void Family(const char* name) {
    Register<P>(name, {{"Read", &Read}, {"Write", &Write}, {"Memcpy", &Copy}});
}

// Megapixels: 1 and 16.
[[maybe_unused]] const bool g_registered = [] {
    Family<Tolk::R8G8B8A8UintPixel>("RGBA8");
    Family<Tolk::R8G8B8UintPixel>("RGB8");
    Family<Tolk::R16G16B16A16FloatPixel>("RGBA16F");
    Family<Tolk::R11G11B10FloatPixel>("R11G11B10F");
    Family<Tolk::R9G9B9E5FloatPixel>("RGB9E5");
    Family<Tolk::R32G32B32A32FloatPixel>("RGBA32F");
    Family<Tolk::R64G64B64A64UintPixel>("R64G64B64A64");
    // One byte and one channel per texel: what the per-texel calls cost alone.
    Family<Tolk::R8UintPixel>("R8");
    // A named list keeps its backing array alive for this whole scope, so the four calls below can
    // share it.
    const std::initializer_list<std::pair<const char*, Run>> measureAndFill = {
        {"Stats", &Stats}, {"FillZero", &Fill<Tolk::FillMode::Zero>}, {"FillPattern", &Fill<Tolk::FillMode::TestPattern>},
        {"Memcpy", &Copy}, {"Memset", &Set}};
    Register<Tolk::R8G8B8A8UintPixel>("RGBA8", measureAndFill);
    Register<Tolk::R32FloatPixel>("R32F", measureAndFill);
    Register<Tolk::R16G16B16A16FloatPixel>("RGBA16F", measureAndFill);
    Register<Tolk::G5B6R5UintPixel>("B5G6R5", measureAndFill);
    return true;
}();

void BM_LookupByCode(benchmark::State& state) {
    // Known canonical codes, a DXGI code and codes that fall back to UNDEFINED.
    constexpr std::array<Tolk::FormatCode, 8> kCodes = {1, 3, 6, 0, 0x030000000000001Cu, 0x0300000000000057u, 7,
                                                        0x0500000000000001u};
    // The first lookup in a process fills the registry; doing it here keeps that cost out of the
    // loop.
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
