#pragma once

// The engine library's per-erg exports and the records they fill.

#include "D3D12Types.h"
#include "Utils/PAL/SharedByteRange.h"
#include "brevane/DXFrameFile.h"
#include "brevane/ObjectModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// One view bound for shader access at an erg.
struct DXTexture {
    enum Kind : std::uint32_t { ShaderResource = 1, UnorderedAccess = 2 };

    // Null when no resource is viewed.
    std::shared_ptr<ostrum::D3D12Resource> resource;
    union View {
        D3D12_SHADER_RESOURCE_VIEW_DESC shaderResource;
        D3D12_UNORDERED_ACCESS_VIEW_DESC unorderedAccess;
    } view{};
    std::uint32_t kind = ShaderResource;
    // 1, 2 or 3.
    std::uint32_t category = 1;
    // Bits 0 to 2.
    std::uint32_t flags = 0;
    std::uint32_t reserved = 0;
};
static_assert(offsetof(DXTexture, view) == 16);
static_assert(offsetof(DXTexture, kind) == 56);
static_assert(offsetof(DXTexture, category) == 60);
static_assert(offsetof(DXTexture, flags) == 64);
static_assert(sizeof(DXTexture) == 72);

struct ConstantBufferBinding {
    // May be null.
    std::shared_ptr<ostrum::D3D12Resource> resource;
    // 0: up to the end of the resource.
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

struct VertexBufferBinding {
    std::uint64_t resourceId = 0;
    SharedByteRange data;
    std::uint32_t strideInBytes = 0;
};

struct ErgGeometryData {
    // Binding i serves input slot i.
    std::vector<VertexBufferBinding> vertexBuffers;
    std::uint64_t indexResourceId = 0;
    SharedByteRange indexData;
    // A DXGI number; 0 for a draw without indices.
    std::uint32_t indexFormat = 0;
    // A D3D_PRIMITIVE_TOPOLOGY value.
    std::uint32_t topology = 0;
    // May be null.
    const D3D12_INPUT_LAYOUT_DESC* inputLayout = nullptr;
};

#pragma GCC diagnostic pop

using GetTexturesAtErgFunction = void (*)(std::shared_ptr<IDXApiRange> erg, std::vector<DXTexture>& out);
using GetConstantBuffersAtErgFunction = void (*)(std::shared_ptr<IDXApiRange> erg,
                                                 std::vector<ConstantBufferBinding>& out);
using GetGeometryAtErgFunction = void (*)(std::shared_ptr<IDXApiRange> erg, ErgGeometryData* out);

namespace brevane {
inline constexpr const char* kGetTexturesAtErgExport = "GetTexturesAtErg";
inline constexpr const char* kGetConstantBuffersAtErgExport = "GetConstantBuffersAtErg";
inline constexpr const char* kGetGeometryAtErgExport = "GetGeometryAtErg";
}  // namespace brevane
