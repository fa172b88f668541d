// Every block decoder on any block bytes. The BC1 to BC5, LATC, one-bit and
// EAC decodings are compared with the published formulas evaluated plainly;
// BC6H, BC7, ETC and ASTC are held to what their decoders promise (ranges,
// exact value forms, no NaN). Each decoder decodes a second block over the
// first without anything of the first showing through, and decoding is a
// function of the bytes alone.

#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"
#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"
#include "PixelFormats/BlockCompressed/BC6HDecoder.h"
#include "PixelFormats/BlockCompressed/BC7Decoder.h"
#include "PixelFormats/BlockCompressed/EACDecoders.h"
#include "PixelFormats/BlockCompressed/ETCDecoders.h"
#include "PixelFormats/BlockCompressed/ETCTables.h"
#include "PixelFormats/BlockCompressed/R1Blocks.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/GuardedPlane.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace {

using Tolk::ChannelValues;
using Block = std::array<std::uint8_t, 16>;
using Texels = double[16][Tolk::kChannelCount];

// Byte 0 ends in the lowest bits because the loop starts at byte 7: bytes 01 02 followed by zeros
// give 0x0201. Exactly 8 bytes are read, so the caller must have that many behind the pointer.
std::uint64_t LittleEndianWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
    return word;
}

// Byte 0 ends in bits 56 to 63 and byte 7 in bits 0 to 7, so bit 33 of the word is bit 1 of byte
// 3. CheckEAC and CheckETC count their bit positions this way.
std::uint64_t BigEndianWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word = word << 8 | bytes[i];
    return word;
}

// Stricter than == on doubles: 0.0 and -0.0 differ, while two NaNs with the same bits match. A
// formula must therefore round like the decoder, not merely come close to it.
bool SameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

// ---- The published BC1 to BC5 and LATC formulas ----------------------------

enum Channel : std::size_t { Red = 1, Green = 2, Blue = 3, Alpha = 4, Luminance = 8 };

// The colour half: 5:6:5 endpoints, two thirds between them, or a midpoint
// and black when colour0 <= colour1 (unless four colours are forced).
void ColourHalf(const std::uint8_t* bytes, bool withAlpha, bool fourColoursOnly, Texels& texels) {
    // Endpoints stay in their raw units, 0 to 31 for red and blue and 0 to 63 for green; nothing
    // scales them to 0 to 1. The mode depends on the whole 16-bit words, so equal endpoints select
    // the midpoint and black.
    const std::uint64_t word = LittleEndianWord(bytes);
    const unsigned c0 = word & 0xFFFF, c1 = (word >> 16) & 0xFFFF;
    const bool four = fourColoursOnly || c0 > c1;
    const double e0[3] = {double(c0 >> 11), double((c0 >> 5) & 63), double(c0 & 31)};
    const double e1[3] = {double(c1 >> 11), double((c1 >> 5) & 63), double(c1 & 31)};
    for (std::size_t t = 0; t < 16; ++t) {
        // The 2-bit indexes fill the upper half of the word, texel 0 lowest: texel 5 is read from
        // bits 42 and 43.
        const unsigned i = (word >> (32 + 2 * t)) & 3;
        for (std::size_t c = 0; c < 3; ++c) {
            // With red endpoints 31 and 0, four colours give 31, 0, 62/3 and 31/3, while the other
            // mode gives 31, 0, 15.5 and 0. The weighted sums are exact small integers, so only
            // the division rounds, which matters to a comparison of bits.
            const double entries[4] = {e0[c], e1[c], four ? (2 * e0[c] + e1[c]) / 3 : (e0[c] + e1[c]) * 0.5,
                                       four ? (e0[c] + 2 * e1[c]) / 3 : 0.0};
            texels[t][Red + c] = entries[i];
        }
        // Without withAlpha the channel is left alone: BC2 and BC3 have already stored their alpha
        // half there, and bc1_noalpha keeps the caller's zero. Index 3 is transparent only in the
        // mode with the midpoint.
        if (withAlpha) texels[t][Alpha] = !four && i == 3 ? 0.0 : 1.0;
    }
}

