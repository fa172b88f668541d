/*
 * Checks a preview against the sizes its own header gives, then builds a copy with the row order
 * reversed.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/PreviewImage.h"

#include <cstring>

namespace ostrum::qel {
namespace {

std::uint64_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint64_t>(bytes[offset]) | static_cast<std::uint64_t>(bytes[offset + 1]) << 8;
}

}  // namespace

PreviewStatus FlipPreviewRows(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& image) {
    if (bytes.size() < kTgaHeaderSize) return PreviewStatus::ShortHeader;
    const std::uint64_t width = U16At(bytes, 12);
    const std::uint64_t height = U16At(bytes, 14);
    const std::uint64_t bytesPerPixel = (static_cast<std::uint64_t>(bytes[16]) + 7) / 8;
    const std::uint64_t rowSize = width * bytesPerPixel;
    // With width 4, height 2 and 24 in byte 16, a row takes 4 * 3 = 12 bytes, so 18 + 24 = 42
    // bytes are needed and 41 give ShortContent.
    if (kTgaHeaderSize + height * rowSize > bytes.size()) return PreviewStatus::ShortContent;

    image.resize(static_cast<std::size_t>(kTgaHeaderSize + height * rowSize));
    std::memcpy(image.data(), bytes.data(), kTgaHeaderSize);
    std::uint8_t* target = image.data() + kTgaHeaderSize;
    // The test runs before the decrement, so row goes from height - 1 down to 0 without wrapping,
    // and a height of 0 copies no row.
    for (std::uint64_t row = height; row-- > 0; target += rowSize)
        std::memcpy(target, bytes.data() + kTgaHeaderSize + row * rowSize, static_cast<std::size_t>(rowSize));
    return PreviewStatus::Ok;
}

}  // namespace ostrum::qel
