#pragma once

#include <ApiVersion.h>

#include <memory>

namespace ostrum {
class CDataSocket;
}

// One connection of the host's player, made by IPlayer::Connect.
class IPlayerConnection {
public:
    virtual ~IPlayerConnection() = default;
    // Slots 1 and 2 are the host's own; the module never calls them.
    virtual ApiVersion GetVersion() const = 0;
    virtual bool IsConnected() const = 0;
    // Hands over the connected socket: the caller owns it from now on. The
    // module relies on a connection that connected giving a socket, but
    // checks it all the same.
    virtual ostrum::CDataSocket* ReleaseSocket() = 0;
};

// The host's player: the process the playback engine talks to over a socket.
class IPlayer {
public:
    // Connects with the given interface version. `context` is the host's
    // pass-through value of IFactory::CreateDevice. An empty `connection`
    // afterwards means the player did not connect.
    virtual void Connect(std::shared_ptr<IPlayerConnection>& connection, const ApiVersion* version,
                         void* context) = 0;
    virtual ~IPlayer() = default;
};