// Four bits per texel, texel 0 in the low half of byte 0. The value stays 0 to 15 and is not
// divided by 15.
void ExplicitAlphaHalf(const std::uint8_t* bytes, Texels& texels) {
    const std::uint64_t word = LittleEndianWord(bytes);
    for (std::size_t t = 0; t < 16; ++t) texels[t][Alpha] = double((word >> (4 * t)) & 15);
}

// Raw keeps the ramp in the units of its endpoint bytes, as the BC3 alpha formula needs; Unit maps
// it to 0 to 1, or to -1 to 1 when signed.
enum class Scale { Raw, Unit };

// Eight entries in sevenths when e0 > e1, else six in fifths and the extremes.
void RampHalf(const std::uint8_t* bytes, bool isSigned, Scale scale, std::size_t channel, Texels& texels) {
    // The endpoints occupy the low 16 bits of this word as well, so the 3-bit indexes start at bit
    // 16 and the sixteenth ends at bit 63.
    const std::uint64_t word = LittleEndianWord(bytes);
    const double e0 = isSigned ? double(static_cast<std::int8_t>(bytes[0])) : double(bytes[0]);
    const double e1 = isSigned ? double(static_cast<std::int8_t>(bytes[1])) : double(bytes[1]);
    double p[8] = {e0, e1};
    if (e0 > e1) {
        // Endpoints 70 and 0 give 60, 50, 40, 30, 20 and 10 for entries 2 to 7.
        for (int k = 2; k < 8; ++k) p[k] = ((8 - k) * e0 + (k - 1) * e1) / 7;
    } else {
        // Equal endpoints come here too. Endpoints 0 and 50 give 10, 20, 30 and 40 for entries 2
        // to 5, and entries 6 and 7 then hold the lowest and highest value of the byte type.
        for (int k = 2; k < 6; ++k) p[k] = ((6 - k) * e0 + (k - 1) * e1) / 5;
        p[6] = isSigned ? -128.0 : 0.0;
        p[7] = isSigned ? 127.0 : 255.0;
    }
    for (std::size_t t = 0; t < 16; ++t) {
        const double v = p[(word >> (16 + 3 * t)) & 7];
        // The signed mapping stretches the whole range -128 to 127 over -1 to 1, so a stored 0
        // becomes 256/255 - 1, about 0.0039, and not 0. The order of multiplication and division
        // is part of the expected bits.
        texels[t][channel] = scale == Scale::Raw ? v : isSigned ? ((v + 128) * 2) / 255 - 1 : v / 255;
    }
}

// One block struct of the header with the formula that must read like it.
struct HalfFormula {
    const char* name;
    // Size of one encoded block. CheckFormatsDecodeByFormulas takes a size of 1 as the mark of the
    // one-bit format.
    std::size_t bytes;
    // Writes only the channels and texels the format has, so the caller must pass zeroed texels.
    // The zeros left over are compared too, which catches a decoder that writes where it should
    // not.
    std::function<void(const std::uint8_t*, Texels&)> formula;
    // Through the struct: the bytes decoded over a decoded block that held the earlier bytes.
    std::function<void(const std::uint8_t* bytes, const std::uint8_t* earlier, Texels&)> decode;
    // Through the struct's whole-block decode.
    std::function<void(const std::uint8_t* bytes, Texels&)> decodeWhole;
};

// Decodes two blocks into the same object and reads texels only after the second, so anything the
// second decode fails to overwrite shows up as a difference from the formula. The earlier block
// comes first in the argument list, unlike in HalfFormula::decode.
template <class B>
void DecodeThroughStruct(const std::uint8_t* first, const std::uint8_t* bytes, Texels& texels) {
    constexpr std::size_t kBytes = sizeof(typename B::PixelBlock);
    typename B::DecodedBlock decoded{};
    B::Decode(decoded, Tolk::BlockBytes<kBytes>(first, kBytes));
    B::Decode(decoded, Tolk::BlockBytes<kBytes>(bytes, kBytes));
    for (std::uint32_t t = 0; t < 16; ++t) B::ReadTexel(decoded, t, texels[t]);
}

