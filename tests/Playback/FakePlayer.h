/*
 * Plays the player's side of a connection: Connect notes its arguments and, depending on the
 * chosen answer, hands over a connection with a socket, one without, or nothing.
 */
#pragma once

#include "Utils/PAL/DataSocket.h"

#include <IPlayer.h>

#include <memory>

namespace PlaybackTest {

// A player connection that hands over the socket it was made with.
class FakeConnection final : public IPlayerConnection {
public:
    explicit FakeConnection(std::unique_ptr<ostrum::CDataSocket> socket) : m_socket(std::move(socket)) {}

    ApiVersion GetVersion() const override { return {}; }
    bool IsConnected() const override { return m_socket != nullptr; }
    // Ownership passes to the caller; afterwards IsConnected is false and a second call returns
    // null.
    ostrum::CDataSocket* ReleaseSocket() override { return m_socket.release(); }

private:
    std::unique_ptr<ostrum::CDataSocket> m_socket;
};

// A player that connects as it is told and keeps what Connect was given.
class FakePlayer final : public IPlayer {
public:
    enum class Answer { NoConnection, ConnectionWithoutSocket, Connection };

    FakePlayer(Answer answer, int socket = ostrum::CDataSocket::kInvalidSocket) : m_answer(answer), m_socket(socket) {}

    void Connect(std::shared_ptr<IPlayerConnection>& connection, const ApiVersion* version, void* context) override {
        ++connects;
        if (version) askedVersion = *version;
        askedContext = context;
        // The caller's connection pointer stays as it was.
        if (m_answer == Answer::NoConnection) return;
        auto made = std::make_shared<FakeConnection>(
            m_answer == Answer::Connection ? std::make_unique<ostrum::CDataSocket>(m_socket) : nullptr);
        // A weak pointer, so the test can see when the last owner drops the connection without
        // keeping it alive itself.
        lastConnection = made;
        connection = std::move(made);
    }

    int connects = 0;
    ApiVersion askedVersion{};
    void* askedContext = nullptr;
    std::weak_ptr<FakeConnection> lastConnection;

private:
    Answer m_answer;
    int m_socket;
};

}  // namespace PlaybackTest
