/*
 * Links the module to an echo thread in the same process. Connect makes a socket pair, starts
 * Respond on one end and wraps the other in a connection, from which ReleaseSocket hands it on.
 */
#include "StandIns/SampleHost/SamplePlayer.h"

#include "Utils/PAL/DataSocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace SampleHost {
namespace {

class SampleConnection final : public IPlayerConnection {
public:
    SampleConnection(int socket, const ApiVersion& version)
        : m_socket(std::make_unique<ostrum::CDataSocket>(socket, "sample-player", "socketpair")), m_version(version) {}

    ApiVersion GetVersion() const override { return m_version; }
    bool IsConnected() const override { return m_socket != nullptr; }
    // Ownership passes to the caller, and IsConnected answers false from then on.
    ostrum::CDataSocket* ReleaseSocket() override { return m_socket.release(); }

private:
    std::unique_ptr<ostrum::CDataSocket> m_socket;
    ApiVersion m_version;
};

}  // namespace

SamplePlayer::~SamplePlayer() {
    // Joined before closing, so the thread never uses a closed descriptor.
    if (m_responder.joinable()) m_responder.join();
    if (m_playerEnd >= 0) close(m_playerEnd);
}

void SamplePlayer::Connect(std::shared_ptr<IPlayerConnection>& connection, const ApiVersion* version, void*) {
    if (version) m_askedVersion = *version;
    int ends[2];
    // A repeated Connect leaves the connection untouched, since assigning over a joinable thread
    // would terminate the process.
    if (m_responder.joinable() || socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    m_playerEnd = ends[1];
    m_responder = std::thread(Respond, m_playerEnd);
    connection = std::make_shared<SampleConnection>(ends[0], m_askedVersion);
}

void SamplePlayer::Respond(int socket) {
    char buffer[4096];
    for (;;) {
        const ssize_t received = recv(socket, buffer, sizeof buffer, 0);
        if (received <= 0) return;
        // send may take fewer bytes than offered, so the rest is sent again from where it stopped.
        for (ssize_t sent = 0; sent < received;) {
            const ssize_t written = send(socket, buffer + sent, static_cast<std::size_t>(received - sent), MSG_NOSIGNAL);
            if (written <= 0) return;
            sent += written;
        }
    }
}

}  // namespace SampleHost