const std::vector<HalfFormula>& BC1To5Formulas() {
    using namespace Tolk;
    // The returned closures capture by value because they outlive this call: they end up in the
    // static table, where references to s, scale and c would dangle.
    const auto ramp = [](bool s, Scale scale, std::size_t c) {
        return [=](const std::uint8_t* b, Texels& t) { RampHalf(b, s, scale, c, t); };
    };
    // Joins two 8-byte halves, the first on bytes 0 to 7 and the second on bytes 8 to 15. They run
    // in that order on the same texels, so the second must not touch the channel the first has
    // written.
    const auto two = [](auto first, auto second) {
        return [=](const std::uint8_t* b, Texels& t) {
            first(b, t);
            second(b + 8, t);
        };
    };
    const auto colour = [](bool alpha, bool four) {
        return [=](const std::uint8_t* b, Texels& t) { ColourHalf(b, alpha, four, t); };
    };
    // Built on the first call and kept for the whole run. The initialiser may capture the helpers
    // by reference since it runs at once, and what it stores are copies.
    static const std::vector<HalfFormula> formulas = [&] {
        std::vector<HalfFormula> all;
        // The type_identity argument only carries the block struct's type into the generic lambda;
        // B is recovered from it and fixes the block size and both decode paths.
        const auto add = [&](const char* name, auto type, auto formula) {
            using B = typename decltype(type)::type;
            constexpr std::size_t kBytes = sizeof(typename B::PixelBlock);
            all.push_back({name, kBytes, formula, [](const std::uint8_t* b, const std::uint8_t* earlier, Texels& t) {
                               DecodeThroughStruct<B>(earlier, b, t);
                           },
                           [](const std::uint8_t* b, Texels& t) {
                               // This copy relies on BlockTexelValues being laid out like Texels,
                               // texel after texel with every channel as a double. A block of
                               // fewer than 16 texels fills just the front of t, and the rest
                               // keeps the caller's zeros.
                               BlockTexelValues<B::kBlockWidth, B::kBlockHeight> values{};
                               BlockTexelDecoder<B>().Decode(BlockBytes<kBytes>(b, kBytes), values);
                               std::memcpy(t, values, sizeof values);
                           }});
        };
        // Dropping alpha does not force four colours: the midpoint and black still apply when
        // colour0 <= colour1, and the expected alpha is 0 throughout.
        add("bc1_noalpha", std::type_identity<bc1_noalpha_pixels>{}, colour(false, false));
        add("bc1", std::type_identity<bc1_pixels>{}, colour(true, false));
        // BC2 and BC3 store alpha first and colour second, and their colour half uses four colours
        // whatever the order of its endpoints.
        add("bc2", std::type_identity<bc2_pixels>{},
            two([](const std::uint8_t* b, Texels& t) { ExplicitAlphaHalf(b, t); }, colour(false, true)));
        add("bc3", std::type_identity<bc3_pixels>{}, two(ramp(false, Scale::Raw, Alpha), colour(false, true)));
        add("bc4_uint", std::type_identity<bc4_uint_pixels>{}, ramp(false, Scale::Unit, Red));
        add("bc4_sint", std::type_identity<bc4_sint_pixels>{}, ramp(true, Scale::Unit, Red));
        add("bc5_uint", std::type_identity<bc5_uint_pixels>{},
            two(ramp(false, Scale::Unit, Red), ramp(false, Scale::Unit, Green)));
        add("bc5_sint", std::type_identity<bc5_sint_pixels>{},
            two(ramp(true, Scale::Unit, Red), ramp(true, Scale::Unit, Green)));
        add("latc1_uint", std::type_identity<latc1_uint_pixels>{}, ramp(false, Scale::Unit, Luminance));
        add("latc1_sint", std::type_identity<latc1_sint_pixels>{}, ramp(true, Scale::Unit, Luminance));
        add("latc2_uint", std::type_identity<latc2_uint_pixels>{},
            two(ramp(false, Scale::Unit, Luminance), ramp(false, Scale::Unit, Alpha)));
        add("latc2_sint", std::type_identity<latc2_sint_pixels>{},
            two(ramp(true, Scale::Unit, Luminance), ramp(true, Scale::Unit, Alpha)));
        // The lowest bit is the leftmost texel: a byte of 0x05 sets texels 0 and 2. Entries 8 to
        // 15 stay zero in the expected values and are compared as well.
        add("r1", std::type_identity<r1_uint_pixels>{}, [](const std::uint8_t* b, Texels& t) {
            for (std::size_t i = 0; i < 8; ++i) t[i][Red] = double((b[0] >> i) & 1);
        });
        return all;
    }();
    return formulas;
}

