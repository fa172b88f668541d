/*
 * Keeps the process-wide state in one object behind one mutex. Each function that touches it takes
 * the lock and hands out copies or shared pointers, not references into the state, so a caller's
 * result does not change under it. The sample capture lives outside the registry in a static of
 * its own and so survives ForgetCaptures.
 */
#include "EngineState.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace brevane::standin {
namespace {

struct EngineState {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const Capture>> captures;
    std::vector<std::string> journal;
    std::set<Fault> faults;
    // Shared, so a hook that is running stays alive when another thread replaces or clears it.
    std::shared_ptr<const ResponseHook> hook;
};

EngineState& State() {
    // Built on first use, which C++ makes thread-safe, so it is ready even for callers that run
    // during static initialization.
    static EngineState state;
    return state;
}

}  // namespace

std::shared_ptr<const Capture> SampleCapture() {
    static const std::shared_ptr<const Capture> sample = BuildSampleCapture();
    return sample;
}

std::shared_ptr<const Capture> FindCapture(const std::string& path) {
    // The sample's path is tested before the registry, so it finds the sample whatever is
    // registered under it.
    if (path == kSampleCapturePath) return SampleCapture();
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    const auto found = state.captures.find(path);
    return found == state.captures.end() ? nullptr : found->second;
}

void RegisterCapture(const std::string& path, std::shared_ptr<const Capture> capture) {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    // Replaces an earlier capture under the same path; frame files and playbacks that hold the old
    // one keep it alive.
    state.captures[path] = std::move(capture);
}

void ForgetCaptures() {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    state.captures.clear();
}

void Note(std::string line) {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    state.journal.push_back(std::move(line));
}

std::vector<std::string> Journal() {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    // The copy is made before the guard lets go of the lock.
    return state.journal;
}

void ClearJournal() {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    state.journal.clear();
}

void SetFault(Fault fault, bool on) {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    if (on) {
        // Faults are a set, not a count: switching one on twice still takes a single call to
        // switch it off.
        state.faults.insert(fault);
    } else {
        state.faults.erase(fault);
    }
}

void ClearFaults() {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    state.faults.clear();
}

bool IsFaulty(Fault fault) {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    return state.faults.count(fault) != 0;
}

void SetResponseHook(ResponseHook hook) {
    EngineState& state = State();
    const std::lock_guard guard(state.lock);
    // An empty function is stored as null, so RunResponseHook has only the pointer to test.
    state.hook = hook ? std::make_shared<const ResponseHook>(std::move(hook)) : nullptr;
}

std::optional<IDXPlayback::Result> RunResponseHook(const IDXPlayback::Request& request,
                                                   IDXPlayback::Response& response) {
    std::shared_ptr<const ResponseHook> hook;
    {
        EngineState& state = State();
        const std::lock_guard guard(state.lock);
        hook = state.hook;
    }
    // Run outside the lock: the hook may call back into the controls.
    if (!hook) return std::nullopt;
    return (*hook)(request, response);
}

}  // namespace brevane::standin
