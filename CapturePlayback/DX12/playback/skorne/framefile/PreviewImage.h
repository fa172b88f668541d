#pragma once

#include <cstdint>
#include <vector>

namespace ostrum::qel {

// The preview's 18-byte TGA header.
inline constexpr std::uint64_t kTgaHeaderSize = 18;

enum class PreviewStatus {
    Ok,
    // Fewer bytes than the header.
    ShortHeader,
    // Fewer bytes than the header and the rows it announces.
    ShortContent,
};

// Copies the header unchanged and the rows in reverse order (last row
// first) into image, replacing what it held. Width and height are the
// little-endian u16 at bytes 12 and 14, bytes per pixel (byte 16 + 7) / 8;
// the size arithmetic is 64-bit. Bytes after the last row are dropped; on a
// failure image is left untouched.
PreviewStatus FlipPreviewRows(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& image);

}  // namespace ostrum::qel
