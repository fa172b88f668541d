#pragma once

#include <cstdint>
#include <vector>

namespace np {

// An opaque handle the host may attach to an instance.
struct StateHandle {
    std::uint64_t words[2] = {0, 0};
};
static_assert(sizeof(StateHandle) == 16);

// One state change from the host: keyed records of item lists, with a byte image.
class IStateInstance {
public:
    virtual StateHandle GetHandle() const { return {}; }
    virtual std::uint64_t GetCount() const = 0;
    virtual std::uint64_t GetKey(std::uint64_t index) const = 0;
    virtual std::vector<std::uint8_t> Serialize(std::uint64_t tag) const = 0;
    virtual std::uint64_t Deserialize(const std::vector<std::uint8_t>& image) = 0;
    virtual ~IStateInstance() = default;
};

}  // namespace np