// Gives a second block without needing more input. It moves byte `by` to the front, so `by` must
// not exceed 16. A block of sixteen equal bytes rotates to itself, and the earlier block is then
// no different from the tested one.
Block Rotated(const Block& block, std::size_t by) {
    Block rotated = block;
    std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(by), rotated.end());
    return rotated;
}

// Runs both decode paths of each struct against its formula. All 16 texels with all their channels
// take part, so a stray write into an unused channel fails as surely as a wrong colour.
void CheckBC1To5(const Block& block) {
    const Block earlier = Rotated(block, 9);
    for (const HalfFormula& half : BC1To5Formulas()) {
        Fuzz::CheckContext() = half.name;
        Texels expected{}, decoded{};
        half.formula(block.data(), expected);
        half.decode(block.data(), earlier.data(), decoded);
        FUZZ_CHECK(SameBits(&expected, &decoded, sizeof expected));
        Texels whole{};
        half.decodeWhole(block.data(), whole);
        FUZZ_CHECK(SameBits(&expected, &whole, sizeof expected));
    }
}

// ---- EAC: the published formulas over the published modifier table ------

void CheckEAC(const Block& block) {
    // From the top, the word holds the base byte, 4 bits of multiplier, 4 bits of table row and
    // sixteen 3-bit indexes. Only the first 8 bytes are under test; the other 8 serve as the block
    // decoded beforehand.
    const std::uint8_t* bytes = block.data();
    const std::uint64_t word = BigEndianWord(bytes);
    const int multiplier = (word >> 52) & 15;
    const auto& row = Tolk::kEACModifiers[(word >> 48) & 15];
    Tolk::EACChannelBlock unsignedBlock{}, signedBlock{}, alphaBlock{};
    Tolk::DecodeEACR11UnsignedBlock(unsignedBlock, bytes + 8);
    Tolk::DecodeEACR11UnsignedBlock(unsignedBlock, bytes);
    Tolk::DecodeEACR11SignedBlock(signedBlock, bytes + 8);
    Tolk::DecodeEACR11SignedBlock(signedBlock, bytes);
    Tolk::DecodeEACAlphaBlock(alphaBlock, bytes + 8);
    Tolk::DecodeEACAlphaBlock(alphaBlock, bytes);
    // A multiplier of 0 means a scale of 1 for the 11-bit forms, so modifiers still count in
    // single steps. The alpha form has no such case: there a multiplier of 0 flattens the block to
    // its base.
    const int scale = multiplier ? multiplier * 8 : 1;
    // A base byte of -128 is read as -127, which keeps the signed range symmetric.
    const int signedBase = std::max(-127, int(static_cast<std::int8_t>(bytes[0])));
    for (int t = 0; t < 16; ++t) {
        // Indexes run downwards from the top: texel 0 uses bits 45 to 47 and texel 15 bits 0 to 2.
        const int modifier = row[(word >> (45 - 3 * t)) & 7];
        Fuzz::CheckContext() = "EAC texel " + std::to_string(t);
        // With base 100, modifier -3 and multiplier 2 the scale is 16: unsigned gives 804 - 48 =
        // 756, signed 800 - 48 = 752 and alpha 100 - 6 = 94. Only the unsigned form adds 4.
        FUZZ_CHECK(unsignedBlock.values[t] == std::clamp(bytes[0] * 8 + 4 + modifier * scale, 0, 2047));
        FUZZ_CHECK(signedBlock.values[t] == std::clamp(signedBase * 8 + modifier * scale, -1023, 1023));
        FUZZ_CHECK(alphaBlock.values[t] == std::clamp(bytes[0] + modifier * multiplier, 0, 255));
    }
}

