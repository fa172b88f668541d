// The hashing library's stand-in: "GetHash" gives a stable content hash of a
// pipeline-state description, a root-signature description or shader code.
// Only contents are hashed, never addresses, so equal descriptions hash
// equally in every process.
//
// GENDREL_FAIL_AFTER=N makes every call after the first N answer the
// failure value (N = 0: every call fails); GENDREL_FAIL_AT=N makes only the
// call numbered N (from 0) fail.

#include "D3D12Types.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

namespace {

// Only the low 32 bits are set although the type has 64, so a caller must compare with
// 0x00000000FFFFFFFF and not with a 64-bit -1.
constexpr std::uint64_t kFailure = 0xFFFFFFFFu;

// The numbers are part of GetHash's calling contract and must not be renumbered. The values
// between them, 1, 2 and 5, have no case in GetHash and get the failure value.
enum HashKind : std::uint32_t {
    kGraphicsPipeline = 0,
    kComputePipeline = 3,
    kRootSignature = 4,
    kShaderCode = 6,
};

// FNV-1a over the fields fed to it, each as its own bytes.
class ContentHash {
public:
    // Multiplication wraps modulo 2^64, and the order of the bytes matters. Boundaries between
    // calls leave no trace: "ab" then "c" gives the same hash as "abc", which is why callers also
    // feed counts, lengths and presence flags. With size 0 the data is not read and the hash stays
    // as it was.
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            m_hash ^= bytes[i];
            m_hash *= 0x100000001b3ull;
        }
    }

    // The constraint keeps out pointers, whose addresses differ between processes, and structs,
    // whose padding bytes may hold anything.
    template <class T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    void Value(T value) {
        // Feeds the value's own bytes, so its width counts: a one-byte 1 feeds one byte, a 32-bit
        // 1 feeds four. Floats go in by bit pattern, so 0.0f and -0.0f hash differently.
        Bytes(&value, sizeof value);
    }

    void Text(const char* text) {
        // Tells a missing text from an empty one: null feeds the byte 0, "" feeds 1, and "AB"
        // feeds 1, 0x41, 0x42.
        Value(text != nullptr);
        if (text) Bytes(text, std::strlen(text));
    }

    void Code(const D3D12_SHADER_BYTECODE& code) {
        // The length goes first and marks where the code ends. An absent shader still feeds its
        // zero length, so the same code used as VS or as PS gives different input.
        Value(code.BytecodeLength);
        if (code.pShaderBytecode) Bytes(code.pShaderBytecode, code.BytecodeLength);
    }

    // Never the failure value.
    std::uint64_t Result() const { return m_hash == kFailure ? m_hash ^ 1 : m_hash; }

private:
    // The 64-bit FNV offset basis. Nothing resets it, so each description needs a new ContentHash.
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

void HashStreamOutput(ContentHash& hash, const D3D12_STREAM_OUTPUT_DESC& output) {
    hash.Value(output.NumEntries);
    // A null array is skipped whatever its count says; the count itself has already been hashed.
    for (std::uint32_t i = 0; output.pSODeclaration && i < output.NumEntries; ++i) {
        const D3D12_SO_DECLARATION_ENTRY& entry = output.pSODeclaration[i];
        hash.Value(entry.Stream);
        hash.Text(entry.SemanticName);
        hash.Value(entry.SemanticIndex);
        hash.Value(entry.StartComponent);
        hash.Value(entry.ComponentCount);
        hash.Value(entry.OutputSlot);
    }
    // Fed between the two arrays, so that a stride cannot pass for a further declaration entry.
    hash.Value(output.NumStrides);
    for (std::uint32_t i = 0; output.pBufferStrides && i < output.NumStrides; ++i) hash.Value(output.pBufferStrides[i]);
    hash.Value(output.RasterizedStream);
}

