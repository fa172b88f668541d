#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelFormat.h"

// Every pixel struct as the published layout tables give it, written apart
// from the library's own descriptors: its name, its bytes and its fields,
// each with a format object over the struct to exercise it through.
namespace Tolk::Testing {

enum class FieldKind : char {
    Uint = 'u',            // unsigned, packs through the 32-bit intermediate
    WordUint = 'w',        // unsigned, packs through the 64-bit intermediate
    Sint = 's',            // signed, packs through the 32-bit intermediate
    Uint64 = 'U',
    Sint64 = 'S',
    Half = 'h',
    Single = 'f',
    Double = 'd',
    SmallFloat = 'p',      // unsigned 11- or 10-bit float
    SharedMantissa = 'e',  // a 9-bit mantissa of the shared-exponent layouts
    SharedExponent = 'E',  // their 5-bit exponent (no channel)
    XRBias = 'x',          // biased extended-range colour code
    PairByte = 'q',        // a byte of a 4:2:2 pixel pair
};

struct FieldSpec {
    ChannelId channel;  // None for the shared exponent
    unsigned offset;
    unsigned width;
    FieldKind kind;
};

struct StructSpec {
    std::string name;  // qualified, as the host's type_info shows it
    std::size_t bytes;
    std::vector<FieldSpec> fields;
    const PixelFormat* format;
    bool isPair;  // the 4:2:2 pixels, read by pairs; their fields are those of an element alone

    bool Has(FieldKind kind) const;
    const FieldSpec* FieldOf(ChannelId channel) const;
};

// The 129 structs, in the catalogue's alphabetical order.
const std::vector<StructSpec>& AllPixelStructs();

// The struct of that name without its namespace ("R8UintPixel"); throws for an unknown name.
const StructSpec& SpecOf(std::string_view name);

}  // namespace Tolk::Testing