// ---- ETC: opaque colours, or punch-through black ---------------------------

void CheckETC(const Block& block) {
    Fuzz::CheckContext() = "ETC";
    // The colours themselves are not compared with a formula. `rgb` is decoded into a fresh object
    // and `again` over the other half of the input, so a difference between them means leftovers
    // or a result that depends on more than the bytes.
    Tolk::ETCColourBlock rgb{}, again{}, punch{};
    Tolk::DecodeETC2RGBBlock(rgb, block.data());
    Tolk::DecodeETC2RGBBlock(again, block.data() + 8);
    Tolk::DecodeETC2RGBBlock(again, block.data());
    FUZZ_CHECK(rgb.texels == again.texels);
    Tolk::DecodeETC2PunchThroughBlock(punch, block.data() + 8);
    Tolk::DecodeETC2PunchThroughBlock(punch, block.data());
    // Bit 1 of byte 3. When it is clear the two decoders may read the block differently, so their
    // colours are compared only when it is set.
    const bool opaque = (BigEndianWord(block.data()) >> 33) & 1;
    for (std::size_t t = 0; t < 16; ++t) {
        FUZZ_CHECK(rgb.texels[t][3] == 255);
        const auto& texel = punch.texels[t];
        // Alpha is either full or zero, and zero is accepted only with black and only with the
        // flag clear.
        FUZZ_CHECK(texel[3] == 255 || (!opaque && texel == Tolk::ETCColourBlock::Texel{0, 0, 0, 0}));
        // With the flag set, punch-through reads as the opaque decoding whose bit 33 selects the same modes.
        if (opaque) FUZZ_CHECK(texel == rgb.texels[t]);
    }
}

// ---- BC6H: exact half values in range, never NaN ---------------------------

bool IsHalfValue(double v) {
    // Tells whether a half float can hold the value exactly. NaN fails because it never equals its
    // own floor, and either infinity fails the limit of 65504, the largest finite half.
    if (v == 0) return true;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(v), &exponent);  // v = mantissa x 2^exponent, mantissa in [0.5, 1)
    // Normal halves carry 11 significant bits, subnormals fewer down to 2^-24.
    const int bits = exponent >= -13 ? 11 : 11 - (-13 - exponent);
    // The value fits when shifting its significant bits left of the point leaves no fraction: 1.5
    // is 0.75 x 2^1, and 0.75 x 2048 = 1536 is whole.
    return bits > 0 && std::ldexp(mantissa, bits) == std::floor(std::ldexp(mantissa, bits)) && std::fabs(v) <= 65504;
}

