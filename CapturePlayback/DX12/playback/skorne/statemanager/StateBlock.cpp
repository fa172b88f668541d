/*
 * Answers host operations on a state block with a fixed failure or a null pointer, without reading
 * the block's range or its owner.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateBlock.h"

namespace ostrum::qel {

error::result_t StateBlock::Unsupported0() { return error::Fail; }
error::result_t StateBlock::Unsupported1() { return error::Fail; }
error::result_t StateBlock::Unsupported2() { return error::Fail; }
error::result_t StateBlock::Unsupported3() { return error::Fail; }
void* StateBlock::ReturnsNull4() { return nullptr; }
void* StateBlock::ReturnsNull5() { return nullptr; }

}  // namespace ostrum::qel
