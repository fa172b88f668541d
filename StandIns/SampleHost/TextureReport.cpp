/*
 * Reads back the textures and render targets of one erg, prints a line for each and saves up to
 * two as PNG files; a second entry point prints the history of one pixel. ReportErgTextures lists
 * the subjects, builds one request for each in the same order and pairs results with subjects by
 * position. Chosen images go through RgbaRows to 8-bit RGBA, then through WritePng and a rename.
 * Channel numbers tie the steps together: they index statistics, value ranges and letters, and
 * number the bits of the channel masks.
 */
#include "StandIns/SampleHost/TextureReport.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"
#include "PixelFormats/Core/PixelFormat.h"

#include "brevane/standin/Capture.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace SampleHost {
namespace {

// Indexed by channel number, so 1 to 4 are R, G, B and A. Number 0 ends a channel list, and "?"
// merely fills its place.
constexpr char kChannelLetters[] = "?RGBADSIL";

// What one texture request reads, and how the report names it.
struct Subject {
    std::uint64_t resourceId = 0;
    std::string name;
    // Counts through the mips of one slice before the next slice; it stays 0 for targets.
    std::uint32_t subresource = 0;
    bool target = false;
};

std::vector<Subject> SubjectsOf(np::IStateManager& stateManager, const ApiRange& erg) {
    std::vector<Subject> subjects;
    std::vector<TextureResource> textures;
    stateManager.GetTexturesForRange(&textures, erg, false);
    for (const TextureResource& texture : textures) {
        const auto mips = static_cast<std::uint32_t>(texture.mips.size());
        // The slice count is taken from mip 0, and a texture without mips adds no subjects.
        const auto slices = static_cast<std::uint32_t>(texture.mips.empty() ? 0 : texture.mips[0].images.size());
        // With 5 mips, mip 1 of slice 2 becomes subresource 1 + 2 * 5 = 11. Slices form the outer
        // loop, so the numbers rise from 0 without gaps.
        for (std::uint32_t slice = 0; slice < slices; ++slice)
            for (std::uint32_t mip = 0; mip < mips; ++mip)
                subjects.push_back({texture.resourceId, texture.name, mip + slice * mips});
    }
    RenderTargetSetResult targets;
    stateManager.GetRenderTargetsForRange(&targets, erg);
    for (const RenderTargetDescriptor& target : targets.targets)
        subjects.push_back({target.resourceId, target.name, 0, true});
    return subjects;
}

// The erg's end index is the point in the frame at which the resource is read.
TextureRequest RequestFor(const ApiRange& erg, std::uint64_t resourceId, std::uint32_t subresource) {
    TextureRequest request;
    request.api_index = erg.end_api_index;
    request.resource_id = resourceId;
    request.subresource = subresource;
    return request;
}

void PrintImage(std::ostream& out, const Tolk::Image& image) {
    const Tolk::PixelFormat& format = *image.format;
    const Tolk::ChannelStats stats = format.ComputeStats(image);
    out << format.GetName() << ' ' << image.planes[0].size.width << " x " << image.planes[0].size.height;
    // The channel list ends with 0, and each entry is itself the index into the minimum and
    // maximum arrays.
    for (const std::uint64_t* channel = format.GetChannels(); *channel != 0; ++channel)
        out << ", " << kChannelLetters[*channel] << ' ' << stats.min[*channel] << ".." << stats.max[*channel];
    out << '\n';
}

// The channel as a byte: floating-point channels from [0, 1], the others
// over their format's range.
std::uint8_t ToByte(const Tolk::PixelFormat& format, std::uint64_t channel, double value) {
    const bool floating = (format.GetFloatChannelMask() >> channel & 1) != 0;
    const double low = floating ? 0.0 : format.GetMinValues()[channel];
    const double high = floating ? 1.0 : format.GetMaxValues()[channel];
    // A channel ranging from 0 to 1023 maps 512 to about 0.5005, which becomes byte 128. Values
    // outside the range are clamped, so a floating-point 2.0 gives 255. An empty range gives 0
    // instead of dividing by zero.
    const double scaled = high > low ? (value - low) / (high - low) : 0.0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(scaled, 0.0, 1.0) * 255.0));
}

// RGBA rows of the image; a format without colour shows its first channel as
// grey. Streams of block formats hand texels out block by block, so each goes
// where its position says.
std::vector<std::uint8_t> RgbaRows(const Tolk::Image& image) {
    const Tolk::PixelFormat& format = *image.format;
    const std::uint64_t mask = format.GetChannelMask();
    // 0xE has bits 1, 2 and 3 set, the red, green and blue channels; one of them is enough to
    // count as colour. A format with channel 5 alone has mask 0x20 and takes the grey path.
    const bool colour = (mask & 0xE) != 0;
    const std::uint64_t grey = *format.GetChannels();
    const Tolk::InputPixelStreamPtr stream = format.CreateInputStream(image);
    const Tolk::Dimensions size = stream->GetDimensions();
    // Starts out zeroed, so a texel the stream does not deliver stays transparent black.
    std::vector<std::uint8_t> rgba(size.width * size.height * 4);
    for (std::uint64_t texel = 0; texel < size.width * size.height; ++texel) {
        const Tolk::PixelValue& value = *stream->Read();
        // A position outside the image is dropped, because its offset would fall in another row or
        // beyond the buffer. The texel has been read by then, so the stream still moves on.
        if (value.x < 0 || value.y < 0 || static_cast<std::uint64_t>(value.x) >= size.width ||
            static_cast<std::uint64_t>(value.y) >= size.height)
            continue;
        // Four bytes per texel, row by row: in an image 16 wide, x 3 and y 2 start at byte (2 * 16
        // + 3) * 4 = 140.
        std::uint8_t* const pixel =
            rgba.data() + (static_cast<std::uint64_t>(value.y) * size.width + static_cast<std::uint64_t>(value.x)) * 4;
        for (std::uint64_t channel = 1; channel <= 3; ++channel) {
            // Grey repeats one source channel in all three bytes. A colour format lacking a
            // channel gets 0 there, so red and green alone leave blue at 0.
            const std::uint64_t source = colour ? channel : grey;
            pixel[channel - 1] = (mask >> source & 1) != 0 ? ToByte(format, source, value.values[source]) : 0;
        }
        // Without an alpha channel the texel is opaque; 0 here would make the whole picture
        // invisible.
        pixel[3] = (mask >> 4 & 1) != 0 ? ToByte(format, 4, value.values[4]) : 255;
    }
    return rgba;
}

