#pragma once

#include <ApiRange.h>
#include <IStateBlock.h>

namespace np {
struct IStateManager;
}

namespace ostrum::qel {

// The host's handle on the captured state of one erg. The host gives its
// operations no meaning this module implements: they fail or answer null.
class StateBlock final : public np::IStateBlock {
public:
    StateBlock(const ApiRange& range, np::IStateManager* owner) : range(range), owner(owner) {}

    error::result_t Unsupported0() override;
    error::result_t Unsupported1() override;
    error::result_t Unsupported2() override;
    error::result_t Unsupported3() override;
    void* ReturnsNull4() override;
    void* ReturnsNull5() override;
    ~StateBlock() override = default;

    const ApiRange range;
    // Not owned: the state manager owns its blocks.
    np::IStateManager* const owner;
};

}  // namespace ostrum::qel
