/*
 * Holds a table that describes the memory layout of the pixel structs, for other tests to check
 * against. Each struct row gives a name, a byte size and a compact field string, which ParseFields
 * turns into channel, offset, width and kind. Spec and PairSpec add a constant format object that
 * reads the struct, and a flag that is true for the pair formats. AllPixelStructs builds the table
 * once, on its first call, and SpecOf, Has and FieldOf search it. A malformed field string throws
 * while the table is being built.
 */
#include "StructCatalogue.h"

#include <sstream>
#include <stdexcept>

#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Simple/PixelPairFormats.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

namespace Tolk::Testing {
namespace {

// An unregistered format over P; codes and names do not matter to these tests.
template <class P>
const PixelFormat* FormatOver() {
    // Each P gets its own static object, so the returned pointer stays valid for the whole run.
    // The objects can all carry the same code because kConstantFormat keeps them out of the
    // registry.
    static constexpr PixelFormatCommon<0x7F00000000000000u, FormatFlags::None, SimplePixelFormatBase<P>> format{
        "test", kConstantFormat};
    return &format;
}

// Maps the letter that opens a field token to its channel. E marks the exponent shared by the
// colour fields; it is not a channel of its own, so it maps to None. An unlisted letter throws,
// which stops a typing error in the table from passing as a missing channel.
ChannelId ChannelOfLetter(char letter) {
    switch (letter) {
        case 'R': return ChannelId::Red;
        case 'G': return ChannelId::Green;
        case 'B': return ChannelId::Blue;
        case 'A': return ChannelId::Alpha;
        case 'D': return ChannelId::Depth;
        case 'S': return ChannelId::Stencil;
        case 'I': return ChannelId::Intensity;
        case 'L': return ChannelId::Luminance;
        case 'E': return ChannelId::None;
        default: throw std::invalid_argument(std::string("channel letter ") + letter);
    }
}

// "R0:5u G5:6u": a channel letter, the first bit, ':', the width and the kind.
std::vector<FieldSpec> ParseFields(const char* text) {
    // Tokens are separated by whitespace, and the fields keep the order of the text. An empty
    // string gives an empty list. For "G5:6u" the letter is G, the colon is at index 2, the text
    // between them gives offset 5, and the text after it gives width 6 and kind 'u'.
    std::vector<FieldSpec> fields;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        FieldSpec field{};
        field.channel = ChannelOfLetter(token[0]);
        // Without a colon, find returns npos and colon + 1 wraps to 0. The width is then parsed
        // from the token's leading letter, and stoul throws.
        const std::size_t colon = token.find(':');
        field.offset = static_cast<unsigned>(std::stoul(token.substr(1, colon - 1)));
        // Receives the number of characters stoul consumed for the width, which is how the kind
        // letter is found after a width of one or two digits alike. In "A12:12u" the colon is at 3
        // and used is 2, so the kind is at index 6.
        std::size_t used = 0;
        field.width = static_cast<unsigned>(std::stoul(token.substr(colon + 1), &used));
        // The letter's own character value becomes the FieldKind, with no mapping table between
        // them. Using at() makes a token that ends after its width, such as "R0:8", throw instead
        // of reading past the end.
        field.kind = static_cast<FieldKind>(token.at(colon + 1 + used));
        fields.push_back(field);
    }
    return fields;
}

// Builds the row for an ordinary struct. The type and its name are passed separately, so the two
// must be kept in step by hand; the name must be the bare struct name, because the namespace is
// added here.
template <class P>
StructSpec Spec(const char* name, std::size_t bytes, const char* fields) {
    return {std::string("Tolk::") + name, bytes, ParseFields(fields), FormatOver<P>(), false};
}

// The 4:2:2 structs come with the formats that read them by pairs.
template <class Format>
StructSpec PairSpec(const char* name, const char* fields) {
    // One static object per Format, so the address stored in the row stays valid. The format class
    // is used directly instead of being built over a struct, since these pixels are read two at a
    // time. The size is fixed at 2 bytes, and R and B are listed at the same offset, so fields in
    // a pair row may overlap.
    static constexpr Format format{"pair", kConstantFormat};
    return {std::string("Tolk::") + name, 2, ParseFields(fields), &format, true};
}

}  // namespace

// Tells whether at least one field has this kind. A row without fields always answers false.
bool StructSpec::Has(FieldKind kind) const {
    for (const FieldSpec& field : fields)
        if (field.kind == kind) return true;
    return false;
}

