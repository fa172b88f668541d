#pragma once

#include <array>

#include "PixelFormats/Core/PixelFormatRegistry.h"

// The built-in builders, one per format family, in the order the one-time fill runs them.
namespace Tolk {

void RegisterASTCFormats();
void RegisterR1Formats();
void RegisterBC6HBC7Formats();
void RegisterBC1To5Formats();
void RegisterETCFormats();
void RegisterSimpleFormats();

inline constexpr std::array<PixelFormatBuilder, 6> kBuiltInFormatBuilders = {
    RegisterASTCFormats, RegisterR1Formats, RegisterBC6HBC7Formats,
    RegisterBC1To5Formats, RegisterETCFormats, RegisterSimpleFormats,
};

}  // namespace Tolk
