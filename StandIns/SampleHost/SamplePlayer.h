#pragma once

#include <IPlayer.h>

#include <memory>
#include <thread>

namespace SampleHost {

// A player over a socket pair: the connection hands the module one end, and
// a responder thread serves the other, echoing what arrives, until the module
// closes its end.
class SamplePlayer final : public IPlayer {
public:
    SamplePlayer() = default;
    // Waits for the responder, which ends once the module closed its end.
    ~SamplePlayer() override;
    SamplePlayer(const SamplePlayer&) = delete;
    SamplePlayer& operator=(const SamplePlayer&) = delete;

    void Connect(std::shared_ptr<IPlayerConnection>& connection, const ApiVersion* version, void* context) override;

    // The version the module asked for on the last Connect.
    const ApiVersion& GetAskedVersion() const { return m_askedVersion; }

private:
    static void Respond(int socket);

    ApiVersion m_askedVersion{};
    int m_playerEnd = -1;
    std::thread m_responder;
};

}  // namespace SampleHost
