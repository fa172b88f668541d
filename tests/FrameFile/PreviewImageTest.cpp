/*
 * Feeds small hand-built images to FlipPreviewRows and compares both the status and the output
 * bytes. Each input is an 18-byte header, optionally joined to pixel bytes, and the table pairs it
 * with the expected result. Failing inputs must leave the output as it was.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/PreviewImage.h"

#include <gtest/gtest.h>

namespace {

using ostrum::qel::FlipPreviewRows;
using ostrum::qel::PreviewStatus;

// Width goes to bytes 12 and 13 and height to 14 and 15, low byte first; bits is byte 16.
std::vector<std::uint8_t> Header(std::uint16_t width, std::uint16_t height, std::uint8_t bits) {
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), bits, 0x20};
}

std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(PreviewImageTest, RowsAreReversedBehindTheUnchangedHeader) {
    // For 2x2 at 24 bits a row is 2 * 3 = 6 bytes, so the two groups of six swap. At 15 bits a
    // pixel takes 2 bytes. The largest case needs 65535 * 65535 * 32 bytes, which does not fit in
    // 32 bits.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PreviewStatus status;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"2x2 of 24 bits", Joined(Header(2, 2, 24), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), PreviewStatus::Ok,
         Joined(Header(2, 2, 24), {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6})},
        {"bytes after the rows are dropped", Joined(Header(1, 2, 8), {1, 2, 3, 4}), PreviewStatus::Ok,
         Joined(Header(1, 2, 8), {2, 1})},
        {"bits rounded up to bytes", Joined(Header(1, 2, 15), {1, 2, 3, 4}), PreviewStatus::Ok,
         Joined(Header(1, 2, 15), {3, 4, 1, 2})},
        {"zero width", Header(0, 9, 32), PreviewStatus::Ok, Header(0, 9, 32)},
        {"zero height", Header(9, 0, 32), PreviewStatus::Ok, Header(9, 0, 32)},
        {"header only", std::vector<std::uint8_t>(17, 0), PreviewStatus::ShortHeader, {42}},
        {"nothing", {}, PreviewStatus::ShortHeader, {42}},
        {"one byte short", Joined(Header(2, 2, 24), std::vector<std::uint8_t>(11, 1)), PreviewStatus::ShortContent,
         {42}},
        {"largest dimensions", Joined(Header(0xFFFF, 0xFFFF, 0xFF), {1}), PreviewStatus::ShortContent, {42}},
    };
    for (const auto& c : cases) {
        // The 42 is a marker: it must survive a failure and be gone after a success.
        std::vector<std::uint8_t> image = {42};
        EXPECT_EQ(FlipPreviewRows(c.bytes, image), c.status) << c.name;
        EXPECT_EQ(image, c.image) << c.name;
    }
}

}  // namespace
