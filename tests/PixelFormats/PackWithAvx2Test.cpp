#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/ProcessorFeatures.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"
#include "StructCatalogue.h"

// The AVX2 forms of Pack, which the output streams take where the processor
// has AVX2 and FMA, store every bit the portable Pack stores.
namespace Tolk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Packs every value in every lane of P's channels, the neighbouring lanes and
// the double after the last channel taken round the list, over bytes that
// differ from pixel to pixel.
template <class P>
void ExpectPackWithAvx2AsPortable(const char* name, const std::vector<double>& values) {
    std::vector<std::size_t> channels;
    for (const std::uint64_t* c = P::Layout::kChannels.data(); *c != 0; ++c) channels.push_back(*c);
    channels.push_back(channels.back() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t stride = 1; stride <= 7; stride += 6) {
            PixelValue value;
            for (std::size_t lane = 0; lane < channels.size(); ++lane)
                value.values[channels[lane]] = values[(i + lane * stride * (values.size() / 5 + 1)) % values.size()];
            std::uint8_t portable[sizeof(P)];
            std::uint8_t processor[sizeof(P)];
            std::memset(portable, static_cast<int>(i * 37 + stride), sizeof portable);
            std::memcpy(processor, portable, sizeof portable);
            P::Layout::Pack(portable, value);
            P::Layout::PackWithAvx2(processor, value);
            ASSERT_EQ(0, std::memcmp(portable, processor, sizeof(P))) << name << std::hexfloat << " " << values[i];
        }
    }
}

void AddWithNeighbours(std::vector<double>& values, double v) {
    values.insert(values.end(), {v, std::nextafter(v, -kInf), std::nextafter(v, kInf), -v});
}

// Each exponent's edges (the largest mantissa rounding up to 512, powers of
// two, mantissa ties) with their neighbours, the clamps, NaNs, infinities,
// denormals and random doubles over the range and beyond.
std::vector<double> SharedExponentEdges() {
    std::vector<double> values;
    for (int exponent = -1; exponent < 33; ++exponent)
        for (const double mantissa : {511.5, 511.0, 256.0, 255.5, 0.5, 1.5, 1.0})
            AddWithNeighbours(values, std::ldexp(mantissa, exponent - 24));
    for (const double v : {0.0, kNaN, kInf, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                           65408.0, 65504.0, 1e300})
        AddWithNeighbours(values, v);
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> mantissas(-2.0, 2.0);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::ldexp(mantissas(random), static_cast<int>(random() % 60) - 40));
        values.push_back(std::bit_cast<double>(random()));
    }
    return values;
}

// The edges of the quick range [0, 2^52) of the 64-bit fields and of the
// wrap rules beyond it, with their neighbours; integers, fractions and
// random bit patterns.
std::vector<double> Uint64Edges() {
    std::vector<double> values;
    for (const double v : {0.0, 0.5, 1.0, 0x1p52 - 1, 0x1p52 - 0.5, 0x1p52, 0x1p52 + 1, 0x1p53, 0x1p63, 0x1p64, 1e300,
                           kInf, kNaN, std::numeric_limits<double>::denorm_min(), 4294967296.75})
        AddWithNeighbours(values, v);
    values.push_back(std::bit_cast<double>(std::uint64_t{0x7FF4000000000001}));
    std::mt19937_64 random(31);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(random() >> (random() % 64)));
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 60) *
                         (random() % 4 == 0 ? -1.0 : 1.0));
        values.push_back(std::bit_cast<double>(random()));
    }
    return values;
}

TEST(PackWithAvx2Test, SharedExponentColoursStoreThePortableBits) {
    if (!ProcessorHasAvx2AndFma()) GTEST_SKIP() << "no AVX2 and FMA";
    const std::vector<double> values = SharedExponentEdges();
    ExpectPackWithAvx2AsPortable<R9G9B9E5FloatPixel>("R9G9B9E5FloatPixel", values);
    ExpectPackWithAvx2AsPortable<E5B9G9R9UintPixel>("E5B9G9R9UintPixel", values);
}

TEST(PackWithAvx2Test, Uint64FieldsStoreThePortableBits) {
    if (!ProcessorHasAvx2AndFma()) GTEST_SKIP() << "no AVX2 and FMA";
    const std::vector<double> values = Uint64Edges();
    ExpectPackWithAvx2AsPortable<R64G64UintPixel>("R64G64UintPixel", values);
    ExpectPackWithAvx2AsPortable<R64G64B64UintPixel>("R64G64B64UintPixel", values);
    ExpectPackWithAvx2AsPortable<R64G64B64A64UintPixel>("R64G64B64A64UintPixel", values);
}

template <class P>
void ExpectAvx2StreamExactlyWithAvx2(const char* name) {
    PlaneDesc plane;
    plane.data = SharedByteRange::Allocate(4 * sizeof(P));
    plane.size = Dimensions{4, 1};
    const OutputPixelStreamPtr stream = Testing::SpecOf(name).format->CreatePlaneOutputStream(plane);
    const bool isAvx2 = dynamic_cast<typename SimplePixelFormatBase<P>::Avx2LayoutOutputPixelStream*>(stream.get()) != nullptr;
    EXPECT_EQ(isAvx2, ProcessorHasAvx2AndFma()) << name;
}

TEST(PackWithAvx2Test, FormatsWriteThroughAvx2ExactlyWhereTheProcessorHasIt) {
    ExpectAvx2StreamExactlyWithAvx2<R9G9B9E5FloatPixel>("R9G9B9E5FloatPixel");
    ExpectAvx2StreamExactlyWithAvx2<E5B9G9R9UintPixel>("E5B9G9R9UintPixel");
    ExpectAvx2StreamExactlyWithAvx2<R64G64UintPixel>("R64G64UintPixel");
    ExpectAvx2StreamExactlyWithAvx2<R64G64B64UintPixel>("R64G64B64UintPixel");
    ExpectAvx2StreamExactlyWithAvx2<R64G64B64A64UintPixel>("R64G64B64A64UintPixel");
}

}  // namespace
}  // namespace Tolk