// Returns the first field for the channel, or null if the row has none, so callers must check the
// result. The pointer refers into this spec's own field list and is valid only as long as the spec
// lives. Asking for ChannelId::None finds the shared exponent, for example bits 0 to 4 of
// E5B9G9R9UintPixel.
const FieldSpec* StructSpec::FieldOf(ChannelId channel) const {
    for (const FieldSpec& field : fields)
        if (field.channel == channel) return &field;
    return nullptr;
}

const std::vector<StructSpec>& AllPixelStructs() {
    // A local static is initialised on the first call, exactly once even with several threads, and
    // the vector is const afterwards, so references to its rows stay valid. Offsets are in bits
    // from the start of the struct. Bits that no field covers are padding or unread, which is why
    // the byte size is stated separately: D32FloatS8UintPixel and D32FloatS8X24UintPixel have
    // identical fields but take 5 and 8 bytes. A new row needs the type, the matching name, the
    // size and the field string to agree.
    static const std::vector<StructSpec> specs = {
        Spec<A12X4UintPixel>("A12X4UintPixel", 2, "A0:12u"),
        Spec<A16FloatPixel>("A16FloatPixel", 2, "A0:16h"),
        Spec<A16SintPixel>("A16SintPixel", 2, "A0:16s"),
        Spec<A16UintPixel>("A16UintPixel", 2, "A0:16u"),
        Spec<A1B5G5R5UintPixel>("A1B5G5R5UintPixel", 2, "A0:1u B1:5u G6:5u R11:5u"),
        Spec<A1R5G5B5UintPixel>("A1R5G5B5UintPixel", 2, "A0:1u R1:5u G6:5u B11:5u"),
        Spec<A32FloatPixel>("A32FloatPixel", 4, "A0:32f"),
        Spec<A4B4G4R4UintPixel>("A4B4G4R4UintPixel", 2, "A0:4u B4:4u G8:4u R12:4u"),
        Spec<A4R4G4B4UintPixel>("A4R4G4B4UintPixel", 2, "A0:4u R4:4u G8:4u B12:4u"),
        Spec<A4X4UintPixel>("A4X4UintPixel", 1, "A0:4u"),
        Spec<A8B8G8R8UintPixel>("A8B8G8R8UintPixel", 4, "A0:8u B8:8u G16:8u R24:8u"),
        Spec<A8SintPixel>("A8SintPixel", 1, "A0:8s"),
        Spec<A8UintPixel>("A8UintPixel", 1, "A0:8u"),
        Spec<B10G10R10A2SintPixel>("B10G10R10A2SintPixel", 4, "B0:10s G10:10s R20:10s A30:2s"),
        Spec<B10G10R10A2UintPixel>("B10G10R10A2UintPixel", 4, "B0:10w G10:10w R20:10w A30:2w"),
        Spec<B16G16R16A16FloatPixel>("B16G16R16A16FloatPixel", 8, "B0:16h G16:16h R32:16h A48:16h"),
        Spec<B16G16R16A16SintPixel>("B16G16R16A16SintPixel", 8, "B0:16s G16:16s R32:16s A48:16s"),
        Spec<B16G16R16A16UintPixel>("B16G16R16A16UintPixel", 8, "B0:16u G16:16u R32:16u A48:16u"),
        Spec<B32G32R32A32FloatPixel>("B32G32R32A32FloatPixel", 16, "B0:32f G32:32f R64:32f A96:32f"),
        Spec<B4G4R4A4UintPixel>("B4G4R4A4UintPixel", 2, "B0:4u G4:4u R8:4u A12:4u"),
        Spec<B5G5R5A1UintPixel>("B5G5R5A1UintPixel", 2, "B0:5u G5:5u R10:5u A15:1u"),
        Spec<B8G8R8A8SintPixel>("B8G8R8A8SintPixel", 4, "B0:8s G8:8s R16:8s A24:8s"),
        Spec<B8G8R8A8UintPixel>("B8G8R8A8UintPixel", 4, "B0:8u G8:8u R16:8u A24:8u"),
        Spec<B8G8R8SintPixel>("B8G8R8SintPixel", 3, "B0:8s G8:8s R16:8s"),
        Spec<B8G8R8UintPixel>("B8G8R8UintPixel", 3, "B0:8u G8:8u R16:8u"),
        Spec<B8G8R8X8UintPixel>("B8G8R8X8UintPixel", 4, "B0:8u G8:8u R16:8u"),
        Spec<D16UintPixel>("D16UintPixel", 2, "D0:16u"),
        Spec<D24S8UintPixel>("D24S8UintPixel", 4, "D0:24w S24:8w"),
        Spec<D24X8UintPixel>("D24X8UintPixel", 4, "D0:24w"),
        Spec<D32FloatPixel>("D32FloatPixel", 4, "D0:32f"),
        Spec<D32FloatS8UintPixel>("D32FloatS8UintPixel", 5, "D0:32f S32:8u"),
        Spec<D32FloatS8X24UintPixel>("D32FloatS8X24UintPixel", 8, "D0:32f S32:8u"),
        Spec<D32UintPixel>("D32UintPixel", 4, "D0:32w"),
        Spec<E5B9G9R9UintPixel>("E5B9G9R9UintPixel", 4, "E0:5E B5:9e G14:9e R23:9e"),
        Spec<G4R4UintPixel>("G4R4UintPixel", 1, "G0:4u R4:4u"),
        Spec<G5B6R5UintPixel>("G5B6R5UintPixel", 2, "B0:5u G5:6u R11:5u"),
        PairSpec<G8R8G8B8Format>("G8R8G8B8UintPixel", "G0:8q R8:8q B8:8q"),
        Spec<I12X4UintPixel>("I12X4UintPixel", 2, "I0:12u"),
        Spec<I16UintPixel>("I16UintPixel", 2, "I0:16u"),
        Spec<I4X4UintPixel>("I4X4UintPixel", 1, "I0:4u"),
        Spec<I8UintPixel>("I8UintPixel", 1, "I0:8u"),
        Spec<L12A12UintPixel>("L12A12UintPixel", 3, "L0:12u A12:12u"),
        Spec<L12A4UintPixel>("L12A4UintPixel", 2, "L0:12u A12:4u"),
        Spec<L12X4UintPixel>("L12X4UintPixel", 2, "L0:12u"),
        Spec<L16A16FloatPixel>("L16A16FloatPixel", 4, "L0:16h A16:16h"),
        Spec<L16A16UintPixel>("L16A16UintPixel", 4, "L0:16u A16:16u"),
        Spec<L16FloatPixel>("L16FloatPixel", 2, "L0:16h"),
        Spec<L16UintPixel>("L16UintPixel", 2, "L0:16u"),
        Spec<L32A32FloatPixel>("L32A32FloatPixel", 8, "L0:32f A32:32f"),
        Spec<L32FloatPixel>("L32FloatPixel", 4, "L0:32f"),
        Spec<L4A4UintPixel>("L4A4UintPixel", 1, "L0:4u A4:4u"),
        Spec<L4X4UintPixel>("L4X4UintPixel", 1, "L0:4u"),
        Spec<L6A2UintPixel>("L6A2UintPixel", 1, "L0:6u A6:2u"),
        Spec<L8A8SintPixel>("L8A8SintPixel", 2, "L0:8s A8:8s"),
        Spec<L8A8UintPixel>("L8A8UintPixel", 2, "L0:8u A8:8u"),
        Spec<L8SintPixel>("L8SintPixel", 1, "L0:8s"),
        Spec<L8UintPixel>("L8UintPixel", 1, "L0:8u"),
        Spec<R10G10B10A2SintPixel>("R10G10B10A2SintPixel", 4, "R0:10s G10:10s B20:10s A30:2s"),
        Spec<R10G10B10A2UintPixel>("R10G10B10A2UintPixel", 4, "R0:10w G10:10w B20:10w A30:2w"),
        Spec<R10G10B10X2UintPixel>("R10G10B10X2UintPixel", 4, "R0:10w G10:10w B20:10w"),
        Spec<R11G11B10FloatPixel>("R11G11B10FloatPixel", 4, "R0:11p G11:11p B22:10p"),
        Spec<R12G12B12A12UintPixel>("R12G12B12A12UintPixel", 6, "R0:12w G12:12w B24:12w A36:12w"),
        Spec<R12G12B12X4UintPixel>("R12G12B12X4UintPixel", 5, "R0:12w G12:12w B24:12u"),
        Spec<R16FloatPixel>("R16FloatPixel", 2, "R0:16h"),
        Spec<R16G16B16A16FloatPixel>("R16G16B16A16FloatPixel", 8, "R0:16h G16:16h B32:16h A48:16h"),
        Spec<R16G16B16A16SintPixel>("R16G16B16A16SintPixel", 8, "R0:16s G16:16s B32:16s A48:16s"),
        Spec<R16G16B16A16UintPixel>("R16G16B16A16UintPixel", 8, "R0:16u G16:16u B32:16u A48:16u"),
        Spec<R16G16B16FloatPixel>("R16G16B16FloatPixel", 6, "R0:16h G16:16h B32:16h"),
        Spec<R16G16B16SintPixel>("R16G16B16SintPixel", 6, "R0:16s G16:16s B32:16s"),
        Spec<R16G16B16UintPixel>("R16G16B16UintPixel", 6, "R0:16u G16:16u B32:16u"),
        Spec<R16G16FloatPixel>("R16G16FloatPixel", 4, "R0:16h G16:16h"),
        Spec<R16G16SintPixel>("R16G16SintPixel", 4, "R0:16s G16:16s"),
        Spec<R16G16UintPixel>("R16G16UintPixel", 4, "R0:16u G16:16u"),
        Spec<R16SintPixel>("R16SintPixel", 2, "R0:16s"),
        Spec<R16UintPixel>("R16UintPixel", 2, "R0:16u"),
        Spec<R24G8UintPixel>("R24G8UintPixel", 4, "R0:24w G24:8w"),
        Spec<R24SintX8UintPixel>("R24SintX8UintPixel", 4, "R0:24w"),
        Spec<R2G2B2A2UintPixel>("R2G2B2A2UintPixel", 1, "R0:2u G2:2u B4:2u A6:2u"),
        Spec<R32FloatPixel>("R32FloatPixel", 4, "R0:32f"),
        Spec<R32FloatX8X24UintPixel>("R32FloatX8X24UintPixel", 8, "R0:32f"),
        Spec<R32G32B32A32FloatPixel>("R32G32B32A32FloatPixel", 16, "R0:32f G32:32f B64:32f A96:32f"),
        Spec<R32G32B32A32SintPixel>("R32G32B32A32SintPixel", 16, "R0:32s G32:32s B64:32s A96:32s"),
        Spec<R32G32B32A32UintPixel>("R32G32B32A32UintPixel", 16, "R0:32w G32:32w B64:32w A96:32w"),
        Spec<R32G32B32FloatPixel>("R32G32B32FloatPixel", 12, "R0:32f G32:32f B64:32f"),
        Spec<R32G32B32SintPixel>("R32G32B32SintPixel", 12, "R0:32s G32:32s B64:32s"),
        Spec<R32G32B32UintPixel>("R32G32B32UintPixel", 12, "R0:32w G32:32w B64:32w"),
        Spec<R32G32FloatPixel>("R32G32FloatPixel", 8, "R0:32f G32:32f"),
        Spec<R32G32SintPixel>("R32G32SintPixel", 8, "R0:32s G32:32s"),
        Spec<R32G32UintPixel>("R32G32UintPixel", 8, "R0:32w G32:32w"),
        Spec<R32G8X24UintPixel>("R32G8X24UintPixel", 8, "R0:32w G32:8u"),
        Spec<R32SintPixel>("R32SintPixel", 4, "R0:32s"),
        Spec<R32UintPixel>("R32UintPixel", 4, "R0:32w"),
        Spec<R3G3B2UintPixel>("R3G3B2UintPixel", 1, "R0:3u G3:3u B6:2u"),
        Spec<R4G4B4A4UintPixel>("R4G4B4A4UintPixel", 2, "R0:4u G4:4u B8:4u A12:4u"),
        Spec<R4G4B4X4UintPixel>("R4G4B4X4UintPixel", 2, "R0:4u G4:4u B8:4u"),
        Spec<R5G5B5A1UintPixel>("R5G5B5A1UintPixel", 2, "R0:5u G5:5u B10:5u A15:1u"),
        Spec<R5G5B5X1UintPixel>("R5G5B5X1UintPixel", 2, "R0:5u G5:5u B10:5u"),
        Spec<R5G6B5UintPixel>("R5G6B5UintPixel", 2, "R0:5u G5:6u B11:5u"),
        Spec<R64FloatPixel>("R64FloatPixel", 8, "R0:64d"),
        Spec<R64G64B64A64FloatPixel>("R64G64B64A64FloatPixel", 32, "R0:64d G64:64d B128:64d A192:64d"),
        Spec<R64G64B64A64SintPixel>("R64G64B64A64SintPixel", 32, "R0:64S G64:64S B128:64S A192:64S"),
        Spec<R64G64B64A64UintPixel>("R64G64B64A64UintPixel", 32, "R0:64U G64:64U B128:64U A192:64U"),
        Spec<R64G64B64FloatPixel>("R64G64B64FloatPixel", 24, "R0:64d G64:64d B128:64d"),
        Spec<R64G64B64SintPixel>("R64G64B64SintPixel", 24, "R0:64S G64:64S B128:64S"),
        Spec<R64G64B64UintPixel>("R64G64B64UintPixel", 24, "R0:64U G64:64U B128:64U"),
        Spec<R64G64FloatPixel>("R64G64FloatPixel", 16, "R0:64d G64:64d"),
        Spec<R64G64SintPixel>("R64G64SintPixel", 16, "R0:64S G64:64S"),
        Spec<R64G64UintPixel>("R64G64UintPixel", 16, "R0:64U G64:64U"),
        Spec<R64SintPixel>("R64SintPixel", 8, "R0:64S"),
        Spec<R64UintPixel>("R64UintPixel", 8, "R0:64U"),
        Spec<R8G8B8A8SintPixel>("R8G8B8A8SintPixel", 4, "R0:8s G8:8s B16:8s A24:8s"),
        Spec<R8G8B8A8UintPixel>("R8G8B8A8UintPixel", 4, "R0:8u G8:8u B16:8u A24:8u"),
        PairSpec<R8G8B8G8Format>("R8G8B8G8UintPixel", "R0:8q G8:8q B0:8q"),
        Spec<R8G8B8SintPixel>("R8G8B8SintPixel", 3, "R0:8s G8:8s B16:8s"),
        Spec<R8G8B8UintPixel>("R8G8B8UintPixel", 3, "R0:8u G8:8u B16:8u"),
        Spec<R8G8SintPixel>("R8G8SintPixel", 2, "R0:8s G8:8s"),
        Spec<R8G8UintPixel>("R8G8UintPixel", 2, "R0:8u G8:8u"),
        Spec<R8SintPixel>("R8SintPixel", 1, "R0:8s"),
        Spec<R8UintPixel>("R8UintPixel", 1, "R0:8u"),
        Spec<R9G9B9E5FloatPixel>("R9G9B9E5FloatPixel", 4, "R0:9e G9:9e B18:9e E27:5E"),
        Spec<S16UintPixel>("S16UintPixel", 2, "S0:16u"),
        Spec<S1X7UintPixel>("S1X7UintPixel", 1, "S0:1u"),
        Spec<S24UintG8UintPixel>("S24UintG8UintPixel", 4, "G24:8w"),
        Spec<S32FloatPixel>("S32FloatPixel", 4, "S0:32f"),
        Spec<S4X4UintPixel>("S4X4UintPixel", 1, "S0:4u"),
        Spec<S8UintPixel>("S8UintPixel", 1, "S0:8u"),
        Spec<X32UintG8X24UintPixel>("X32UintG8X24UintPixel", 8, "G32:8u"),
        Spec<r10g10b10_xr_bias_a2_uint_pixel>("r10g10b10_xr_bias_a2_uint_pixel", 4, "R0:10x G10:10x B20:10x A30:2w"),
        {"Tolk::(anonymous namespace)::empty_pixel", 1, {}, PixelFormat::UNDEFINED, false},
    };
    // The last row is written out by hand because its type sits in an unnamed namespace and cannot
    // be named here. It has no fields, takes one byte and uses the UNDEFINED format itself. Its
    // stored name includes the unnamed namespace, so SpecOf does not find it under "empty_pixel"
    // alone.
    return specs;
}

// Looks up a row by struct name without the leading "Tolk::". It searches from the front and
// returns a reference into the static table, so the result can be kept. An unknown name throws, so
// a misspelt one fails at once.
const StructSpec& SpecOf(std::string_view name) {
    // The 6 is the length of "Tolk::", so suffix and length together demand an exact match. With
    // the suffix test alone, "R8UintPixel" would stop at A8B8G8R8UintPixel, which comes earlier in
    // the table and ends the same way: its stored name has 23 characters, while 11 + 6 = 17 are
    // required.
    for (const StructSpec& spec : AllPixelStructs())
        if (std::string_view(spec.name).ends_with(name) && spec.name.size() == name.size() + 6) return spec;
    throw std::invalid_argument("no pixel struct " + std::string(name));
}

}  // namespace Tolk::Testing
