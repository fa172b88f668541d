/*
 * Compares two ways of turning the same ASTC blocks into texels: pulling them one at a time
 * through a Tolk input stream, and having astcenc decode the image in one call. Blocks compresses
 * a synthetic image and caches the result per footprint, and both WholeImageDecoder and
 * StreamReader start from it. The benchmark functions build these objects before the timed loop,
 * so compression, allocation and context setup stay out of the figures. The ratio benchmarks time
 * both sides in one loop and report a single number.
 */
#include <astcenc.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/PAL/SharedByteRange.h"

// Texels per second of the ASTC formats read through their input streams,
// beside the codec's own whole-image decode of the same blocks in the same
// run, on one thread and on eight (each thread its own stream or context).
namespace {

// Not a multiple of 6 or 12, so with those footprints the last blocks reach past the image's
// edges.
constexpr unsigned kSide = 256;
constexpr astcenc_swizzle kIdentity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

struct ContextDeleter {
    void operator()(astcenc_context* context) const { astcenc_context_free(context); }
};
using Context = std::unique_ptr<astcenc_context, ContextDeleter>;

// The block depth of 1 selects two-dimensional blocks. The context is allocated for one thread,
// hence the thread index 0 in the later calls. Failure ends the program, so callers need no null
// check.
Context MakeContext(astcenc_profile profile, unsigned blockWidth, unsigned blockHeight, unsigned flags) {
    astcenc_config config{};
    astcenc_context* context = nullptr;
    if (astcenc_config_init(profile, blockWidth, blockHeight, 1, ASTCENC_PRE_FASTEST, flags, &config) !=
            ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        std::abort();
    return Context(context);
}

// A kSide x kSide image of smooth ramps with a ripple, compressed once per footprint.
const std::vector<std::uint8_t>& Blocks(unsigned blockWidth, unsigned blockHeight) {
    static std::mutex lock;
    static std::map<std::pair<unsigned, unsigned>, std::vector<std::uint8_t>> cache;
    // Held through the compression: when eight threads start together, one fills the entry while
    // the others wait and then find it.
    const std::lock_guard<std::mutex> guard(lock);
    // References into a std::map survive later insertions, so a returned vector stays valid as
    // other footprints are added. Once filled it is not changed, which lets threads read it
    // without the lock.
    std::vector<std::uint8_t>& blocks = cache[{blockWidth, blockHeight}];
    if (!blocks.empty()) return blocks;
    std::vector<std::uint8_t> texels(std::size_t{kSide} * kSide * 4);
    for (unsigned y = 0; y < kSide; ++y) {
        for (unsigned x = 0; x < kSide; ++x) {
            std::uint8_t* texel = &texels[(std::size_t{y} * kSide + x) * 4];
            texel[0] = static_cast<std::uint8_t>(127.5f + 127.5f * std::sin(x * 0.37f + y * 0.11f));
            texel[1] = static_cast<std::uint8_t>(127.5f + 127.5f * std::cos(x * 0.05f - y * 0.29f));
            // Blue wraps around: at x = 100, y = 0 it is 300 & 255 = 44. Alpha falls from 255 in
            // the top row to 128 in the last.
            texel[2] = static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF);
            texel[3] = static_cast<std::uint8_t>(255 - y / 2);
        }
    }
    void* slices[] = {texels.data()};
    astcenc_image image{kSide, kSide, 1, ASTCENC_TYPE_U8, slices};
    // Partial blocks count as whole: at 6x6 each side needs (256 + 5) / 6 = 43 blocks, 1849 in
    // all. An ASTC block takes 16 bytes at any footprint, which makes 29584 bytes.
    const std::size_t count =
        std::size_t{(kSide + blockWidth - 1) / blockWidth} * ((kSide + blockHeight - 1) / blockHeight);
    blocks.resize(count * 16);
    const Context encoder = MakeContext(ASTCENC_PRF_LDR, blockWidth, blockHeight, 0);
    if (astcenc_compress_image(encoder.get(), &image, &kIdentity, blocks.data(), blocks.size(), 0) != ASTCENC_SUCCESS)
        std::abort();
    return blocks;
}

// The codec's decode of the whole image into floats, with a context of its own.
class WholeImageDecoder {
public:
    // The blocks were encoded under the LDR profile, which the HDR profile can decode too. The
    // output buffer is allocated once here, so Decode does not time an allocation.
    WholeImageDecoder(unsigned blockWidth, unsigned blockHeight)
        : m_blocks(Blocks(blockWidth, blockHeight)),
          m_context(MakeContext(ASTCENC_PRF_HDR, blockWidth, blockHeight, ASTCENC_FLG_DECOMPRESS_ONLY)),
          m_texels(std::size_t{kSide} * kSide * 4) {}