void HashBlend(ContentHash& hash, const D3D12_BLEND_DESC& blend) {
    hash.Value(blend.AlphaToCoverageEnable);
    hash.Value(blend.IndependentBlendEnable);
    // Covers the full fixed-size array, also when IndependentBlendEnable is off, so a difference
    // in an unused target still changes the hash.
    for (const D3D12_RENDER_TARGET_BLEND_DESC& target : blend.RenderTarget) {
        hash.Value(target.BlendEnable);
        hash.Value(target.LogicOpEnable);
        hash.Value(target.SrcBlend);
        hash.Value(target.DestBlend);
        hash.Value(target.BlendOp);
        hash.Value(target.SrcBlendAlpha);
        hash.Value(target.DestBlendAlpha);
        hash.Value(target.BlendOpAlpha);
        hash.Value(target.LogicOp);
        hash.Value(target.RenderTargetWriteMask);
    }
}

void HashRasterizer(ContentHash& hash, const D3D12_RASTERIZER_DESC& rasterizer) {
    hash.Value(rasterizer.FillMode);
    hash.Value(rasterizer.CullMode);
    hash.Value(rasterizer.FrontCounterClockwise);
    hash.Value(rasterizer.DepthBias);
    // This and SlopeScaledDepthBias are floats and are compared by bit pattern, not by numeric
    // value.
    hash.Value(rasterizer.DepthBiasClamp);
    hash.Value(rasterizer.SlopeScaledDepthBias);
    hash.Value(rasterizer.DepthClipEnable);
    hash.Value(rasterizer.MultisampleEnable);
    hash.Value(rasterizer.AntialiasedLineEnable);
    hash.Value(rasterizer.ForcedSampleCount);
    hash.Value(rasterizer.ConservativeRaster);
}

void HashStencilFace(ContentHash& hash, const D3D12_DEPTH_STENCILOP_DESC& face) {
    hash.Value(face.StencilFailOp);
    hash.Value(face.StencilDepthFailOp);
    hash.Value(face.StencilPassOp);
    hash.Value(face.StencilFunc);
}

void HashDepthStencil(ContentHash& hash, const D3D12_DEPTH_STENCIL_DESC& depth) {
    hash.Value(depth.DepthEnable);
    hash.Value(depth.DepthWriteMask);
    hash.Value(depth.DepthFunc);
    hash.Value(depth.StencilEnable);
    // The two masks are single bytes with padding after them; feeding the fields one by one leaves
    // that padding out.
    hash.Value(depth.StencilReadMask);
    hash.Value(depth.StencilWriteMask);
    // The faces are hashed even when StencilEnable is off, and front before back, so exchanging
    // two different faces changes the hash.
    HashStencilFace(hash, depth.FrontFace);
    HashStencilFace(hash, depth.BackFace);
}

void HashInputLayout(ContentHash& hash, const D3D12_INPUT_LAYOUT_DESC& layout) {
    hash.Value(layout.NumElements);
    for (std::uint32_t i = 0; layout.pInputElementDescs && i < layout.NumElements; ++i) {
        const D3D12_INPUT_ELEMENT_DESC& element = layout.pInputElementDescs[i];
        hash.Text(element.SemanticName);
        hash.Value(element.SemanticIndex);
        hash.Value(element.Format);
        hash.Value(element.InputSlot);
        // Taken as written: D3D12_APPEND_ALIGNED_ELEMENT and the explicit offset it would work out
        // to hash differently.
        hash.Value(element.AlignedByteOffset);
        hash.Value(element.InputSlotClass);
        hash.Value(element.InstanceDataStepRate);
    }
}

void HashCachedState(ContentHash& hash, const D3D12_CACHED_PIPELINE_STATE& cached) {
    hash.Value(cached.CachedBlobSizeInBytes);
    // The blob's contents count, so a pipeline described with a cached blob hashes differently
    // from the same one without it.
    if (cached.pCachedBlob) hash.Bytes(cached.pCachedBlob, cached.CachedBlobSizeInBytes);
}

