#pragma once

// What the tests of data requests across the module boundary share: a
// playback per test, plays answered in the engine's place, and readers of
// per-item errors, bytes and the engine's journal.

#include "tests/Module/ModuleHost.h"

#include "Utils/Errors/Errors.h"
#include "Utils/PAL/SharedByteRange.h"

#include "brevane/standin/Capture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ModuleTest {

// A playback of the capture for each test, made before the journal is cleared.
class ModulePlayback : public ModuleHost {
protected:
    void SetUp() override {
        ModuleHost::SetUp();
        if (HasFatalFailure()) return;
        playback = CreatePlayback();
        ASSERT_NE(playback, nullptr);
        brevane::standin::ClearJournal();
    }

    std::shared_ptr<IPlayback> playback;
};

// While it lives, every play is recorded and answered by the given answer.
class PlayHook {
public:
    using Answer = std::function<IDXPlayback::Result(const IDXPlayback::Request&, IDXPlayback::Response&)>;

    explicit PlayHook(Answer answer) : m_state(std::make_shared<State>()) {
        m_state->answer = std::move(answer);
        brevane::standin::SetResponseHook([state = m_state](const IDXPlayback::Request& request,
                                                            IDXPlayback::Response& response) {
            state->requests.push_back(request);
            return state->answer(request, response);
        });
    }
    ~PlayHook() { brevane::standin::SetResponseHook(nullptr); }
    PlayHook(const PlayHook&) = delete;
    PlayHook& operator=(const PlayHook&) = delete;

    const std::vector<IDXPlayback::Request>& Requests() const { return m_state->requests; }

private:
    struct State {
        Answer answer;
        std::vector<IDXPlayback::Request> requests;
    };
    std::shared_ptr<State> m_state;
};

// The code a per-item error container holds; 0 when it is empty.
inline std::uint32_t CodeIn(error::container_t container) {
    if (container.empty()) return 0;
    const error::result_t handle = container.get();
    return handle.record() ? handle.record()->code : 0;
}

inline std::vector<std::uint8_t> BytesOf(const SharedByteRange& range) { return {range.begin(), range.end()}; }

// The engine's journal lines that begin with the prefix.
inline std::vector<std::string> JournalLines(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : brevane::standin::Journal())
        if (line.starts_with(prefix)) lines.push_back(line);
    return lines;
}

}  // namespace ModuleTest