    void Decode() {
        void* slices[] = {m_texels.data()};
        astcenc_image image{kSide, kSide, 1, ASTCENC_TYPE_F32, slices};
        astcenc_decompress_image(m_context.get(), m_blocks.data(), m_blocks.size(), &image, &kIdentity, 0);
        // No code reads the texels, so this marks them as used for the compiler.
        benchmark::DoNotOptimize(m_texels.data());
    }

private:
    // Refers to the shared cache entry; only the context and the texels belong to the decoder.
    const std::vector<std::uint8_t>& m_blocks;
    Context m_context;
    std::vector<float> m_texels;
};

// Every texel of the image read through a stream of the format.
class StreamReader {
public:
    // vulkanFormat has to name the same footprint as the block size, and a registered format,
    // since the lookup result is dereferenced at once.
    StreamReader(unsigned blockWidth, unsigned blockHeight, std::uint64_t vulkanFormat) {
        const std::vector<std::uint8_t>& blocks = Blocks(blockWidth, blockHeight);
        const Tolk::PixelFormat& format =
            *Tolk::GetPixelFormatByCode(Tolk::MakeFormatCode(Tolk::FormatApi::Vulkan, vulkanFormat));
        Tolk::PlaneDesc plane;
        plane.data = SharedByteRange::Allocate(blocks.size());
        std::copy(blocks.begin(), blocks.end(), plane.data.begin());
        // The size is in texels, not blocks.
        plane.size = {kSide, kSide};
        m_stream = format.CreatePlaneInputStream(plane);
    }

    void Read() {
        // Without this, each iteration after the first would find the stream at its end and time
        // nothing.
        m_stream->Rewind();
        while (!m_stream->IsAtEnd()) benchmark::DoNotOptimize(m_stream->Read()->values[1]);
    }

private:
    Tolk::InputPixelStreamPtr m_stream;
};

void WholeImage(benchmark::State& state, unsigned blockWidth, unsigned blockHeight) {
    WholeImageDecoder decoder(blockWidth, blockHeight);
    for (auto _ : state) decoder.Decode();
    // Items are texels, 65536 per iteration, which makes the rates comparable across footprints.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSide * kSide));
}

void Stream(benchmark::State& state, unsigned blockWidth, unsigned blockHeight, std::uint64_t vulkanFormat) {
    StreamReader reader(blockWidth, blockHeight, vulkanFormat);
    for (auto _ : state) reader.Read();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSide * kSide));
}

// The stream's rate over the whole-image rate, the two timed in turn within
// each iteration, so that a change of the machine's load falls on both.
void StreamToWholeImage(benchmark::State& state, unsigned blockWidth, unsigned blockHeight,
                        std::uint64_t vulkanFormat) {
    WholeImageDecoder decoder(blockWidth, blockHeight);
    StreamReader reader(blockWidth, blockHeight, vulkanFormat);
    using Clock = std::chrono::steady_clock;
    Clock::duration wholeImage{};
    Clock::duration stream{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        decoder.Decode();
        const Clock::time_point middle = Clock::now();
        reader.Read();
        // The clock is read before the sum is stored, so neither addition falls inside a timed
        // span.
        stream += Clock::now() - middle;
        wholeImage += middle - start;
    }
    // Both sides cover the same texels, so the ratio of rates is the inverse ratio of times: 2 ms
    // for the whole image against 4 ms for the stream gives 0.5. Above 1 the stream is faster.
    state.counters["ratio"] = std::chrono::duration<double>(wholeImage) / std::chrono::duration<double>(stream);
}

// Vulkan numbers of the UNORM formats: 157 + 2i for footprint i.
void BM_WholeImage4x4(benchmark::State& state) { WholeImage(state, 4, 4); }
// The block size and the format number have to agree: 4x4 is footprint 0 (157), 6x6 is 4 (157 + 8
// = 165), 8x8 is 7 (171) and 12x12 is 13 (183).
void BM_Stream4x4(benchmark::State& state) { Stream(state, 4, 4, 157); }
void BM_WholeImage6x6(benchmark::State& state) { WholeImage(state, 6, 6); }
void BM_Stream6x6(benchmark::State& state) { Stream(state, 6, 6, 165); }
void BM_WholeImage8x8(benchmark::State& state) { WholeImage(state, 8, 8); }
void BM_Stream8x8(benchmark::State& state) { Stream(state, 8, 8, 171); }
void BM_WholeImage12x12(benchmark::State& state) { WholeImage(state, 12, 12); }
void BM_Stream12x12(benchmark::State& state) { Stream(state, 12, 12, 183); }

void BM_Ratio4x4(benchmark::State& state) { StreamToWholeImage(state, 4, 4, 157); }
void BM_Ratio6x6(benchmark::State& state) { StreamToWholeImage(state, 6, 6, 165); }
void BM_Ratio8x8(benchmark::State& state) { StreamToWholeImage(state, 8, 8, 171); }
void BM_Ratio12x12(benchmark::State& state) { StreamToWholeImage(state, 12, 12, 183); }

// Registers each benchmark for one and for eight threads. Rates are taken over wall time, so they
// show what the threads achieve together.
#define ASTC_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8)
ASTC_BENCHMARK(BM_WholeImage4x4);
ASTC_BENCHMARK(BM_Stream4x4);
ASTC_BENCHMARK(BM_WholeImage6x6);
ASTC_BENCHMARK(BM_Stream6x6);
ASTC_BENCHMARK(BM_WholeImage8x8);
ASTC_BENCHMARK(BM_Stream8x8);
ASTC_BENCHMARK(BM_WholeImage12x12);
ASTC_BENCHMARK(BM_Stream12x12);
// Left at one thread, since the library sums plain counters over threads and eight ratios would be
// added together.
BENCHMARK(BM_Ratio4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio6x6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio8x8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio12x12)->Unit(benchmark::kMillisecond);

}  // namespace
