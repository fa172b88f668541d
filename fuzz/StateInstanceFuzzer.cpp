// The state-instance image from the host: Deserialize against a reader of the
// image format written apart from the module's, then the image written back.

#include "CapturePlayback/DX12/playback/skorne/playback/StateInstance.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using playback::StateInstance;
using playback::StateInstanceRecord;

constexpr std::size_t kWord = 8;
constexpr std::size_t kItem = 24;
constexpr std::array<int, 24> kImageLists = {3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                             16, 17, 20, 25, 21, 26, 27, 28, 29, 30, 31, 32};

struct ExpectedRecord {
    std::uint64_t key = 0;
    std::array<std::vector<std::uint8_t>, StateInstanceRecord::kListCount> lists;  // raw item bytes
};

// What Deserialize must leave: the answer, the records, and how many bytes a
// whole image took (when it was whole).
struct Expected {
    std::uint64_t tag = 0;
    std::vector<ExpectedRecord> records;
    std::optional<std::size_t> imageLength;
};

class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Remaining() const { return m_size - m_at; }
    std::size_t Offset() const { return m_at; }

    bool Word(std::uint64_t& value) {
        if (Remaining() < kWord) return false;
        value = 0;
        for (std::size_t i = 0; i < kWord; ++i) value |= std::uint64_t{m_data[m_at + i]} << (8 * i);
        m_at += kWord;
        return true;
    }

    bool Bytes(std::uint64_t count, std::vector<std::uint8_t>& out) {
        if (count > Remaining()) return false;
        out.assign(m_data + m_at, m_data + m_at + count);
        m_at += count;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The image format: tag, count, then per record its key and 24 lists of
// (count, 24-byte items). A count that cannot fit the remaining bytes at 200
// bytes per record is refused before any record is made.
Expected Read(const std::uint8_t* data, std::size_t size) {
    Expected expected;
    Cursor cursor(data, size);
    std::uint64_t tag = 0;
    std::uint64_t count = 0;
    if (!cursor.Word(tag) || !cursor.Word(count)) return expected;
    constexpr std::uint64_t kSmallestRecord = kWord + kWord * kImageLists.size();
    if (count > cursor.Remaining() / kSmallestRecord) return expected;
    expected.records.resize(count);
    for (ExpectedRecord& record : expected.records) {
        if (!cursor.Word(record.key)) return expected;
        for (int list : kImageLists) {
            std::uint64_t items = 0;
            if (!cursor.Word(items) || items > cursor.Remaining() / kItem ||
                !cursor.Bytes(items * kItem, record.lists[list]))
                return expected;
        }
    }
    expected.tag = tag;
    expected.imageLength = cursor.Offset();
    return expected;
}

void CheckRecords(const StateInstance& instance, const std::vector<ExpectedRecord>& expected) {
    FUZZ_CHECK(instance.GetCount() == expected.size());
    FUZZ_CHECK(instance.GetKey(expected.size()) == 0);
    FUZZ_CHECK(instance.GetKey(~std::uint64_t{0}) == 0);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const StateInstanceRecord& record = instance.Records()[i];
        FUZZ_CHECK(instance.GetKey(i) == expected[i].key);
        for (std::size_t list = 0; list < record.lists.size(); ++list) {
            const std::vector<std::uint8_t>& want = expected[i].lists[list];
            FUZZ_CHECK(record.lists[list].size() * kItem == want.size());
            FUZZ_CHECK(want.empty() || std::memcmp(record.lists[list].data(), want.data(), want.size()) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> image(data, data + size);
    const Expected expected = Read(data, size);

    // Records from before are replaced, not added to.
    StateInstance instance;
    instance.Records().resize(1);
    instance.Records().front().key = 7;
    FUZZ_CHECK(instance.Deserialize(image) == expected.tag);
    CheckRecords(instance, expected.records);
    if (!expected.imageLength) return 0;

    // A whole image is written back byte for byte, without what followed it.
    const std::vector<std::uint8_t> written = instance.Serialize(expected.tag);
    FUZZ_CHECK(written.size() == *expected.imageLength);
    FUZZ_CHECK(std::equal(written.begin(), written.end(), image.begin()));

    // The key offset is added to every key written, modulo 2^64.
    const std::uint64_t offset = expected.tag * 0x9E3779B97F4A7C15u + 1;
    instance.SetKeyOffset(offset);
    StateInstance reread;
    FUZZ_CHECK(reread.Deserialize(instance.Serialize(expected.tag)) == expected.tag);
    std::vector<ExpectedRecord> shifted = expected.records;
    for (ExpectedRecord& record : shifted) record.key += offset;
    CheckRecords(reread, shifted);
    return 0;
}
