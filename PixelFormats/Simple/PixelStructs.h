/*
 * Describes how one pixel of each uncompressed layout is stored, and converts between those stored
 * bytes and a PixelValue. A pixel struct is a raw byte array plus a compile-time Layout type, and
 * the array is its only state. UnpackPixel, PackPixel and UpdatePixelExtremes hand the byte array
 * to static functions of that Layout, so a struct's type alone picks the conversion and nothing is
 * dispatched at run time. The size checks between the structs and these functions pin the bytes
 * per pixel, and a changed struct must still pass them.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Simple/FieldKinds.h"
#include "PixelFormats/Simple/FieldLayout.h"
#include "PixelFormats/Simple/PixelPairLayout.h"
#include "PixelFormats/Simple/SharedExponent.h"

// One byte-packed struct per uncompressed layout, named by its fields from
// bit 0 upwards (a letter and a width each, then the storage word of the
// fields since the previous word). The host sees the names through
// GetPixelType, so they are spelled as published, exceptions included. A
// struct's size is its bytes per pixel; its Layout, written in the
// vocabulary of PixelBytes, says where each channel lies and how it is stored.
namespace Tolk {

// An array of std::uint8_t has alignment 1, so the compiler adds no padding and pixels of 3, 5 or
// 6 bytes follow each other directly in memory. The derived structs add only type aliases and
// non-virtual functions; a data member or a virtual function in one of them would change its size
// and break the match with the image's bytes.
template <std::size_t Bytes>
struct PixelBytes {
    // Public because the free functions below pass it on as a plain byte pointer. Field offsets
    // count bits from the lowest bit of bytes[0], so offset 24 with width 8 is bytes[3].
    std::uint8_t bytes[Bytes];

protected:
    // Short names for the Layout lines. They are found unqualified because each derived struct
    // names a concrete base such as PixelBytes<2>; in a struct template with a dependent base the
    // same spelling would not be looked up here.
    static constexpr ChannelId R = ChannelId::Red;
    static constexpr ChannelId G = ChannelId::Green;
    static constexpr ChannelId B = ChannelId::Blue;
    static constexpr ChannelId A = ChannelId::Alpha;
    static constexpr ChannelId D = ChannelId::Depth;
    static constexpr ChannelId S = ChannelId::Stencil;
    static constexpr ChannelId I = ChannelId::Intensity;
    static constexpr ChannelId L = ChannelId::Luminance;

    // Hands the struct's own byte count to the layout, so the array and a layout written with
    // Fields cannot disagree on it. SharedExponentLayout has a fixed kBytes of 4 instead, so a
    // struct that uses it must itself derive from PixelBytes<4>.
    template <class... F>
    using Fields = FieldLayout<Bytes, F...>;
    // Names no channel, only the place of the bits. In each Fields list here the offsets and
    // widths run on without gap or overlap up to the struct's last bit, and padding is spelled out
    // to keep that so: 12 bits of alpha plus X<12, 4> make the 16 bits of A12X4UintPixel.
    template <unsigned Offset, unsigned Width>
    using X = UnusedField<Offset, Width>;
    // Leaves the pack intermediate at UintField's default, which is not the one WordUint asks for.
    // The two are therefore not interchangeable even where offset and width agree, and the
    // struct's name does not tell which one a field uses.
    template <ChannelId C, unsigned Offset, unsigned Width>
    using Uint = UintField<C, Offset, Width>;
    // An unsigned field of a 32-bit storage word: it packs through the 64-bit intermediate.
    template <ChannelId C, unsigned Offset, unsigned Width>
    using WordUint = UintField<C, Offset, Width, PackIntermediate::Int64>;
    template <ChannelId C, unsigned Offset, unsigned Width>
    using Sint = SintField<C, Offset, Width>;
    // The width is fixed at 64, so only the offset is given. It is still counted in bits, not in
    // bytes or elements: four channels lie at 0, 64, 128 and 192.
    template <ChannelId C, unsigned Offset>
    using Uint64 = Uint64Field<C, Offset>;
    template <ChannelId C, unsigned Offset>
    using Sint64 = Sint64Field<C, Offset>;
    // The floating-point kinds imply their widths of 16, 32 and 64 bits. The next field's offset
    // has to be advanced by that much by hand, as in 0, 16, 32, 48 for four halves.
    template <ChannelId C, unsigned Offset>
    using Half = HalfField<C, Offset>;
    template <ChannelId C, unsigned Offset>
    using Single = Float32Field<C, Offset>;
    template <ChannelId C, unsigned Offset>
    using Double = Float64Field<C, Offset>;
};

// clang-format off
struct A12X4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<A, 0, 12>, X<12, 4>>; };
struct A16FloatPixel : PixelBytes<2> { using Layout = Fields<Half<A, 0>>; };
struct A16SintPixel : PixelBytes<2> { using Layout = Fields<Sint<A, 0, 16>>; };
// The same 16 bits as in A16FloatPixel and A16SintPixel; only the struct chosen decides their
// meaning. The pattern 0x3C00 is 1.0 as a half but 15360 as an integer, so viewing a buffer
// through the wrong one of the three raises no error, it just yields other values.
struct A16UintPixel : PixelBytes<2> { using Layout = Fields<Uint<A, 0, 16>>; };
// Alpha is the lowest bit here, while B5G5R5A1UintPixel has it at bit 15. With the stored codes
// alpha 1, blue 2, green 3 and red 4 the word is 1 + (2 << 1) + (3 << 6) + (4 << 11) = 0x20C5.
struct A1B5G5R5UintPixel : PixelBytes<2> { using Layout = Fields<Uint<A, 0, 1>, Uint<B, 1, 5>, Uint<G, 6, 5>, Uint<R, 11, 5>>; };
struct A1R5G5B5UintPixel : PixelBytes<2> { using Layout = Fields<Uint<A, 0, 1>, Uint<R, 1, 5>, Uint<G, 6, 5>, Uint<B, 11, 5>>; };
struct A32FloatPixel : PixelBytes<4> { using Layout = Fields<Single<A, 0>>; };
struct A4B4G4R4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<A, 0, 4>, Uint<B, 4, 4>, Uint<G, 8, 4>, Uint<R, 12, 4>>; };
struct A4R4G4B4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<A, 0, 4>, Uint<R, 4, 4>, Uint<G, 8, 4>, Uint<B, 12, 4>>; };
// Packing alpha code 5 into a byte that holds 0x9C gives 0x95: the upper nibble comes from the old
// byte.
struct A4X4UintPixel : PixelBytes<1> { using Layout = Fields<Uint<A, 0, 4>, X<4, 4>>; };
// Alpha is byte 0 and red byte 3, since the names run from the low bits up. Vulkan's PACK32 names
// run from the high bits down, so a similar-looking name there means the reverse order.
struct A8B8G8R8UintPixel : PixelBytes<4> { using Layout = Fields<Uint<A, 0, 8>, Uint<B, 8, 8>, Uint<G, 16, 8>, Uint<R, 24, 8>>; };
struct A8SintPixel : PixelBytes<1> { using Layout = Fields<Sint<A, 0, 8>>; };
struct A8UintPixel : PixelBytes<1> { using Layout = Fields<Uint<A, 0, 8>>; };
struct B10G10R10A2SintPixel : PixelBytes<4> { using Layout = Fields<Sint<B, 0, 10>, Sint<G, 10, 10>, Sint<R, 20, 10>, Sint<A, 30, 2>>; };
// Blue and red have changed places against R10G10B10A2UintPixel; green and alpha lie alike in
// both. Blue 1023, green 0, red 512 and alpha 3 give 0x3FF + (512 << 20) + (3 << 30) = 0xE00003FF.
struct B10G10R10A2UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<B, 0, 10>, WordUint<G, 10, 10>, WordUint<R, 20, 10>, WordUint<A, 30, 2>>; };
struct B16G16R16A16FloatPixel : PixelBytes<8> { using Layout = Fields<Half<B, 0>, Half<G, 16>, Half<R, 32>, Half<A, 48>>; };
struct B16G16R16A16SintPixel : PixelBytes<8> { using Layout = Fields<Sint<B, 0, 16>, Sint<G, 16, 16>, Sint<R, 32, 16>, Sint<A, 48, 16>>; };
struct B16G16R16A16UintPixel : PixelBytes<8> { using Layout = Fields<Uint<B, 0, 16>, Uint<G, 16, 16>, Uint<R, 32, 16>, Uint<A, 48, 16>>; };
struct B32G32R32A32FloatPixel : PixelBytes<16> { using Layout = Fields<Single<B, 0>, Single<G, 32>, Single<R, 64>, Single<A, 96>>; };
struct B4G4R4A4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<B, 0, 4>, Uint<G, 4, 4>, Uint<R, 8, 4>, Uint<A, 12, 4>>; };
struct B5G5R5A1UintPixel : PixelBytes<2> { using Layout = Fields<Uint<B, 0, 5>, Uint<G, 5, 5>, Uint<R, 10, 5>, Uint<A, 15, 1>>; };
struct B8G8R8A8SintPixel : PixelBytes<4> { using Layout = Fields<Sint<B, 0, 8>, Sint<G, 8, 8>, Sint<R, 16, 8>, Sint<A, 24, 8>>; };
struct B8G8R8A8UintPixel : PixelBytes<4> { using Layout = Fields<Uint<B, 0, 8>, Uint<G, 8, 8>, Uint<R, 16, 8>, Uint<A, 24, 8>>; };
struct B8G8R8SintPixel : PixelBytes<3> { using Layout = Fields<Sint<B, 0, 8>, Sint<G, 8, 8>, Sint<R, 16, 8>>; };
struct B8G8R8UintPixel : PixelBytes<3> { using Layout = Fields<Uint<B, 0, 8>, Uint<G, 8, 8>, Uint<R, 16, 8>>; };
// Unpacking leaves the alpha entry of the PixelValue as it was, it does not make the pixel opaque.
// A caller that wants a certain alpha has to set that entry itself.
struct B8G8R8X8UintPixel : PixelBytes<4> { using Layout = Fields<Uint<B, 0, 8>, Uint<G, 8, 8>, Uint<R, 16, 8>, X<24, 8>>; };
struct D16UintPixel : PixelBytes<2> { using Layout = Fields<Uint<D, 0, 16>>; };
// Both fields share one 32-bit word, with the stencil in its top byte. R24G8UintPixel splits the
// word at the same bit but hands the parts over as red and green, so the two structs fill
// different entries from the same bytes.
struct D24S8UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<D, 0, 24>, WordUint<S, 24, 8>>; };
struct D24X8UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<D, 0, 24>, X<24, 8>>; };
struct D32FloatPixel : PixelBytes<4> { using Layout = Fields<Single<D, 0>>; };
// The stencil is the fifth byte, with no padding after it. In a tightly packed row the floats
// start at bytes 0, 5, 10 and so on, mostly unaligned, so they must be reached through the byte
// array and not through a float pointer.
struct D32FloatS8UintPixel : PixelBytes<5> { using Layout = Fields<Single<D, 0>, Uint<S, 32, 8>>; };
struct D32FloatS8X24UintPixel : PixelBytes<8> { using Layout = Fields<Single<D, 0>, Uint<S, 32, 8>, X<40, 24>>; };
struct D32UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<D, 0, 32>>; };
// Exception: its three colours are shared-exponent floats, exponent first.
struct E5B9G9R9UintPixel : PixelBytes<4> { using Layout = SharedExponentLayout<23, 14, 5, 0>; };
// Green is the low nibble: green code 5 with red code 12 is the byte 0xC5.
struct G4R4UintPixel : PixelBytes<1> { using Layout = Fields<Uint<G, 0, 4>, Uint<R, 4, 4>>; };
// Exception: blue is the low field; the name's order is not the bits' order.
struct G5B6R5UintPixel : PixelBytes<2> { using Layout = Fields<Uint<B, 0, 5>, Uint<G, 5, 6>, Uint<R, 11, 5>>; };
// Exception: one pixel of a 4:2:2 pair, green first.
struct G8R8G8B8UintPixel : PixelBytes<2> { using Layout = PixelPairLayout<1, 0>; };
struct I12X4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<I, 0, 12>, X<12, 4>>; };
struct I16UintPixel : PixelBytes<2> { using Layout = Fields<Uint<I, 0, 16>>; };
struct I4X4UintPixel : PixelBytes<1> { using Layout = Fields<Uint<I, 0, 4>, X<4, 4>>; };
struct I8UintPixel : PixelBytes<1> { using Layout = Fields<Uint<I, 0, 8>>; };
// The two channels share the middle byte: its low nibble holds the top four bits of luminance, its
// high nibble the bottom four of alpha. Luminance 0xABC with alpha 0x123 is the 24-bit number
// 0x123ABC, stored as BC 3A 12.
struct L12A12UintPixel : PixelBytes<3> { using Layout = Fields<Uint<L, 0, 12>, Uint<A, 12, 12>>; };
struct L12A4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<L, 0, 12>, Uint<A, 12, 4>>; };
struct L12X4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<L, 0, 12>, X<12, 4>>; };
struct L16A16FloatPixel : PixelBytes<4> { using Layout = Fields<Half<L, 0>, Half<A, 16>>; };
struct L16A16UintPixel : PixelBytes<4> { using Layout = Fields<Uint<L, 0, 16>, Uint<A, 16, 16>>; };
struct L16FloatPixel : PixelBytes<2> { using Layout = Fields<Half<L, 0>>; };
struct L16UintPixel : PixelBytes<2> { using Layout = Fields<Uint<L, 0, 16>>; };
struct L32A32FloatPixel : PixelBytes<8> { using Layout = Fields<Single<L, 0>, Single<A, 32>>; };
struct L32FloatPixel : PixelBytes<4> { using Layout = Fields<Single<L, 0>>; };
struct L4A4UintPixel : PixelBytes<1> { using Layout = Fields<Uint<L, 0, 4>, Uint<A, 4, 4>>; };
struct L4X4UintPixel : PixelBytes<1> { using Layout = Fields<Uint<L, 0, 4>, X<4, 4>>; };
struct L6A2UintPixel : PixelBytes<1> { using Layout = Fields<Uint<L, 0, 6>, Uint<A, 6, 2>>; };
struct L8A8SintPixel : PixelBytes<2> { using Layout = Fields<Sint<L, 0, 8>, Sint<A, 8, 8>>; };
struct L8A8UintPixel : PixelBytes<2> { using Layout = Fields<Uint<L, 0, 8>, Uint<A, 8, 8>>; };
struct L8SintPixel : PixelBytes<1> { using Layout = Fields<Sint<L, 0, 8>>; };
struct L8UintPixel : PixelBytes<1> { using Layout = Fields<Uint<L, 0, 8>>; };
struct R10G10B10A2SintPixel : PixelBytes<4> { using Layout = Fields<Sint<R, 0, 10>, Sint<G, 10, 10>, Sint<B, 20, 10>, Sint<A, 30, 2>>; };
struct R10G10B10A2UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<R, 0, 10>, WordUint<G, 10, 10>, WordUint<B, 20, 10>, WordUint<A, 30, 2>>; };
struct R10G10B10X2UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<R, 0, 10>, WordUint<G, 10, 10>, WordUint<B, 20, 10>, X<30, 2>>; };
// clang-format on

// The packed unsigned floats: red and green 11 bits, blue 10 bits.
struct R11G11B10FloatPixel : PixelBytes<4> {
    using Layout = Fields<SmallFloatField<R, 0, 11>, SmallFloatField<G, 11, 11>, SmallFloatField<B, 22, 10>>;

    // Each stores a binary16 pattern as Pack stores a half: one below zero
    // stores 0, any other its exponent and top mantissa bits; the other
    // fields keep their bits.
    void SetRed(std::uint16_t half) noexcept { SmallFloatField<R, 0, 11>::StoreHalf(bytes, half); }
    // The argument is a binary16 bit pattern, not a number to convert. For 1.0 pass 0x3C00: a half
    // has ten mantissa bits and this field six, so the low four drop out and 0x3C0 is stored.
    // 0x3C0F gives the same code, because the cut truncates and does not round.
    void SetGreen(std::uint16_t half) noexcept { SmallFloatField<G, 11, 11>::StoreHalf(bytes, half); }
    // Blue has one mantissa bit less than red and green, so five bits drop out: 0x3C00 becomes
    // 0x1E0. Equal halves in all three channels can therefore decode to a blue slightly below the
    // other two.
    void SetBlue(std::uint16_t half) noexcept { SmallFloatField<B, 22, 10>::StoreHalf(bytes, half); }
};

// clang-format off
struct R12G12B12A12UintPixel : PixelBytes<6> { using Layout = Fields<WordUint<R, 0, 12>, WordUint<G, 12, 12>, WordUint<B, 24, 12>, WordUint<A, 36, 12>>; };
// Red and green pack through the 64-bit intermediate, blue through the 32-bit one.
struct R12G12B12X4UintPixel : PixelBytes<5> { using Layout = Fields<WordUint<R, 0, 12>, WordUint<G, 12, 12>, Uint<B, 24, 12>, X<36, 4>>; };
struct R16FloatPixel : PixelBytes<2> { using Layout = Fields<Half<R, 0>>; };
struct R16G16B16A16FloatPixel : PixelBytes<8> { using Layout = Fields<Half<R, 0>, Half<G, 16>, Half<B, 32>, Half<A, 48>>; };
struct R16G16B16A16SintPixel : PixelBytes<8> { using Layout = Fields<Sint<R, 0, 16>, Sint<G, 16, 16>, Sint<B, 32, 16>, Sint<A, 48, 16>>; };
struct R16G16B16A16UintPixel : PixelBytes<8> { using Layout = Fields<Uint<R, 0, 16>, Uint<G, 16, 16>, Uint<B, 32, 16>, Uint<A, 48, 16>>; };
struct R16G16B16FloatPixel : PixelBytes<6> { using Layout = Fields<Half<R, 0>, Half<G, 16>, Half<B, 32>>; };
struct R16G16B16SintPixel : PixelBytes<6> { using Layout = Fields<Sint<R, 0, 16>, Sint<G, 16, 16>, Sint<B, 32, 16>>; };
struct R16G16B16UintPixel : PixelBytes<6> { using Layout = Fields<Uint<R, 0, 16>, Uint<G, 16, 16>, Uint<B, 32, 16>>; };
struct R16G16FloatPixel : PixelBytes<4> { using Layout = Fields<Half<R, 0>, Half<G, 16>>; };
struct R16G16SintPixel : PixelBytes<4> { using Layout = Fields<Sint<R, 0, 16>, Sint<G, 16, 16>>; };
// Four bytes, yet made of two 16-bit words, so the fields are Uint. The storage word counts, not
// the pixel size: R24G8UintPixel is as large but is a single 32-bit word and takes WordUint.
struct R16G16UintPixel : PixelBytes<4> { using Layout = Fields<Uint<R, 0, 16>, Uint<G, 16, 16>>; };
struct R16SintPixel : PixelBytes<2> { using Layout = Fields<Sint<R, 0, 16>>; };
struct R16UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 16>>; };
struct R24G8UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<R, 0, 24>, WordUint<G, 24, 8>>; };
// Exception: red is unsigned although its storage word is Sint.
struct R24SintX8UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<R, 0, 24>, X<24, 8>>; };
struct R2G2B2A2UintPixel : PixelBytes<1> { using Layout = Fields<Uint<R, 0, 2>, Uint<G, 2, 2>, Uint<B, 4, 2>, Uint<A, 6, 2>>; };
struct R32FloatPixel : PixelBytes<4> { using Layout = Fields<Single<R, 0>>; };
// Has one channel although the pixel takes 8 bytes. The bits match D32FloatS8X24UintPixel, whose
// depth appears here as red while its stencil byte becomes padding that a pack leaves alone.
struct R32FloatX8X24UintPixel : PixelBytes<8> { using Layout = Fields<Single<R, 0>, X<32, 8>, X<40, 24>>; };
struct R32G32B32A32FloatPixel : PixelBytes<16> { using Layout = Fields<Single<R, 0>, Single<G, 32>, Single<B, 64>, Single<A, 96>>; };
struct R32G32B32A32SintPixel : PixelBytes<16> { using Layout = Fields<Sint<R, 0, 32>, Sint<G, 32, 32>, Sint<B, 64, 32>, Sint<A, 96, 32>>; };
// A 32-bit unsigned field reaches 4294967295, more than a signed 32-bit integer can hold, and the
// 64-bit intermediate has room for that whole range.
struct R32G32B32A32UintPixel : PixelBytes<16> { using Layout = Fields<WordUint<R, 0, 32>, WordUint<G, 32, 32>, WordUint<B, 64, 32>, WordUint<A, 96, 32>>; };
struct R32G32B32FloatPixel : PixelBytes<12> { using Layout = Fields<Single<R, 0>, Single<G, 32>, Single<B, 64>>; };
struct R32G32B32SintPixel : PixelBytes<12> { using Layout = Fields<Sint<R, 0, 32>, Sint<G, 32, 32>, Sint<B, 64, 32>>; };
struct R32G32B32UintPixel : PixelBytes<12> { using Layout = Fields<WordUint<R, 0, 32>, WordUint<G, 32, 32>, WordUint<B, 64, 32>>; };
struct R32G32FloatPixel : PixelBytes<8> { using Layout = Fields<Single<R, 0>, Single<G, 32>>; };
struct R32G32SintPixel : PixelBytes<8> { using Layout = Fields<Sint<R, 0, 32>, Sint<G, 32, 32>>; };
struct R32G32UintPixel : PixelBytes<8> { using Layout = Fields<WordUint<R, 0, 32>, WordUint<G, 32, 32>>; };
// The two channels are of different kinds: red packs through the 64-bit intermediate, green
// through the default one. D24S8UintPixel differs in this, as both its fields are WordUint.
struct R32G8X24UintPixel : PixelBytes<8> { using Layout = Fields<WordUint<R, 0, 32>, Uint<G, 32, 8>, X<40, 24>>; };
struct R32SintPixel : PixelBytes<4> { using Layout = Fields<Sint<R, 0, 32>>; };
struct R32UintPixel : PixelBytes<4> { using Layout = Fields<WordUint<R, 0, 32>>; };
// The channels have unequal ranges, 0..7 for red and green but 0..3 for blue. Codes 5, 2 and 3
// give 5 + (2 << 3) + (3 << 6) = 0xD5.
struct R3G3B2UintPixel : PixelBytes<1> { using Layout = Fields<Uint<R, 0, 3>, Uint<G, 3, 3>, Uint<B, 6, 2>>; };
struct R4G4B4A4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 4>, Uint<G, 4, 4>, Uint<B, 8, 4>, Uint<A, 12, 4>>; };
struct R4G4B4X4UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 4>, Uint<G, 4, 4>, Uint<B, 8, 4>, X<12, 4>>; };
struct R5G5B5A1UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 5>, Uint<G, 5, 5>, Uint<B, 10, 5>, Uint<A, 15, 1>>; };
// The colours lie exactly as in R5G5B5A1UintPixel, but bit 15 is no channel. Packing over an old
// pixel keeps that bit, whatever the alpha entry of the PixelValue says.
struct R5G5B5X1UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 5>, Uint<G, 5, 5>, Uint<B, 10, 5>, X<15, 1>>; };
// Red is the low field, the mirror of G5B6R5UintPixel. Pure red is the word 0x001F here and 0xF800
// there. Green's six bits straddle the byte boundary, three in each byte.
struct R5G6B5UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 5>, Uint<G, 5, 6>, Uint<B, 11, 5>>; };
struct R64FloatPixel : PixelBytes<8> { using Layout = Fields<Double<R, 0>>; };
struct R64G64B64A64FloatPixel : PixelBytes<32> { using Layout = Fields<Double<R, 0>, Double<G, 64>, Double<B, 128>, Double<A, 192>>; };
struct R64G64B64A64SintPixel : PixelBytes<32> { using Layout = Fields<Sint64<R, 0>, Sint64<G, 64>, Sint64<B, 128>, Sint64<A, 192>>; };
struct R64G64B64A64UintPixel : PixelBytes<32> { using Layout = Fields<Uint64<R, 0>, Uint64<G, 64>, Uint64<B, 128>, Uint64<A, 192>>; };
struct R64G64B64FloatPixel : PixelBytes<24> { using Layout = Fields<Double<R, 0>, Double<G, 64>, Double<B, 128>>; };
struct R64G64B64SintPixel : PixelBytes<24> { using Layout = Fields<Sint64<R, 0>, Sint64<G, 64>, Sint64<B, 128>>; };
struct R64G64B64UintPixel : PixelBytes<24> { using Layout = Fields<Uint64<R, 0>, Uint64<G, 64>, Uint64<B, 128>>; };
struct R64G64FloatPixel : PixelBytes<16> { using Layout = Fields<Double<R, 0>, Double<G, 64>>; };
struct R64G64SintPixel : PixelBytes<16> { using Layout = Fields<Sint64<R, 0>, Sint64<G, 64>>; };
struct R64G64UintPixel : PixelBytes<16> { using Layout = Fields<Uint64<R, 0>, Uint64<G, 64>>; };
struct R64SintPixel : PixelBytes<8> { using Layout = Fields<Sint64<R, 0>>; };
struct R64UintPixel : PixelBytes<8> { using Layout = Fields<Uint64<R, 0>>; };
struct R8G8B8A8SintPixel : PixelBytes<4> { using Layout = Fields<Sint<R, 0, 8>, Sint<G, 8, 8>, Sint<B, 16, 8>, Sint<A, 24, 8>>; };
struct R8G8B8A8UintPixel : PixelBytes<4> { using Layout = Fields<Uint<R, 0, 8>, Uint<G, 8, 8>, Uint<B, 16, 8>, Uint<A, 24, 8>>; };
// Exception: one pixel of a 4:2:2 pair, red or blue first.
struct R8G8B8G8UintPixel : PixelBytes<2> { using Layout = PixelPairLayout<0, 1>; };
struct R8G8B8SintPixel : PixelBytes<3> { using Layout = Fields<Sint<R, 0, 8>, Sint<G, 8, 8>, Sint<B, 16, 8>>; };
struct R8G8B8UintPixel : PixelBytes<3> { using Layout = Fields<Uint<R, 0, 8>, Uint<G, 8, 8>, Uint<B, 16, 8>>; };
struct R8G8SintPixel : PixelBytes<2> { using Layout = Fields<Sint<R, 0, 8>, Sint<G, 8, 8>>; };
struct R8G8UintPixel : PixelBytes<2> { using Layout = Fields<Uint<R, 0, 8>, Uint<G, 8, 8>>; };
struct R8SintPixel : PixelBytes<1> { using Layout = Fields<Sint<R, 0, 8>>; };
struct R8UintPixel : PixelBytes<1> { using Layout = Fields<Uint<R, 0, 8>>; };
// The arguments are the offsets of red, green, blue and then the exponent. For 1.0 in all three
// colours the exponent is 16 and the scale 2^8, so each mantissa is 256 and the word is
// 0x84020100. The largest colour sets the exponent for all: with red 1.0, green 0.001 scales to
// 0.256 and is stored as 0. Changing one colour can thus alter the codes of the other two, and a
// pack replaces all 32 bits.
struct R9G9B9E5FloatPixel : PixelBytes<4> { using Layout = SharedExponentLayout<0, 9, 18, 27>; };
struct S16UintPixel : PixelBytes<2> { using Layout = Fields<Uint<S, 0, 16>>; };
struct S1X7UintPixel : PixelBytes<1> { using Layout = Fields<Uint<S, 0, 1>, X<1, 7>>; };
// Exception: the 24-bit S part is neither read nor written; green is the only channel.
struct S24UintG8UintPixel : PixelBytes<4> { using Layout = Fields<X<0, 24>, WordUint<G, 24, 8>>; };
struct S32FloatPixel : PixelBytes<4> { using Layout = Fields<Single<S, 0>>; };
struct S4X4UintPixel : PixelBytes<1> { using Layout = Fields<Uint<S, 0, 4>, X<4, 4>>; };
struct S8UintPixel : PixelBytes<1> { using Layout = Fields<Uint<S, 0, 8>>; };
// The counterpart of R32FloatX8X24UintPixel over the same 64 bits: that one reads bits 0..31 as
// red, this one bits 32..39 as green. Packing through one does not disturb the channel of the
// other.
struct X32UintG8X24UintPixel : PixelBytes<8> { using Layout = Fields<X<0, 32>, Uint<G, 32, 8>, X<40, 24>>; };
// clang-format on

// Exception: lower-case name; red, green and blue are biased extended-range
// codes, alpha a plain 2-bit unsigned integer.
struct r10g10b10_xr_bias_a2_uint_pixel : PixelBytes<4> {
    using Layout = Fields<XRBiasField<R, 0>, XRBiasField<G, 10>, XRBiasField<B, 20>, WordUint<A, 30, 2>>;

    // Each stores a value as Pack stores it, (value x 510 + 384) truncated
    // and limited to 0..1023; the other fields keep their bits.
    void SetRed(double value) noexcept { XRBiasField<R, 0>::Store(bytes, value); }
    // The bias makes room below 0 and above 1: 0.0 is stored as 384, 1.0 as 894 and 0.5 as 639.
    // Code 0 stands for about -0.753 and code 1023 for about 1.253; values beyond these end at the
    // nearer limit.
    void SetGreen(double value) noexcept { XRBiasField<G, 10>::Store(bytes, value); }
    void SetBlue(double value) noexcept { XRBiasField<B, 20>::Store(bytes, value); }
};

// Every struct's bytes per pixel, written out apart from its Layout: the
// host's plane sizes and pitches rest on them.
namespace detail {
// The fold is true only if every listed type has exactly this size, and an empty list would pass
// as well. Nothing gathers the structs automatically, so a new one is checked only after it is
// added to the list for its size.
template <std::size_t Bytes, class... P>
inline constexpr bool kAllOfSize = ((sizeof(P) == Bytes) && ...);
}  // namespace detail

// clang-format off
static_assert(detail::kAllOfSize<1, A4X4UintPixel, A8SintPixel, A8UintPixel, G4R4UintPixel, I4X4UintPixel,
                                  I8UintPixel, L4A4UintPixel, L4X4UintPixel, L6A2UintPixel, L8SintPixel,
                                  L8UintPixel, R2G2B2A2UintPixel, R3G3B2UintPixel, R8SintPixel, R8UintPixel,
                                  S1X7UintPixel, S4X4UintPixel, S8UintPixel>);
// The two 4:2:2 structs stand here with 2 bytes because each holds one pixel, not the four-byte
// pair.
static_assert(detail::kAllOfSize<2, A12X4UintPixel, A16FloatPixel, A16SintPixel, A16UintPixel, A1B5G5R5UintPixel,
                                  A1R5G5B5UintPixel, A4B4G4R4UintPixel, A4R4G4B4UintPixel, B4G4R4A4UintPixel,
                                  B5G5R5A1UintPixel, D16UintPixel, G5B6R5UintPixel, G8R8G8B8UintPixel,
                                  I12X4UintPixel, I16UintPixel, L12A4UintPixel, L12X4UintPixel, L16FloatPixel,
                                  L16UintPixel, L8A8SintPixel, L8A8UintPixel, R16FloatPixel, R16SintPixel,
                                  R16UintPixel, R4G4B4A4UintPixel, R4G4B4X4UintPixel, R5G5B5A1UintPixel,
                                  R5G5B5X1UintPixel, R5G6B5UintPixel, R8G8B8G8UintPixel, R8G8SintPixel,
                                  R8G8UintPixel, S16UintPixel>);
static_assert(detail::kAllOfSize<3, B8G8R8SintPixel, B8G8R8UintPixel, L12A12UintPixel, R8G8B8SintPixel,
                                  R8G8B8UintPixel>);
// For the two shared-exponent structs this check ties the base's byte count to the layout:
// SharedExponentLayout loads and stores four bytes whatever the array's length, so a shorter
// struct would be overrun.
static_assert(detail::kAllOfSize<4, A32FloatPixel, A8B8G8R8UintPixel, B10G10R10A2SintPixel, B10G10R10A2UintPixel,
                                  B8G8R8A8SintPixel, B8G8R8A8UintPixel, B8G8R8X8UintPixel, D24S8UintPixel,
                                  D24X8UintPixel, D32FloatPixel, D32UintPixel, E5B9G9R9UintPixel, L16A16FloatPixel,
                                  L16A16UintPixel, L32FloatPixel, R10G10B10A2SintPixel, R10G10B10A2UintPixel,
                                  R10G10B10X2UintPixel, R11G11B10FloatPixel, R16G16FloatPixel, R16G16SintPixel,
                                  R16G16UintPixel, R24G8UintPixel, R24SintX8UintPixel, R32FloatPixel, R32SintPixel,
                                  R32UintPixel, R8G8B8A8SintPixel, R8G8B8A8UintPixel, R9G9B9E5FloatPixel,
                                  S24UintG8UintPixel, S32FloatPixel, r10g10b10_xr_bias_a2_uint_pixel>);
// Holds only because the storage is bytes. A 32-bit member would raise the alignment to 4 and
// round both sizes up to 8.
static_assert(detail::kAllOfSize<5, D32FloatS8UintPixel, R12G12B12X4UintPixel>);
static_assert(detail::kAllOfSize<6, R12G12B12A12UintPixel, R16G16B16FloatPixel, R16G16B16SintPixel,
                                  R16G16B16UintPixel>);
static_assert(detail::kAllOfSize<8, B16G16R16A16FloatPixel, B16G16R16A16SintPixel, B16G16R16A16UintPixel,
                                  D32FloatS8X24UintPixel, L32A32FloatPixel, R16G16B16A16FloatPixel,
                                  R16G16B16A16SintPixel, R16G16B16A16UintPixel, R32FloatX8X24UintPixel,
                                  R32G32FloatPixel, R32G32SintPixel, R32G32UintPixel, R32G8X24UintPixel,
                                  R64FloatPixel, R64SintPixel, R64UintPixel, X32UintG8X24UintPixel>);
static_assert(detail::kAllOfSize<12, R32G32B32FloatPixel, R32G32B32SintPixel, R32G32B32UintPixel>);
static_assert(detail::kAllOfSize<16, B32G32R32A32FloatPixel, R32G32B32A32FloatPixel, R32G32B32A32SintPixel,
                                  R32G32B32A32UintPixel, R64G64FloatPixel, R64G64SintPixel, R64G64UintPixel>);
static_assert(detail::kAllOfSize<24, R64G64B64FloatPixel, R64G64B64SintPixel, R64G64B64UintPixel>);
static_assert(detail::kAllOfSize<32, R64G64B64A64FloatPixel, R64G64B64A64SintPixel, R64G64B64A64UintPixel>);
// clang-format on

// A struct's Unpack and Pack as free functions: Unpack writes the entries of
// the struct's channels only, Pack reads them only and keeps the bits that
// hold no channel.
template <class P>
void UnpackPixel(PixelValue& value, const P& pixel) noexcept {
    // Entries of other channels keep what the caller left in them; SharedExponentLayout, for one,
    // writes values[1] to values[3] and nothing else. When one PixelValue is reused across
    // layouts, stale entries have to be cleared first.
    P::Layout::Unpack(value, pixel.bytes);
}

// The pixel is input as well as output, so it must hold meaningful bytes beforehand wherever the
// layout has padding. Packing green 0x7F through S24UintG8UintPixel over the word 0xAA123456 gives
// 0x7F123456.
template <class P>
void PackPixel(P& pixel, const PixelValue& value) noexcept {
    // Goes through the layout's plain Pack and not PackWithAvx2, so this function does not require
    // the caller to check for AVX2 or FMA.
    P::Layout::Pack(pixel.bytes, value);
}

// One pixel's step of running extremes held as two stored pixels of a layout
// of independent fields (the packed 5-6-5, 4-4-4-4, 10-10-10-2 and 11-11-10
// layouts, the biased codes, the halves): a field of `minimum` takes the
// pixel's when strictly below it in the field's order, one of `maximum` when
// strictly above; a NaN never enters and a NaN already held stays. The two
// shared-exponent layouts cannot hold three independent extremes in one
// pixel; their statistics keep decoded values instead.
template <class P>
    requires requires(std::uint8_t* bytes) { P::Layout::UpdateExtremes(bytes, bytes, bytes); }
// Both extremes must start as a real pixel, such as the first one scanned; an all-zero minimum of
// unsigned fields would never move. Fields are judged apart, so a result may be a pixel that never
// occurred: the 5-6-5 codes (3, 40, 7) and (9, 10, 2) leave the minimum (3, 10, 2) and the maximum
// (9, 40, 7). SharedExponentLayout has no UpdateExtremes, so the constraint rejects its structs at
// compile time.
void UpdatePixelExtremes(P& minimum, P& maximum, const P& pixel) noexcept {
    // All three arguments are byte pointers, so swapping minimum and maximum would still compile
    // and would silently spoil both.
    P::Layout::UpdateExtremes(minimum.bytes, maximum.bytes, pixel.bytes);
}

}  // namespace Tolk