bool WritePng(const std::filesystem::path& path, std::uint64_t width, std::uint64_t height,
              const std::vector<std::uint8_t>& rgba) {
    FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports errors by jumping back to this setjmp, which then returns nonzero and skips
    // the block. Since written is set after the last libpng call in the block, an error leaves it
    // false, and the cleanup below runs either way.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (std::uint64_t row = 0; row < height; ++row) png_write_row(png, rgba.data() + row * width * 4);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered bytes may only reach the disk here.
    return std::fclose(file) == 0 && written;
}

// Writes the image to the folder under the name; says where, or that it could not.
void WriteImage(std::ostream& out, const Tolk::Image& image, const std::string& folder, const std::string& fileName) {
    const std::filesystem::path path = std::filesystem::path(folder) / fileName;
    // Written aside and renamed, so that a reader never sees half a file.
    const std::filesystem::path partial = path.string() + ".part" + std::to_string(::getpid());
    const Tolk::Dimensions size = image.planes[0].size;
    // RgbaRows sizes its buffer from the pixel stream while WritePng steps through it by the size
    // of plane 0, so the two sizes must agree.
    const bool written = WritePng(partial, size.width, size.height, RgbaRows(image));
    std::error_code failure;
    if (written) std::filesystem::rename(partial, path, failure);
    if (!written || failure) {
        // Reusing the error code is harmless, as the branch is already chosen; a partial file that
        // was never created is no problem either.
        std::filesystem::remove(partial, failure);
        out << "Could not write " << path.string() << '\n';
        return;
    }
    out << "Wrote " << image.format->GetName() << ' ' << size.width << " x " << size.height << " to "
        << path.string() << '\n';
}

}  // namespace

void ReportErgTextures(std::ostream& out, IPlayback& playback, np::IStateManager& stateManager, const ApiRange& erg,
                       const std::string& folder) {
    const std::vector<Subject> subjects = SubjectsOf(stateManager, erg);
    std::vector<TextureRequest> requests;
    for (const Subject& subject : subjects)
        requests.push_back(RequestFor(erg, subject.resourceId, subject.subresource));
    std::vector<TextureResult> results;
    out << "Textures of erg " << erg.begin_api_index << ".." << erg.end_api_index << ": " << subjects.size() << '\n';
    IStateSource* const noSource = nullptr;
    if (playback.GetTexture(results, requests, noSource) != error::Ok) {
        out << "  the texture request failed\n";
        return;
    }
    // These point into results, which must not change until both images are written.
    const Tolk::Image* target = nullptr;
    const Tolk::Image* compressed = nullptr;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        out << "  " << subjects[i].resourceId << " \"" << subjects[i].name << "\" "
            << (subjects[i].target ? "target" : "subresource " + std::to_string(subjects[i].subresource)) << ": ";
        if (results[i].images.empty()) {
            out << "no image\n";
            continue;
        }
        const Tolk::Image& image = results[i].images[0];
        PrintImage(out, image);
        if (subjects[i].target && !target) target = &image;
        // A format that cannot be written is what counts as compressed here. The first such
        // texture is kept, and only its subresource 0 is considered.
        if (!subjects[i].target && subjects[i].subresource == 0 && !image.format->IsWritable() && !compressed)
            compressed = &image;
    }
    if (target) WriteImage(out, *target, folder, "sample-target.png");
    if (compressed) WriteImage(out, *compressed, folder, "sample-compressed.png");
}

void PrintPixelHistory(std::ostream& out, IPlayback& playback, const ApiRange& erg, std::uint64_t resourceId,
                       std::uint32_t x, std::uint32_t y) {
    PixelHistoryRequest request;
    request.resource_id = resourceId;
    request.value1 = x;
    request.value2 = y;
    // The history is limited to this single erg, named by its end index as in the texture
    // requests.
    request.ergs = {erg.end_api_index};
    PixelHistoryResult history;
    out << "Pixel history of " << resourceId << " at (" << x << ", " << y << "):";
    if (playback.GetPixelHistory(request, &history) != error::Ok) {
        out << " none\n";
        return;
    }
    out << ' ' << history.format->GetName() << '\n';
    for (const PixelHistoryEntry& entry : history.history_entries) {
        // bit_cast compiles only if entry and record have the same size and are trivially
        // copyable, so a layout that grows on one side stops the build.
        const auto record = std::bit_cast<brevane::standin::PixelHistoryRecord>(entry);
        out << "  API index " << record.apiIndex << ':';
        // Stops at the record's own count or at the end of the shared bytes, whichever comes
        // first: offset 12 and count 8 in a 16-byte buffer print 4 values.
        for (std::uint32_t i = 0; i < record.byteCount && record.byteOffset + i < history.history_bytes.size(); ++i)
            out << ' ' << static_cast<int>(history.history_bytes[record.byteOffset + i]);
        out << '\n';
    }
}

}  // namespace SampleHost
