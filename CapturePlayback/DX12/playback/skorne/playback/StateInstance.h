#pragma once

#include <IStateInstance.h>

#include <array>
#include <cstdint>
#include <vector>

namespace playback {

// One opaque 24-byte item of a state record's list.
struct StateItem {
    std::uint8_t bytes[24];
};
static_assert(sizeof(StateItem) == 24);

struct StateInstanceRecord {
    static constexpr std::size_t kListCount = 33;

    std::uint64_t key = 0;
    std::array<std::vector<StateItem>, kListCount> lists;
};

// A state change as keyed records of 33 item lists, with its byte image:
// u64 tag, u64 record count, then per record the key (plus the key offset)
// and the written lists, each as u64 count and its raw items; little-endian.
class StateInstance final : public np::IStateInstance {
public:
    // The lists that the image carries, in image order.
    static constexpr std::array<std::uint8_t, 24> kWrittenLists = {3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                                   16, 17, 20, 25, 21, 26, 27, 28, 29, 30, 31, 32};

    std::uint64_t GetCount() const override { return m_records.size(); }
    std::uint64_t GetKey(std::uint64_t index) const override;
    std::vector<std::uint8_t> Serialize(std::uint64_t tag) const override;
    // Replaces the records with those of the image and returns its tag; 0 for
    // an image that is empty, too short or truncated. A record count that the
    // remaining bytes cannot hold is refused before any record is made.
    std::uint64_t Deserialize(const std::vector<std::uint8_t>& image) override;

    std::vector<StateInstanceRecord>& Records() { return m_records; }
    const std::vector<StateInstanceRecord>& Records() const { return m_records; }
    void SetKeyOffset(std::uint64_t offset) { m_keyOffset = offset; }

private:
    static void SerializeItems(std::vector<std::uint8_t>& image, const std::vector<StateItem>& items);

    std::vector<StateInstanceRecord> m_records;
    std::uint64_t m_keyOffset = 0;
};

}  // namespace playback
