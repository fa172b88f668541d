#pragma once

#include <memory>

namespace Tolk {
class StateTree;
}

// The three edit layers of one API index, as the state manager keeps them
// and the engine reads them when it builds a state instance.
struct StateGroup {
    std::shared_ptr<Tolk::StateTree> state;
    std::shared_ptr<Tolk::StateTree> resources;
    std::shared_ptr<Tolk::StateTree> arguments;
};