void CheckBC6H(const Block& block) {
    Fuzz::CheckContext() = "BC6H";
    const Tolk::BC6HBlockBytes bytes(block.data(), 16);
    const Block other = Rotated(block, 5);
    // The `Again` objects first take a rotated block, while u and s are decoded once from zero.
    // Comparing whole objects afterwards covers every byte they hold, not only the three colour
    // arrays read below.
    Tolk::Block_bc6x4x4_uint_pixels<0> u{}, uAgain{};
    Tolk::Block_bc6x4x4_uint_pixels<1> s{}, sAgain{};
    Tolk::DecodeBC6HUnsignedBlock(u, bytes);
    Tolk::DecodeBC6HUnsignedBlock(uAgain, Tolk::BC6HBlockBytes(other.data(), 16));
    Tolk::DecodeBC6HUnsignedBlock(uAgain, bytes);
    Tolk::DecodeBC6HSignedBlock(s, bytes);
    Tolk::DecodeBC6HSignedBlock(sAgain, Tolk::BC6HBlockBytes(other.data(), 16));
    Tolk::DecodeBC6HSignedBlock(sAgain, bytes);
    FUZZ_CHECK(SameBits(&u, &uAgain, sizeof u) && SameBits(&s, &sAgain, sizeof s));
    for (std::size_t t = 0; t < 16; ++t) {
        for (double v : {u.red[t], u.green[t], u.blue[t]}) FUZZ_CHECK(v >= 0 && IsHalfValue(v));
        // IsHalfValue rejects both infinities, so negative infinity is let through explicitly.
        // Positive infinity and NaN still fail.
        for (double v : {s.red[t], s.green[t], s.blue[t]})
            FUZZ_CHECK(v == -std::numeric_limits<double>::infinity() || IsHalfValue(v));
    }
}

// ---- BC7: 8-bit values k handed out as k x (float)(1/255) -----------------

void CheckBC7(const Block& block) {
    // Checks the float core and the widened block against each other. The core runs once into
    // fresh texels, the block decoder over a rotated block, so leftovers would break the equality
    // of the two.
    Fuzz::CheckContext() = "BC7";
    const Tolk::BC7BlockBytes bytes(block.data(), 16);
    Tolk::BC7Texels texels{};
    Tolk::DecodeBC7BlockCore(bytes, texels);
    const Block other = Rotated(block, 3);
    Tolk::Block_bc7x4x4_uint_pixels decoded{};
    Tolk::DecodeBC7Block(decoded, Tolk::BC7BlockBytes(other.data(), 16));
    Tolk::DecodeBC7Block(decoded, bytes);
    // The mode is the number of zero bits below the lowest set bit of byte 0: 0x01 is mode 0 and
    // 0x40 is mode 6. A zero byte names no mode; it counts as 8 here, and all its channels must
    // then be 0.
    const int mode = block[0] == 0 ? 8 : std::countr_zero(block[0]);
    for (std::size_t t = 0; t < 16; ++t) {
        const double widened[4] = {decoded.red[t], decoded.green[t], decoded.blue[t], decoded.alpha[t]};
        for (std::size_t c = 0; c < 4; ++c) {
            const float v = texels[t][c];
            // Every float converts to double exactly, so plain equality is the right test.
            FUZZ_CHECK(widened[c] == double(v));
            // Recovers k by rounding, then requires the very float that the product gives.
            // Dividing k by 255 instead could differ in the last bit. NaN fails the test k >= 0.
            const float k = std::nearbyint(v * 255.0f);
            FUZZ_CHECK(k >= 0 && k <= 255 && k * (1.0f / 255.0f) == v);
            if (mode == 8) FUZZ_CHECK(v == 0.0f);
        }
        // Modes 0 to 3 carry no alpha: it is 255.
        if (mode < 4) FUZZ_CHECK(texels[t][3] == 1.0f);
    }
}

// ---- ASTC: every footprint, through a context of its own --------------------

