#include "Utils/VariantTree/Name.h"

namespace Tolk {

const NameTokens& Names() {
    static const NameTokens tokens;
    return tokens;
}

namespace {

// Builds the tokens while the module loads, before any entry point runs.
[[maybe_unused]] const NameTokens& g_loadTimeTokens = Names();

}  // namespace

}  // namespace Tolk
