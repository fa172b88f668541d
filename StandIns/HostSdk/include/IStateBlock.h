#pragma once

#include "Utils/Errors/Errors.h"

namespace np {

// The captured state of one erg, as the host asks for it. The host's
// operations have no meaning this module gives them: slots 0 to 3 answer with
// a result and slots 4 and 5 with an object, so they are declared in that
// plainest form.
class IStateBlock {
public:
    virtual error::result_t Unsupported0() = 0;
    virtual error::result_t Unsupported1() = 0;
    virtual error::result_t Unsupported2() = 0;
    virtual error::result_t Unsupported3() = 0;
    virtual void* ReturnsNull4() = 0;
    virtual void* ReturnsNull5() = 0;
    virtual ~IStateBlock() = default;
};

}  // namespace np