void CheckASTC(const Block& block) {
    // No expected colours exist here: the check is that decoding repeats exactly, and that a block
    // decoded in between through the same context and output leaves no trace.
    struct Footprint {
        unsigned width;
        unsigned height;
    };
    static constexpr Footprint kFootprints[] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                                {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    // Contexts are made once per process and reused by every input. Entry i belongs to
    // kFootprints[i], so both must keep the same order.
    static std::vector<std::unique_ptr<Tolk::ASTCContextPool>> pools = [] {
        std::vector<std::unique_ptr<Tolk::ASTCContextPool>> made;
        for (const Footprint& f : kFootprints)
            made.push_back(std::make_unique<Tolk::ASTCContextPool>(f.width, f.height));
        return made;
    }();
    const Block other = Rotated(block, 7);
    for (std::size_t i = 0; i < std::size(kFootprints); ++i) {
        const Footprint f = kFootprints[i];
        Fuzz::CheckContext() = "ASTC " + std::to_string(f.width) + "x" + std::to_string(f.height);
        // The lease is held through all three decodes that use its context and ends with each turn
        // of the loop.
        const Tolk::ASTCContextPool::Lease lease = pools[i]->Acquire();
        auto first = std::make_unique<Tolk::ASTCImageBlock>();
        auto second = std::make_unique<Tolk::ASTCImageBlock>();
        Tolk::DecodeASTCBlock(lease.Context(), f.width, f.height, block.data(), *first);
        Tolk::DecodeASTCBlock(lease.Context(), f.width, f.height, other.data(), *second);
        Tolk::DecodeASTCBlock(lease.Context(), f.width, f.height, block.data(), *second);
        // Compares only the texels the footprint covers, four floats each: 4x4 is 256 bytes and
        // 12x12 is 2304. Anything beyond them in the image block is ignored.
        FUZZ_CHECK(SameBits(first->texels.data(), second->texels.data(), sizeof(float) * 4 * f.width * f.height));
    }
}

// ---- Through the registry: the formats decode their blocks by the formulas --

void CheckFormatsDecodeByFormulas(const Block& block) {
    // Repeats part of the comparison through a registered format and its plane stream, which adds
    // the texel order and the end of the stream to what is checked. Every listed code must be
    // registered, since the lookup is dereferenced at once.
    struct Case {
        std::uint32_t dxgi;
        const char* formula;
    };
    static constexpr Case kCases[] = {{71, "bc1"},      {74, "bc2"},      {77, "bc3"},      {80, "bc4_uint"},
                                      {81, "bc4_sint"}, {83, "bc5_uint"}, {84, "bc5_sint"}, {66, "r1"}};
    for (const Case& c : kCases) {
        const Tolk::PixelFormat& format = *Tolk::GetPixelFormatByDXGIFormat(c.dxgi);
        const auto& formulas = BC1To5Formulas();
        const auto formula = std::find_if(formulas.begin(), formulas.end(),
                                          [&](const HalfFormula& f) { return !std::strcmp(f.name, c.formula); });
        Fuzz::CheckContext() = format.GetName();
        // Has to come before the iterator is used: a name in kCases that matches no table entry
        // stops here.
        FUZZ_CHECK(formula != formulas.end());
        const bool oneBit = formula->bytes == 1;
        // The plane is exactly one block, 8 x 1 for the one-bit format and 4 x 4 otherwise, and
        // holds only that block's bytes.
        Fuzz::GuardedPlane plane(std::span(block.data(), formula->bytes), 0, 0, {oneBit ? 8u : 4u, oneBit ? 1u : 4u},
                                 0);
        Texels expected{};
        formula->formula(block.data(), expected);
        Tolk::InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane.Plane());
        for (std::size_t t = 0; t < (oneBit ? 8 : 16); ++t) {
            const Tolk::PixelValue& value = *stream->Read();
            // The stream must give texels row by row in the formula's order: texel 6 of a 4 x 4
            // block is at x 2, y 1.
            FUZZ_CHECK(value.x == std::int64_t(oneBit ? t : t % 4) && value.y == std::int64_t(oneBit ? 0 : t / 4));
            FUZZ_CHECK(SameBits(value.values, expected[t], sizeof value.values));
        }
        FUZZ_CHECK(stream->IsAtEnd());
    }
}

}  // namespace

// Uses at most the first 16 bytes; shorter input is padded with zeros, so even an empty one tests
// the all-zero block. The checks share no block state and each derives its own second block by
// rotation or from the other half.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Block block{};
    std::memcpy(block.data(), data, std::min(size, block.size()));
    CheckBC1To5(block);
    CheckEAC(block);
    CheckETC(block);
    CheckBC6H(block);
    CheckBC7(block);
    CheckASTC(block);
    CheckFormatsDecodeByFormulas(block);
    return 0;
}
