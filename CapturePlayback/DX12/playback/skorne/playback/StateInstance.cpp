/*
 * Converts state records to a flat byte image and back. Writing appends words and raw items to a
 * growing vector; reading walks the image with one bounds-checked cursor and stops at the first
 * read that does not fit. Both directions go through the same list order, so changing that order
 * changes the image format on both sides at once.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/StateInstance.h"

#include <cstring>

namespace playback {

namespace {

constexpr std::size_t kWordSize = 8;
// A record with empty lists still takes its key and 24 counts, 8 + 8 * 24 = 200 bytes.
constexpr std::size_t kSmallestRecordBlock = kWordSize + kWordSize * StateInstance::kWrittenLists.size();

void AppendWord(std::vector<std::uint8_t>& image, std::uint64_t value) {
    for (std::size_t i = 0; i < kWordSize; ++i) image.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads little-endian words and raw bytes, refusing any read the remaining bytes cannot hold.
class ImageReader {
public:
    explicit ImageReader(const std::vector<std::uint8_t>& image) : m_image(image) {}

    std::size_t Remaining() const { return m_image.size() - m_offset; }

    bool ReadWord(std::uint64_t& value) {
        if (Remaining() < kWordSize) return false;
        value = 0;
        for (std::size_t i = 0; i < kWordSize; ++i) value |= std::uint64_t{m_image[m_offset + i]} << (8 * i);
        m_offset += kWordSize;
        return true;
    }

    bool ReadItems(std::uint64_t count, std::vector<StateItem>& items) {
        // Dividing the remaining bytes, rather than multiplying the count, keeps a huge count from
        // wrapping past the check.
        if (count > Remaining() / sizeof(StateItem)) return false;
        items.resize(static_cast<std::size_t>(count));
        // An empty vector's data may be null, which memcpy does not accept even for zero bytes.
        if (count != 0) std::memcpy(items.data(), m_image.data() + m_offset, items.size() * sizeof(StateItem));
        m_offset += items.size() * sizeof(StateItem);
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_image;
    std::size_t m_offset = 0;
};

}  // namespace

// An index past the end gives 0, which a caller cannot tell from a stored key of 0.
std::uint64_t StateInstance::GetKey(std::uint64_t index) const {
    return index < m_records.size() ? m_records[static_cast<std::size_t>(index)].key : 0;
}

void StateInstance::SerializeItems(std::vector<std::uint8_t>& image, const std::vector<StateItem>& items) {
    AppendWord(image, items.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(items.data());
    image.insert(image.end(), bytes, bytes + items.size() * sizeof(StateItem));
}

std::vector<std::uint8_t> StateInstance::Serialize(std::uint64_t tag) const {
    std::vector<std::uint8_t> image;
    AppendWord(image, tag);
    AppendWord(image, m_records.size());
    for (const StateInstanceRecord& record : m_records) {
        // The offset goes into the image alone and reading does not subtract it: key 5 written
        // with offset 100 is read back as 105.
        AppendWord(image, record.key + m_keyOffset);
        for (std::uint8_t list : kWrittenLists) SerializeItems(image, record.lists[list]);
    }
    return image;
}

std::uint64_t StateInstance::Deserialize(const std::vector<std::uint8_t>& image) {
    m_records.clear();
    ImageReader reader(image);
    std::uint64_t tag = 0;
    std::uint64_t count = 0;
    if (!reader.ReadWord(tag) || !reader.ReadWord(count)) return 0;
    // With 400 bytes left, a count of 2 passes and 3 is refused, so the resize below is bounded by
    // the image's own size.
    if (count > reader.Remaining() / kSmallestRecordBlock) return 0;
    m_records.resize(static_cast<std::size_t>(count));
    for (StateInstanceRecord& record : m_records) {
        if (!reader.ReadWord(record.key)) return 0;
        for (std::uint8_t list : kWrittenLists) {
            std::uint64_t items = 0;
            if (!reader.ReadWord(items) || !reader.ReadItems(items, record.lists[list])) return 0;
        }
    }
    return tag;
}

}  // namespace playback
