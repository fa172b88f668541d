#include "CapturePlayback/DX12/playback/skorne/framefile/PreviewImage.h"

#include <iterator>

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
    if (kTgaHeaderSize + height * rowSize > bytes.size()) return PreviewStatus::ShortContent;

    image.clear();
    image.reserve(kTgaHeaderSize + height * rowSize);
    image.insert(image.end(), bytes.begin(), bytes.begin() + kTgaHeaderSize);
    for (std::uint64_t row = height; row-- > 0;) {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(kTgaHeaderSize + row * rowSize);
        image.insert(image.end(), first, first + static_cast<std::ptrdiff_t>(rowSize));
    }
    return PreviewStatus::Ok;
}

}  // namespace ostrum::qel