// The description's pRootSignature is an address and is left out; rootHash stands in for it, so
// equal results need equal root hashes from the caller. The order of the fields below is part of
// the result, and moving one changes the hashes.
std::uint64_t HashGraphicsPipeline(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, std::uint64_t rootHash) {
    ContentHash hash;
    hash.Value(rootHash);
    for (const D3D12_SHADER_BYTECODE* code : {&desc.VS, &desc.PS, &desc.DS, &desc.HS, &desc.GS}) hash.Code(*code);
    HashStreamOutput(hash, desc.StreamOutput);
    HashBlend(hash, desc.BlendState);
    hash.Value(desc.SampleMask);
    HashRasterizer(hash, desc.RasterizerState);
    HashDepthStencil(hash, desc.DepthStencilState);
    HashInputLayout(hash, desc.InputLayout);
    hash.Value(desc.IBStripCutValue);
    hash.Value(desc.PrimitiveTopologyType);
    hash.Value(desc.NumRenderTargets);
    // Takes in the entries beyond NumRenderTargets too, so those have to be set alike for two
    // descriptions to match.
    for (const DXGI_FORMAT format : desc.RTVFormats) hash.Value(format);
    hash.Value(desc.DSVFormat);
    hash.Value(desc.SampleDesc.Count);
    hash.Value(desc.SampleDesc.Quality);
    hash.Value(desc.NodeMask);
    HashCachedState(hash, desc.CachedPSO);
    hash.Value(desc.Flags);
    // Should the hash come out as 0xFFFFFFFF, Result turns it into 0xFFFFFFFE, so a success is not
    // mistaken for a failure.
    return hash.Result();
}

std::uint64_t HashComputePipeline(const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc, std::uint64_t rootHash) {
    ContentHash hash;
    hash.Value(rootHash);
    hash.Code(desc.CS);
    hash.Value(desc.NodeMask);
    HashCachedState(hash, desc.CachedPSO);
    hash.Value(desc.Flags);
    return hash.Result();
}

void HashRootParameter(ContentHash& hash, const D3D12_ROOT_PARAMETER& parameter) {
    hash.Value(parameter.ParameterType);
    hash.Value(parameter.ShaderVisibility);
    // The type decides which member of the parameter's union is valid, so only that one is read.
    // The type has been fed already, which keeps a constant buffer view and a shader resource view
    // at the same register apart.
    switch (parameter.ParameterType) {
    case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: {
        const D3D12_ROOT_DESCRIPTOR_TABLE& table = parameter.DescriptorTable;
        hash.Value(table.NumDescriptorRanges);
        for (std::uint32_t i = 0; table.pDescriptorRanges && i < table.NumDescriptorRanges; ++i) {
            const D3D12_DESCRIPTOR_RANGE& range = table.pDescriptorRanges[i];
            hash.Value(range.RangeType);
            hash.Value(range.NumDescriptors);
            hash.Value(range.BaseShaderRegister);
            hash.Value(range.RegisterSpace);
            hash.Value(range.OffsetInDescriptorsFromTableStart);
        }
        break;
    }
    case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
        hash.Value(parameter.Constants.ShaderRegister);
        hash.Value(parameter.Constants.RegisterSpace);
        hash.Value(parameter.Constants.Num32BitValues);
        break;
    // Root constant buffer, shader resource and unordered access views share the Descriptor
    // member.
    default:
        hash.Value(parameter.Descriptor.ShaderRegister);
        hash.Value(parameter.Descriptor.RegisterSpace);
        break;
    }
}

void HashStaticSampler(ContentHash& hash, const D3D12_STATIC_SAMPLER_DESC& sampler) {
    hash.Value(sampler.Filter);
    hash.Value(sampler.AddressU);
    hash.Value(sampler.AddressV);
    hash.Value(sampler.AddressW);
    hash.Value(sampler.MipLODBias);
    hash.Value(sampler.MaxAnisotropy);
    hash.Value(sampler.ComparisonFunc);
    hash.Value(sampler.BorderColor);
    hash.Value(sampler.MinLOD);
    hash.Value(sampler.MaxLOD);
    hash.Value(sampler.ShaderRegister);
    hash.Value(sampler.RegisterSpace);
    hash.Value(sampler.ShaderVisibility);
}

