#pragma once

#include "PixelFormats/Core/FormatCode.h"

// Short names for the flags column of the catalogue tables.
namespace Tolk::CatalogueFlags {

inline constexpr FormatFlags SRGB = FormatFlags::SRGB;
inline constexpr FormatFlags Integer = FormatFlags::Integer;
inline constexpr FormatFlags Typeless = FormatFlags::Typeless;
inline constexpr FormatFlags Scaled = FormatFlags::Scaled;

}  // namespace Tolk::CatalogueFlags
