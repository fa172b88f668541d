#pragma once

#include <IFrameFile.h>

#include <string>

namespace ostrum::qel {

// The API, its version and the stream marker named by a capture's API text.
// The first matching rule names the API: "DirectX" anywhere or "DX" at the
// start, then "ES", "GL", "Vulkan", "Metal" (case-sensitive). The version is
// the first "(\d+)\.?(\d*)" anywhere, each part read as an unsigned 32-bit
// number (saturating) and stored as its signed bit pattern; an empty minor
// part gives 0, no match leaves both at -1.
ApiInfo ParseApiInfo(const std::string& text);

}  // namespace ostrum::qel
