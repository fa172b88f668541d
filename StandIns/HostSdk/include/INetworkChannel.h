#pragma once

#include <cstdint>

namespace ostrum {

// The byte stream between the playback engine and the host's player. The
// module implements it over the player's socket; only the engine reads and
// writes. Both transfers block until the whole size has passed and return
// the size, or 0 when it did not pass.
class INetworkChannel {
public:
    virtual std::int64_t Read(char* buffer, std::int64_t size) = 0;
    virtual std::int64_t Write(const char* buffer, std::int64_t size) = 0;
    virtual ~INetworkChannel() = default;
};

}  // namespace ostrum
