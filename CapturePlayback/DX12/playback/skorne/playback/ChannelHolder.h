#pragma once

#include <INetworkChannel.h>

#include <memory>

namespace ostrum::qel {

// The device's owning channel pointer, shared by the device and its
// playbacks: every engine playback keeps the pointer's address, so the
// pointer lives as long as the last of them. The device empties it when it
// closes its socket.
using ChannelHolder = std::shared_ptr<std::unique_ptr<INetworkChannel>>;

inline ChannelHolder MakeChannelHolder() { return std::make_shared<std::unique_ptr<INetworkChannel>>(); }

}  // namespace ostrum::qel