// The parameters' order counts, as a root parameter is addressed by its index. The result can
// serve as the rootHash of the pipeline functions.
std::uint64_t HashRootSignature(const D3D12_ROOT_SIGNATURE_DESC& desc) {
    ContentHash hash;
    hash.Value(desc.NumParameters);
    for (std::uint32_t i = 0; desc.pParameters && i < desc.NumParameters; ++i) HashRootParameter(hash, desc.pParameters[i]);
    hash.Value(desc.NumStaticSamplers);
    for (std::uint32_t i = 0; desc.pStaticSamplers && i < desc.NumStaticSamplers; ++i) {
        HashStaticSampler(hash, desc.pStaticSamplers[i]);
    }
    hash.Value(desc.Flags);
    return hash.Result();
}

std::uint64_t HashShaderCode(const void* code, std::uint64_t length) {
    ContentHash hash;
    // Goes through Code, so the length is hashed ahead of the bytes and the result is not the
    // plain FNV-1a of the code.
    hash.Code({code, static_cast<std::size_t>(length)});
    return hash.Result();
}

// The call number that an environment variable names, or none.
std::optional<std::uint64_t> CallNumber(const char* variable) {
    const char* const text = std::getenv(variable);
    if (!text) return std::nullopt;
    // Text that does not start with a number gives 0, so such a value in GENDREL_FAIL_AFTER makes
    // each call fail.
    return std::strtoull(text, nullptr, 10);
}

// False for the calls that GENDREL_FAIL_AFTER and GENDREL_FAIL_AT make fail.
bool CallAllowed() {
    // Both variables are read once, at the first call; changing them later in the process has no
    // effect.
    static const std::optional<std::uint64_t> limit = CallNumber("GENDREL_FAIL_AFTER");
    static const std::optional<std::uint64_t> failing = CallNumber("GENDREL_FAIL_AT");
    static std::atomic<std::uint64_t> calls{0};
    // The atomic increment gives concurrent callers different numbers, starting from 0.
    const std::uint64_t call = calls.fetch_add(1);
    // With a limit of 2, calls 0 and 1 pass and call 2 fails. An empty optional is unequal to any
    // number, so without GENDREL_FAIL_AT the second test holds.
    return (!limit || call < *limit) && call != failing;
}

}  // namespace

// C linkage and default visibility let the function be looked up by its plain name. The meaning of
// second depends on kind: the root signature's hash for the two pipeline kinds, the length in
// bytes for shader code, and unused for root signatures. The last two parameters are ignored.
extern "C" __attribute__((visibility("default"))) std::uint64_t GetHash(std::uint64_t data, std::uint64_t second,
                                                                        std::uint32_t kind, std::uint32_t,
                                                                        std::uint32_t) {
    // CallAllowed comes first so that a call with null data is counted too; swapping the tests
    // would shift the call numbers.
    if (!CallAllowed() || data == 0) return kFailure;
    // The address arrives as an integer and kind alone selects the cast below, so the two must
    // agree. The memory is read only during the call.
    const void* pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(data));
    switch (kind) {
    case kGraphicsPipeline:
        return HashGraphicsPipeline(*static_cast<const D3D12_GRAPHICS_PIPELINE_STATE_DESC*>(pointer), second);
    case kComputePipeline:
        return HashComputePipeline(*static_cast<const D3D12_COMPUTE_PIPELINE_STATE_DESC*>(pointer), second);
    case kRootSignature:
        return HashRootSignature(*static_cast<const D3D12_ROOT_SIGNATURE_DESC*>(pointer));
    case kShaderCode:
        return HashShaderCode(pointer, second);
    default:
        return kFailure;
    }
}
