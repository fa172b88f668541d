/*
 * Declares plain records and enumerations that hold Direct3D 12 pipeline, root-signature,
 * resource, view and draw state, with no behaviour of their own. Fixed-size parts nest by value,
 * while lists of varying length are held as a pointer beside a count, so a byte copy of a record
 * still points at the source's arrays. In root parameters and in the render-target, depth,
 * shader-resource and unordered-access views, a type or dimension field says which union member is
 * live and must be read first. No field has a default initializer, so a local record holds
 * indeterminate values until it is zeroed or filled. The assertions at the end fix the layout at
 * compile time.
 */
#pragma once

// The Direct3D 12 structures and enumerations that captured pipeline state is
// held in, declared from their published x64 layout (natural alignment,
// 64-bit pointers, 32-bit enumerations). Only what this system reads is here.

#include <cstddef>
#include <cstdint>

// A 32-bit Windows truth value: any non-zero value is true.
using BOOL = std::int32_t;

// A Windows status code; negative values are failures.
using HRESULT = std::int32_t;
// Zero is one success value among several: positive codes also count as success, so failure is
// tested with "< 0" and not with "!= S_OK".
inline constexpr HRESULT S_OK = 0;
// The literal is unsigned because 0x80070057 does not fit a signed 32-bit integer. The cast keeps
// the bits and gives -2147024809, which is what makes the "negative means failure" test work.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// The status of ERROR_ARITHMETIC_OVERFLOW.
inline constexpr HRESULT HRESULT_E_ARITHMETIC_OVERFLOW = static_cast<HRESULT>(0x80070216u);

// The list is sparse, but the fixed underlying type lets a variable hold any 32-bit number, named
// here or not. A switch over a captured format therefore needs a path for values without an
// enumerator.
enum DXGI_FORMAT : std::uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    // Values 19 to 22 are one family over the same 64-bit texel: the typeless storage, the
    // depth-stencil view of it, and the views that read just the depth or just the stencil part. A
    // resource may carry one of them and its views another, so comparing formats for equality is
    // not enough to match them.
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_X32_TYPELESS_G8X24_UINT = 22,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    // Values 44 to 47 repeat the family pattern of 19 to 22 for a 32-bit texel with 24 bits of
    // depth and 8 of stencil.
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_X24_TYPELESS_G8_UINT = 47,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_R8_UINT = 62,
    // The BC formats store blocks of 4 by 4 texels, 8 bytes a block for BC1 and 16 for BC3, so
    // sizes must be worked out per block. A 10-texel-wide BC1 row needs three blocks, or 24 bytes.
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    // NV12 keeps brightness and colour in two separate planes, which is where the PlaneSlice
    // fields of the views matter. YUY2 below is packed into a single plane.
    DXGI_FORMAT_NV12 = 103,
    DXGI_FORMAT_YUY2 = 107,
};

struct DXGI_SAMPLE_DESC {
    std::uint32_t Count;
    std::uint32_t Quality;
};

// Numbering starts at 1, so a zeroed description holds no named blend factor. Values 12 and 13 are
// skipped between SRC_ALPHA_SAT and BLEND_FACTOR, so a name table indexed by value needs holes
// there.
enum D3D12_BLEND : std::int32_t {
    D3D12_BLEND_ZERO = 1,
    D3D12_BLEND_ONE = 2,
    D3D12_BLEND_SRC_COLOR = 3,
    D3D12_BLEND_INV_SRC_COLOR = 4,
    D3D12_BLEND_SRC_ALPHA = 5,
    D3D12_BLEND_INV_SRC_ALPHA = 6,
    D3D12_BLEND_DEST_ALPHA = 7,
    D3D12_BLEND_INV_DEST_ALPHA = 8,
    D3D12_BLEND_DEST_COLOR = 9,
    D3D12_BLEND_INV_DEST_COLOR = 10,
    D3D12_BLEND_SRC_ALPHA_SAT = 11,
    D3D12_BLEND_BLEND_FACTOR = 14,
    D3D12_BLEND_INV_BLEND_FACTOR = 15,
    D3D12_BLEND_SRC1_COLOR = 16,
    D3D12_BLEND_INV_SRC1_COLOR = 17,
    D3D12_BLEND_SRC1_ALPHA = 18,
    D3D12_BLEND_INV_SRC1_ALPHA = 19,
};

enum D3D12_BLEND_OP : std::int32_t {
    D3D12_BLEND_OP_ADD = 1,
    D3D12_BLEND_OP_SUBTRACT = 2,
    D3D12_BLEND_OP_REV_SUBTRACT = 3,
    D3D12_BLEND_OP_MIN = 4,
    D3D12_BLEND_OP_MAX = 5,
};

enum D3D12_LOGIC_OP : std::int32_t {
    D3D12_LOGIC_OP_CLEAR = 0,
    D3D12_LOGIC_OP_SET = 1,
    D3D12_LOGIC_OP_COPY = 2,
    // The value 3 is skipped, so NOOP is not the successor of COPY.
    D3D12_LOGIC_OP_NOOP = 4,
};

// These are bits to be combined, not alternatives: 1 | 2 | 4 | 8 gives 15, the value of ALL. A
// mask of 5 means red and blue, and it has no enumerator of its own.
enum D3D12_COLOR_WRITE_ENABLE : std::int32_t {
    D3D12_COLOR_WRITE_ENABLE_RED = 1,
    D3D12_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D12_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D12_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D12_COLOR_WRITE_ENABLE_ALL = 15,
};

// The first named value is 2, so zero and one are both unnamed here, while D3D12_CULL_MODE starts
// at 1.
enum D3D12_FILL_MODE : std::int32_t {
    D3D12_FILL_MODE_WIREFRAME = 2,
    D3D12_FILL_MODE_SOLID = 3,
};

enum D3D12_CULL_MODE : std::int32_t {
    D3D12_CULL_MODE_NONE = 1,
    D3D12_CULL_MODE_FRONT = 2,
    D3D12_CULL_MODE_BACK = 3,
};

enum D3D12_CONSERVATIVE_RASTERIZATION_MODE : std::int32_t {
    D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF = 0,
    D3D12_CONSERVATIVE_RASTERIZATION_MODE_ON = 1,
};

enum D3D12_DEPTH_WRITE_MASK : std::int32_t {
    D3D12_DEPTH_WRITE_MASK_ZERO = 0,
    D3D12_DEPTH_WRITE_MASK_ALL = 1,
};

enum D3D12_COMPARISON_FUNC : std::int32_t {
    D3D12_COMPARISON_FUNC_NEVER = 1,
    D3D12_COMPARISON_FUNC_LESS = 2,
    D3D12_COMPARISON_FUNC_EQUAL = 3,
    D3D12_COMPARISON_FUNC_LESS_EQUAL = 4,
    D3D12_COMPARISON_FUNC_GREATER = 5,
    D3D12_COMPARISON_FUNC_NOT_EQUAL = 6,
    D3D12_COMPARISON_FUNC_GREATER_EQUAL = 7,
    D3D12_COMPARISON_FUNC_ALWAYS = 8,
};

enum D3D12_STENCIL_OP : std::int32_t {
    D3D12_STENCIL_OP_KEEP = 1,
    D3D12_STENCIL_OP_ZERO = 2,
    D3D12_STENCIL_OP_REPLACE = 3,
    D3D12_STENCIL_OP_INCR_SAT = 4,
    D3D12_STENCIL_OP_DECR_SAT = 5,
    D3D12_STENCIL_OP_INVERT = 6,
    D3D12_STENCIL_OP_INCR = 7,
    D3D12_STENCIL_OP_DECR = 8,
};

enum D3D12_INPUT_CLASSIFICATION : std::int32_t {
    D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA = 0,
    D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA = 1,
};

// The values are selectors and not the cut indices themselves: 1 stands for an index of 0xFFFF and
// 2 for 0xFFFFFFFF. Code that scans an index buffer has to translate them before comparing.
enum D3D12_INDEX_BUFFER_STRIP_CUT_VALUE : std::int32_t {
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED = 0,
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF = 1,
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFFFFFF = 2,
};

// This is the coarse class stored in a graphics pipeline. The exact arrangement comes from
// D3D_PRIMITIVE_TOPOLOGY, whose numbers are unrelated: a triangle strip is 3 here and 5 there.
enum D3D12_PRIMITIVE_TOPOLOGY_TYPE : std::int32_t {
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED = 0,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT = 1,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE = 2,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE = 3,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH = 4,
};

// The numbering jumps from 5 to 10 and from 13 to 33, so neither counting nor a dense table works
// across the whole range.
enum D3D_PRIMITIVE_TOPOLOGY : std::int32_t {
    D3D_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ = 10,
    D3D_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ = 11,
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ = 12,
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ = 13,
    // Patch lists of 1 to 32 control points follow one another.
    D3D_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST = 33,
    // The number of control points is the value minus 32: 33 gives 1, 35 gives 3 and 64 gives 32.
    // Values 34 to 63 have no names here but fit the enumeration, so test for the range 33 to 64
    // and not for the two names.
    D3D_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST = 64,
};

enum D3D12_PIPELINE_STATE_FLAGS : std::int32_t {
    D3D12_PIPELINE_STATE_FLAG_NONE = 0,
    D3D12_PIPELINE_STATE_FLAG_TOOL_DEBUG = 1,
};

// Each value packs two base-2 logarithms, the horizontal one in bits 2 and 3 and the vertical one
// in bits 0 and 1. For 2X4 that is (1 << 2) | 2 = 0x6, and for 4X2 it is (2 << 2) | 1 = 0x9. The
// gaps in the numbering follow from this.
enum D3D12_SHADING_RATE : std::int32_t {
    D3D12_SHADING_RATE_1X1 = 0x0,
    D3D12_SHADING_RATE_1X2 = 0x1,
    D3D12_SHADING_RATE_2X1 = 0x4,
    D3D12_SHADING_RATE_2X2 = 0x5,
    D3D12_SHADING_RATE_2X4 = 0x6,
    D3D12_SHADING_RATE_4X2 = 0x9,
    D3D12_SHADING_RATE_4X4 = 0xA,
};

enum D3D12_SHADING_RATE_COMBINER : std::int32_t {
    D3D12_SHADING_RATE_COMBINER_PASSTHROUGH = 0,
    D3D12_SHADING_RATE_COMBINER_OVERRIDE = 1,
    D3D12_SHADING_RATE_COMBINER_MIN = 2,
    D3D12_SHADING_RATE_COMBINER_MAX = 3,
    D3D12_SHADING_RATE_COMBINER_SUM = 4,
};

enum D3D12_VIEW_INSTANCING_FLAGS : std::int32_t {
    D3D12_VIEW_INSTANCING_FLAG_NONE = 0,
    D3D12_VIEW_INSTANCING_FLAG_ENABLE_VIEW_INSTANCE_MASKING = 1,
};

// ---- Pipeline-state descriptions -------------------------------------------

struct D3D12_SHADER_BYTECODE {
    // A bare address with no ownership: the shader code must outlive the record. BytecodeLength is
    // in bytes and is the sole bound on what may be read here; an unused stage has a null pointer
    // and length zero.
    const void* pShaderBytecode;
    std::size_t BytecodeLength;
};

// Stream and OutputSlot are different numbers: the first is the geometry shader stream the value
// comes from, the second the buffer it goes to. SemanticName may be null, which Direct3D uses for
// a gap in the output, so test it before treating it as a string.
struct D3D12_SO_DECLARATION_ENTRY {
    std::uint32_t Stream;
    const char* SemanticName;
    std::uint32_t SemanticIndex;
    std::uint8_t StartComponent;
    std::uint8_t ComponentCount;
    std::uint8_t OutputSlot;
};

// NumEntries bounds pSODeclaration and NumStrides bounds pBufferStrides. The two counts are
// independent and must not be swapped when walking the arrays.
struct D3D12_STREAM_OUTPUT_DESC {
    const D3D12_SO_DECLARATION_ENTRY* pSODeclaration;
    std::uint32_t NumEntries;
    const std::uint32_t* pBufferStrides;
    std::uint32_t NumStrides;
    std::uint32_t RasterizedStream;
};

// Colour and alpha have separate factors and operations, so both triples must be read to describe
// the blend. RenderTargetWriteMask takes D3D12_COLOR_WRITE_ENABLE bits in a single byte, although
// that enumeration is 32 bits wide.
struct D3D12_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    BOOL LogicOpEnable;
    D3D12_BLEND SrcBlend;
    D3D12_BLEND DestBlend;
    D3D12_BLEND_OP BlendOp;
    D3D12_BLEND SrcBlendAlpha;
    D3D12_BLEND DestBlendAlpha;
    D3D12_BLEND_OP BlendOpAlpha;
    D3D12_LOGIC_OP LogicOp;
    std::uint8_t RenderTargetWriteMask;
};

struct D3D12_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    // When this is zero, Direct3D applies RenderTarget[0] to all targets and ignores entries 1 to
    // 7, so those entries may hold values that have no effect.
    BOOL IndependentBlendEnable;
    D3D12_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D12_RASTERIZER_DESC {
    D3D12_FILL_MODE FillMode;
    D3D12_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    // This bias is an integer, while the clamp and the slope-scaled bias after it are floats. All
    // three are four bytes wide, so reading one as the other type gives a wrong number without any
    // layout error.
    std::int32_t DepthBias;
    float DepthBiasClamp;
    float SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
    std::uint32_t ForcedSampleCount;
    D3D12_CONSERVATIVE_RASTERIZATION_MODE ConservativeRaster;
};

struct D3D12_DEPTH_STENCILOP_DESC {
    D3D12_STENCIL_OP StencilFailOp;
    D3D12_STENCIL_OP StencilDepthFailOp;
    D3D12_STENCIL_OP StencilPassOp;
    D3D12_COMPARISON_FUNC StencilFunc;
};

// The two masks are single bytes, and two padding bytes follow them before FrontFace. Comparing or
// hashing the record as raw bytes would take in that padding, so compare field by field.
struct D3D12_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D12_DEPTH_WRITE_MASK DepthWriteMask;
    D3D12_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    std::uint8_t StencilReadMask;
    std::uint8_t StencilWriteMask;
    D3D12_DEPTH_STENCILOP_DESC FrontFace;
    D3D12_DEPTH_STENCILOP_DESC BackFace;
};

struct D3D12_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    std::uint32_t SemanticIndex;
    DXGI_FORMAT Format;
    std::uint32_t InputSlot;
    // The value 0xFFFFFFFF asks Direct3D to place the element right after the previous one in the
    // same slot. It has to be resolved to a real offset before any address arithmetic.
    std::uint32_t AlignedByteOffset;
    D3D12_INPUT_CLASSIFICATION InputSlotClass;
    // Counts the instances drawn before the element advances, so it has a meaning just for
    // per-instance data; per-vertex elements carry zero.
    std::uint32_t InstanceDataStepRate;
};

struct D3D12_INPUT_LAYOUT_DESC {
    const D3D12_INPUT_ELEMENT_DESC* pInputElementDescs;
    std::uint32_t NumElements;
};

struct D3D12_CACHED_PIPELINE_STATE {
    const void* pCachedBlob;
    std::size_t CachedBlobSizeInBytes;
};

// Declared but not defined, so pointers to it can be stored and compared while calling a method
// through one does not compile. The records below thus hold the root signature as an identity and
// take no part in its lifetime.
struct ID3D12RootSignature;

// The stages stand in the order VS, PS, DS, HS, GS, which is neither pipeline order nor the order
// of D3D12_SHADER_VISIBILITY. Address them by name and not by a computed index.
struct D3D12_GRAPHICS_PIPELINE_STATE_DESC {
    ID3D12RootSignature* pRootSignature;
    D3D12_SHADER_BYTECODE VS;
    D3D12_SHADER_BYTECODE PS;
    D3D12_SHADER_BYTECODE DS;
    D3D12_SHADER_BYTECODE HS;
    D3D12_SHADER_BYTECODE GS;
    D3D12_STREAM_OUTPUT_DESC StreamOutput;
    D3D12_BLEND_DESC BlendState;
    std::uint32_t SampleMask;
    D3D12_RASTERIZER_DESC RasterizerState;
    D3D12_DEPTH_STENCIL_DESC DepthStencilState;
    D3D12_INPUT_LAYOUT_DESC InputLayout;
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE IBStripCutValue;
    D3D12_PRIMITIVE_TOPOLOGY_TYPE PrimitiveTopologyType;
    std::uint32_t NumRenderTargets;
    // Only the first NumRenderTargets entries are in use. The length of 8 matches
    // BlendState.RenderTarget, so slot i here pairs with blend entry i there.
    DXGI_FORMAT RTVFormats[8];
    DXGI_FORMAT DSVFormat;
    DXGI_SAMPLE_DESC SampleDesc;
    std::uint32_t NodeMask;
    D3D12_CACHED_PIPELINE_STATE CachedPSO;
    D3D12_PIPELINE_STATE_FLAGS Flags;
};

// Shares the root signature, node mask, cached blob and flags with the graphics description, but
// at other offsets, so a pointer to one cannot stand for the other. NodeMask, for instance, is at
// 24 here and at 624 there.
struct D3D12_COMPUTE_PIPELINE_STATE_DESC {
    ID3D12RootSignature* pRootSignature;
    D3D12_SHADER_BYTECODE CS;
    std::uint32_t NodeMask;
    D3D12_CACHED_PIPELINE_STATE CachedPSO;
    D3D12_PIPELINE_STATE_FLAGS Flags;
};

// ---- Dynamic state ----------------------------------------------------------

struct D3D12_VIEWPORT {
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};

// A RECT: four 32-bit LONG values.
struct D3D12_RECT {
    // The right and bottom edges are exclusive: left 10 and right 20 cover 10 columns, 10 to 19. A
    // rectangle with right <= left or bottom <= top is empty, and since the values are signed, the
    // width should be tested before it is made unsigned.
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Offsets from the pixel centre in sixteenths of a pixel, from -8 to 7, so X = -8 lies half a
// pixel to the left. The type must stay signed, or -8 would read as 248.
struct D3D12_SAMPLE_POSITION {
    std::int8_t X;
    std::int8_t Y;
};

struct D3D12_VIEW_INSTANCE_LOCATION {
    std::uint32_t ViewportArrayIndex;
    std::uint32_t RenderTargetArrayIndex;
};

// pViewInstanceLocations refers to ViewInstanceCount elements owned elsewhere; with a count of
// zero there is nothing to read through it.
struct D3D12_VIEW_INSTANCING_DESC {
    std::uint32_t ViewInstanceCount;
    const D3D12_VIEW_INSTANCE_LOCATION* pViewInstanceLocations;
    D3D12_VIEW_INSTANCING_FLAGS Flags;
};

// ---- Root signatures ---------------------------------------------------------

enum D3D12_ROOT_PARAMETER_TYPE : std::int32_t {
    // These numbers differ from D3D12_DESCRIPTOR_RANGE_TYPE: SRV is 3 here and 0 there, and UAV is
    // 4 here and 1 there. CBV is 2 in both, so a cast between the two would look right for
    // constant buffers and be wrong for the rest.
    D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE = 0,
    D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS = 1,
    D3D12_ROOT_PARAMETER_TYPE_CBV = 2,
    D3D12_ROOT_PARAMETER_TYPE_SRV = 3,
    D3D12_ROOT_PARAMETER_TYPE_UAV = 4,
};

// Zero means visible to all stages and not "unset". The values name one stage each and are not
// bits, so they cannot be combined with "|".
enum D3D12_SHADER_VISIBILITY : std::int32_t {
    D3D12_SHADER_VISIBILITY_ALL = 0,
    D3D12_SHADER_VISIBILITY_VERTEX = 1,
    D3D12_SHADER_VISIBILITY_HULL = 2,
    D3D12_SHADER_VISIBILITY_DOMAIN = 3,
    D3D12_SHADER_VISIBILITY_GEOMETRY = 4,
    D3D12_SHADER_VISIBILITY_PIXEL = 5,
};

enum D3D12_DESCRIPTOR_RANGE_TYPE : std::int32_t {
    D3D12_DESCRIPTOR_RANGE_TYPE_SRV = 0,
    D3D12_DESCRIPTOR_RANGE_TYPE_UAV = 1,
    D3D12_DESCRIPTOR_RANGE_TYPE_CBV = 2,
    D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER = 3,
};

// The values are bit patterns: bit 0 is linear between mips, bit 2 linear magnification, bit 4
// linear minification and bit 6 anisotropic. Thus 0x15 = 1 + 4 + 16, and 0x55 adds 0x40. Mixed
// filters have values that are not named here, so decode the bits instead of matching names.
enum D3D12_FILTER : std::int32_t {
    D3D12_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D12_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D12_FILTER_ANISOTROPIC = 0x55,
};

enum D3D12_TEXTURE_ADDRESS_MODE : std::int32_t {
    D3D12_TEXTURE_ADDRESS_MODE_WRAP = 1,
    D3D12_TEXTURE_ADDRESS_MODE_MIRROR = 2,
    D3D12_TEXTURE_ADDRESS_MODE_CLAMP = 3,
    D3D12_TEXTURE_ADDRESS_MODE_BORDER = 4,
    D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE = 5,
};

enum D3D12_STATIC_BORDER_COLOR : std::int32_t {
    D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK = 0,
    D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK = 1,
    D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE = 2,
};

enum D3D12_ROOT_SIGNATURE_FLAGS : std::int32_t {
    D3D12_ROOT_SIGNATURE_FLAG_NONE = 0,
    D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT = 0x1,
};

// NumDescriptors may be 0xFFFFFFFF for an unbounded range, so BaseShaderRegister + NumDescriptors
// can wrap: 5 + 0xFFFFFFFF gives 4 in 32 bits. OffsetInDescriptorsFromTableStart uses the same
// value for "right after the previous range". Check for both before adding.
struct D3D12_DESCRIPTOR_RANGE {
    D3D12_DESCRIPTOR_RANGE_TYPE RangeType;
    std::uint32_t NumDescriptors;
    std::uint32_t BaseShaderRegister;
    std::uint32_t RegisterSpace;
    std::uint32_t OffsetInDescriptorsFromTableStart;
};

struct D3D12_ROOT_DESCRIPTOR_TABLE {
    std::uint32_t NumDescriptorRanges;
    const D3D12_DESCRIPTOR_RANGE* pDescriptorRanges;
};

struct D3D12_ROOT_CONSTANTS {
    std::uint32_t ShaderRegister;
    std::uint32_t RegisterSpace;
    // Counts four-byte values and not bytes, so 4 here means 16 bytes of constants.
    std::uint32_t Num32BitValues;
};

struct D3D12_ROOT_DESCRIPTOR {
    std::uint32_t ShaderRegister;
    std::uint32_t RegisterSpace;
};

struct D3D12_ROOT_PARAMETER {
    D3D12_ROOT_PARAMETER_TYPE ParameterType;
    // ParameterType selects the live member: DESCRIPTOR_TABLE reads DescriptorTable,
    // 32BIT_CONSTANTS reads Constants, and CBV, SRV and UAV all read Descriptor. Taking the wrong
    // one can turn register numbers into a pointer, because pDescriptorRanges shares its bytes
    // with Constants.Num32BitValues.
    union {
        D3D12_ROOT_DESCRIPTOR_TABLE DescriptorTable;
        D3D12_ROOT_CONSTANTS Constants;
        D3D12_ROOT_DESCRIPTOR Descriptor;
    };
    D3D12_SHADER_VISIBILITY ShaderVisibility;
};

struct D3D12_STATIC_SAMPLER_DESC {
    D3D12_FILTER Filter;
    D3D12_TEXTURE_ADDRESS_MODE AddressU;
    D3D12_TEXTURE_ADDRESS_MODE AddressV;
    D3D12_TEXTURE_ADDRESS_MODE AddressW;
    float MipLODBias;
    std::uint32_t MaxAnisotropy;
    D3D12_COMPARISON_FUNC ComparisonFunc;
    D3D12_STATIC_BORDER_COLOR BorderColor;
    float MinLOD;
    float MaxLOD;
    std::uint32_t ShaderRegister;
    std::uint32_t RegisterSpace;
    D3D12_SHADER_VISIBILITY ShaderVisibility;
};

// Each count stands before its pointer here, the reverse of D3D12_STREAM_OUTPUT_DESC and
// D3D12_INPUT_LAYOUT_DESC. Parameter order matters, as a parameter's position in pParameters is
// the index by which commands set it.
struct D3D12_ROOT_SIGNATURE_DESC {
    std::uint32_t NumParameters;
    const D3D12_ROOT_PARAMETER* pParameters;
    std::uint32_t NumStaticSamplers;
    const D3D12_STATIC_SAMPLER_DESC* pStaticSamplers;
    D3D12_ROOT_SIGNATURE_FLAGS Flags;
};

// ---- Resources -----------------------------------------------------------------

enum D3D12_RESOURCE_DIMENSION : std::int32_t {
    // Not interchangeable with the view dimensions further down: TEXTURE3D is 4 here but 8 in the
    // render-target, shader-resource and unordered-access enumerations.
    D3D12_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D12_RESOURCE_DIMENSION_BUFFER = 1,
    D3D12_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D12_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D12_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

enum D3D12_TEXTURE_LAYOUT : std::int32_t {
    D3D12_TEXTURE_LAYOUT_UNKNOWN = 0,
    D3D12_TEXTURE_LAYOUT_ROW_MAJOR = 1,
};

enum D3D12_RESOURCE_FLAGS : std::int32_t {
    D3D12_RESOURCE_FLAG_NONE = 0,
    D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET = 0x1,
    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL = 0x2,
    D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS = 0x4,
};

struct D3D12_RESOURCE_DESC {
    D3D12_RESOURCE_DIMENSION Dimension;
    std::uint64_t Alignment;
    // For a buffer this is the length in bytes, hence the 64-bit type; for textures it is the
    // width in texels. Narrowing it to 32 bits would cut off buffers of 4 GiB or more.
    std::uint64_t Width;
    std::uint32_t Height;
    // Dimension decides the meaning: depth for TEXTURE3D, number of array slices for 1D and 2D
    // textures. Depth halves with each mip level while the array size stays the same, so
    // subresource arithmetic has to branch on Dimension.
    std::uint16_t DepthOrArraySize;
    std::uint16_t MipLevels;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D12_TEXTURE_LAYOUT Layout;
    D3D12_RESOURCE_FLAGS Flags;
};

struct D3D12_SUBRESOURCE_FOOTPRINT {
    DXGI_FORMAT Format;
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t Depth;
    // The distance in bytes between rows, which Direct3D keeps a multiple of 256. A row of 100
    // four-byte texels has 400 bytes of data but a pitch of 512, so row 2 starts 1024 bytes in.
    // Copy row by row when the target is packed tightly; for block-compressed formats a row is a
    // row of blocks.
    std::uint32_t RowPitch;
};

struct D3D12_PLACED_SUBRESOURCE_FOOTPRINT {
    std::uint64_t Offset;
    D3D12_SUBRESOURCE_FOOTPRINT Footprint;
};

// ---- View descriptions -----------------------------------------------------------

enum D3D12_RTV_DIMENSION : std::int32_t {
    D3D12_RTV_DIMENSION_UNKNOWN = 0,
    D3D12_RTV_DIMENSION_BUFFER = 1,
    D3D12_RTV_DIMENSION_TEXTURE1D = 2,
    D3D12_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D12_RTV_DIMENSION_TEXTURE2D = 4,
    D3D12_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D12_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D12_RTV_DIMENSION_TEXTURE3D = 8,
};

// Counted in elements of the view's format and not in bytes. Its 64-bit first field also gives the
// union in D3D12_RENDER_TARGET_VIEW_DESC its eight-byte alignment.
struct D3D12_BUFFER_RTV {
    std::uint64_t FirstElement;
    std::uint32_t NumElements;
};
struct D3D12_TEX1D_RTV {
    std::uint32_t MipSlice;
};
struct D3D12_TEX1D_ARRAY_RTV {
    std::uint32_t MipSlice;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};
struct D3D12_TEX2D_RTV {
    std::uint32_t MipSlice;
    // Selects the plane of a planar format, such as 1 for the colour plane of NV12, and is zero
    // for formats with one plane.
    std::uint32_t PlaneSlice;
};
struct D3D12_TEX2DMS_RTV {
    std::uint32_t UnusedField_NothingToDefine;
};
struct D3D12_TEX2D_ARRAY_RTV {
    std::uint32_t MipSlice;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
    std::uint32_t PlaneSlice;
};
// There is no MipSlice because a multisampled texture has a single mip level. FirstArraySlice
// therefore sits at offset 0 and not at 4 as in the other array views, so reading this through
// Texture2DArray would take the first slice for a mip number.
struct D3D12_TEX2DMS_ARRAY_RTV {
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};
struct D3D12_TEX3D_RTV {
    std::uint32_t MipSlice;
    std::uint32_t FirstWSlice;
    // A value of 0xFFFFFFFF means all depth slices from FirstWSlice on, so resolve it against the
    // depth of the chosen mip before using it as a count.
    std::uint32_t WSize;
};

struct D3D12_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D12_RTV_DIMENSION ViewDimension;
    // ViewDimension says which member is live; Format has no say in it. For UNKNOWN no member is
    // meaningful.
    union {
        D3D12_BUFFER_RTV Buffer;
        D3D12_TEX1D_RTV Texture1D;
        D3D12_TEX1D_ARRAY_RTV Texture1DArray;
        D3D12_TEX2D_RTV Texture2D;
        D3D12_TEX2D_ARRAY_RTV Texture2DArray;
        D3D12_TEX2DMS_RTV Texture2DMS;
        D3D12_TEX2DMS_ARRAY_RTV Texture2DMSArray;
        D3D12_TEX3D_RTV Texture3D;
    };
};

// There is no buffer entry, so the texture values are one lower than in D3D12_RTV_DIMENSION:
// TEXTURE2D is 3 here and 4 there. Convert by name and not by cast.
enum D3D12_DSV_DIMENSION : std::int32_t {
    D3D12_DSV_DIMENSION_UNKNOWN = 0,
    D3D12_DSV_DIMENSION_TEXTURE1D = 1,
    D3D12_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D12_DSV_DIMENSION_TEXTURE2D = 3,
    D3D12_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D12_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

// The flags are independent bits: 0x3 makes both depth and stencil read-only and has no enumerator
// of its own.
enum D3D12_DSV_FLAGS : std::int32_t {
    D3D12_DSV_FLAG_NONE = 0,
    D3D12_DSV_FLAG_READ_ONLY_DEPTH = 0x1,
    D3D12_DSV_FLAG_READ_ONLY_STENCIL = 0x2,
};

struct D3D12_TEX1D_DSV {
    std::uint32_t MipSlice;
};
struct D3D12_TEX1D_ARRAY_DSV {
    std::uint32_t MipSlice;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};
struct D3D12_TEX2D_DSV {
    std::uint32_t MipSlice;
};
struct D3D12_TEX2D_ARRAY_DSV {
    std::uint32_t MipSlice;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};
struct D3D12_TEX2DMS_DSV {
    std::uint32_t UnusedField_NothingToDefine;
};
struct D3D12_TEX2DMS_ARRAY_DSV {
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};

struct D3D12_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D12_DSV_DIMENSION ViewDimension;
    D3D12_DSV_FLAGS Flags;
    union {
        D3D12_TEX1D_DSV Texture1D;
        D3D12_TEX1D_ARRAY_DSV Texture1DArray;
        D3D12_TEX2D_DSV Texture2D;
        D3D12_TEX2D_ARRAY_DSV Texture2DArray;
        D3D12_TEX2DMS_DSV Texture2DMS;
        D3D12_TEX2DMS_ARRAY_DSV Texture2DMSArray;
    };
};

// Values 1 to 8 agree with D3D12_RTV_DIMENSION name for name; the cube and acceleration-structure
// values exist just here.
enum D3D12_SRV_DIMENSION : std::int32_t {
    D3D12_SRV_DIMENSION_UNKNOWN = 0,
    D3D12_SRV_DIMENSION_BUFFER = 1,
    D3D12_SRV_DIMENSION_TEXTURE1D = 2,
    D3D12_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D12_SRV_DIMENSION_TEXTURE2D = 4,
    D3D12_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D12_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D12_SRV_DIMENSION_TEXTURE3D = 8,
    D3D12_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D12_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
    D3D12_SRV_DIMENSION_RAYTRACING_ACCELERATION_STRUCTURE = 11,
};

enum D3D12_BUFFER_SRV_FLAGS : std::int32_t {
    D3D12_BUFFER_SRV_FLAG_NONE = 0,
    D3D12_BUFFER_SRV_FLAG_RAW = 0x1,
};

// FirstElement counts elements, whose size comes from StructureByteStride for structured buffers,
// from the view's format for typed ones, and is 4 bytes for raw ones. With a stride of 16,
// FirstElement = 10 starts at byte 160.
struct D3D12_BUFFER_SRV {
    std::uint64_t FirstElement;
    std::uint32_t NumElements;
    std::uint32_t StructureByteStride;
    D3D12_BUFFER_SRV_FLAGS Flags;
};
struct D3D12_TEX1D_SRV {
    std::uint32_t MostDetailedMip;
    std::uint32_t MipLevels;
    float ResourceMinLODClamp;
};
struct D3D12_TEX1D_ARRAY_SRV {
    std::uint32_t MostDetailedMip;
    std::uint32_t MipLevels;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
    float ResourceMinLODClamp;
};
struct D3D12_TEX2D_SRV {
    std::uint32_t MostDetailedMip;
    // A count starting at MostDetailedMip and not an end index: MostDetailedMip 2 with MipLevels 3
    // covers mips 2, 3 and 4. The value 0xFFFFFFFF means all remaining mips, so the two must not
    // be added before it is resolved.
    std::uint32_t MipLevels;
    std::uint32_t PlaneSlice;
    float ResourceMinLODClamp;
};
struct D3D12_TEX2D_ARRAY_SRV {
    std::uint32_t MostDetailedMip;
    std::uint32_t MipLevels;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
    std::uint32_t PlaneSlice;
    float ResourceMinLODClamp;
};
struct D3D12_TEX2DMS_SRV {
    std::uint32_t UnusedField_NothingToDefine;
};
struct D3D12_TEX2DMS_ARRAY_SRV {
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};
struct D3D12_TEX3D_SRV {
    std::uint32_t MostDetailedMip;
    std::uint32_t MipLevels;
    float ResourceMinLODClamp;
};
struct D3D12_TEXCUBE_SRV {
    std::uint32_t MostDetailedMip;
    std::uint32_t MipLevels;
    float ResourceMinLODClamp;
};
struct D3D12_TEXCUBE_ARRAY_SRV {
    std::uint32_t MostDetailedMip;
    std::uint32_t MipLevels;
    // Counted in 2D faces, while NumCubes counts whole cubes of six faces. First2DArrayFace 12
    // with NumCubes 2 covers array slices 12 to 23.
    std::uint32_t First2DArrayFace;
    std::uint32_t NumCubes;
    float ResourceMinLODClamp;
};
struct D3D12_RAYTRACING_ACCELERATION_STRUCTURE_SRV {
    // A GPU virtual address and not a pointer the processor can follow.
    std::uint64_t Location;
};

struct D3D12_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D12_SRV_DIMENSION ViewDimension;
    // Three bits for each output component, red lowest, with bit 12 set to tell a mapping from
    // zeroed memory. The default 0x1688 splits into 0, 1, 2 and 3 for red, green, blue and alpha,
    // plus bit 12.
    std::uint32_t Shader4ComponentMapping;
    union {
        D3D12_BUFFER_SRV Buffer;
        D3D12_TEX1D_SRV Texture1D;
        D3D12_TEX1D_ARRAY_SRV Texture1DArray;
        D3D12_TEX2D_SRV Texture2D;
        D3D12_TEX2D_ARRAY_SRV Texture2DArray;
        D3D12_TEX2DMS_SRV Texture2DMS;
        D3D12_TEX2DMS_ARRAY_SRV Texture2DMSArray;
        D3D12_TEX3D_SRV Texture3D;
        D3D12_TEXCUBE_SRV TextureCube;
        D3D12_TEXCUBE_ARRAY_SRV TextureCubeArray;
        D3D12_RAYTRACING_ACCELERATION_STRUCTURE_SRV RaytracingAccelerationStructure;
    };
};

// The component mapping that passes red, green, blue and alpha through.
inline constexpr std::uint32_t D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING = 0x1688;

// The numbers match the shader-resource enumeration, but 6 and 7 are absent because there is no
// multisampled entry here, so TEXTURE3D follows at 8.
enum D3D12_UAV_DIMENSION : std::int32_t {
    D3D12_UAV_DIMENSION_UNKNOWN = 0,
    D3D12_UAV_DIMENSION_BUFFER = 1,
    D3D12_UAV_DIMENSION_TEXTURE1D = 2,
    D3D12_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D12_UAV_DIMENSION_TEXTURE2D = 4,
    D3D12_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D12_UAV_DIMENSION_TEXTURE3D = 8,
};

enum D3D12_BUFFER_UAV_FLAGS : std::int32_t {
    D3D12_BUFFER_UAV_FLAG_NONE = 0,
    D3D12_BUFFER_UAV_FLAG_RAW = 0x1,
};

struct D3D12_BUFFER_UAV {
    std::uint64_t FirstElement;
    std::uint32_t NumElements;
    std::uint32_t StructureByteStride;
    // In bytes, unlike FirstElement above it, and measured from the start of the counter's
    // resource.
    std::uint64_t CounterOffsetInBytes;
    D3D12_BUFFER_UAV_FLAGS Flags;
};
struct D3D12_TEX1D_UAV {
    std::uint32_t MipSlice;
};
struct D3D12_TEX1D_ARRAY_UAV {
    std::uint32_t MipSlice;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
};
struct D3D12_TEX2D_UAV {
    std::uint32_t MipSlice;
    std::uint32_t PlaneSlice;
};
struct D3D12_TEX2D_ARRAY_UAV {
    std::uint32_t MipSlice;
    std::uint32_t FirstArraySlice;
    std::uint32_t ArraySize;
    std::uint32_t PlaneSlice;
};
struct D3D12_TEX3D_UAV {
    std::uint32_t MipSlice;
    std::uint32_t FirstWSlice;
    std::uint32_t WSize;
};

struct D3D12_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D12_UAV_DIMENSION ViewDimension;
    union {
        D3D12_BUFFER_UAV Buffer;
        D3D12_TEX1D_UAV Texture1D;
        D3D12_TEX1D_ARRAY_UAV Texture1DArray;
        D3D12_TEX2D_UAV Texture2D;
        D3D12_TEX2D_ARRAY_UAV Texture2DArray;
        D3D12_TEX3D_UAV Texture3D;
    };
};

// BufferLocation is a GPU virtual address. Direct3D wants SizeInBytes in multiples of 256, so it
// can be larger than the constants the shader declares.
struct D3D12_CONSTANT_BUFFER_VIEW_DESC {
    std::uint64_t BufferLocation;
    std::uint32_t SizeInBytes;
};

// ---- Draw arguments ---------------------------------------------------------------

struct D3D12_DRAW_ARGUMENTS {
    // The total for a draw is this times InstanceCount and needs 64 bits: 100,000 vertices by
    // 50,000 instances is 5,000,000,000, which does not fit in 32.
    std::uint32_t VertexCountPerInstance;
    std::uint32_t InstanceCount;
    std::uint32_t StartVertexLocation;
    std::uint32_t StartInstanceLocation;
};

struct D3D12_DRAW_INDEXED_ARGUMENTS {
    std::uint32_t IndexCountPerInstance;
    std::uint32_t InstanceCount;
    std::uint32_t StartIndexLocation;
    // Signed, because it is added to each index after the index is read: index 5 with a base of -2
    // fetches vertex 3. Treating it as unsigned would break negative bases once the sum is widened
    // to 64 bits.
    std::int32_t BaseVertexLocation;
    std::uint32_t StartInstanceLocation;
};

// ---- Published x64 sizes and offsets ------------------------------------------------

static_assert(sizeof(BOOL) == 4);
// A failed check from here on stops the build. Changing a field's type or place above therefore
// has to keep these numbers, or data laid out by Direct3D would be read at the wrong offsets.
static_assert(sizeof(DXGI_SAMPLE_DESC) == 8);
static_assert(sizeof(D3D12_SHADER_BYTECODE) == 16);
static_assert(offsetof(D3D12_SHADER_BYTECODE, BytecodeLength) == 8);
static_assert(sizeof(D3D12_SO_DECLARATION_ENTRY) == 24);
static_assert(offsetof(D3D12_SO_DECLARATION_ENTRY, SemanticName) == 8);
static_assert(offsetof(D3D12_SO_DECLARATION_ENTRY, SemanticIndex) == 16);
static_assert(offsetof(D3D12_SO_DECLARATION_ENTRY, StartComponent) == 20);
// The three one-byte fields pack at 20, 21 and 22; one padding byte then rounds the size up to 24,
// a multiple of the pointer's alignment.
static_assert(offsetof(D3D12_SO_DECLARATION_ENTRY, OutputSlot) == 22);
static_assert(sizeof(D3D12_STREAM_OUTPUT_DESC) == 32);
static_assert(offsetof(D3D12_STREAM_OUTPUT_DESC, NumEntries) == 8);
static_assert(offsetof(D3D12_STREAM_OUTPUT_DESC, pBufferStrides) == 16);
static_assert(offsetof(D3D12_STREAM_OUTPUT_DESC, NumStrides) == 24);
static_assert(offsetof(D3D12_STREAM_OUTPUT_DESC, RasterizedStream) == 28);
static_assert(sizeof(D3D12_RENDER_TARGET_BLEND_DESC) == 40);
static_assert(offsetof(D3D12_RENDER_TARGET_BLEND_DESC, LogicOp) == 32);
static_assert(offsetof(D3D12_RENDER_TARGET_BLEND_DESC, RenderTargetWriteMask) == 36);
// Two four-byte switches and eight entries of 40 bytes: 8 + 8 * 40 = 328.
static_assert(sizeof(D3D12_BLEND_DESC) == 328);
static_assert(offsetof(D3D12_BLEND_DESC, RenderTarget) == 8);
static_assert(sizeof(D3D12_RASTERIZER_DESC) == 44);
static_assert(offsetof(D3D12_RASTERIZER_DESC, DepthBias) == 12);
static_assert(offsetof(D3D12_RASTERIZER_DESC, ForcedSampleCount) == 36);
static_assert(offsetof(D3D12_RASTERIZER_DESC, ConservativeRaster) == 40);
static_assert(sizeof(D3D12_DEPTH_STENCILOP_DESC) == 16);
static_assert(sizeof(D3D12_DEPTH_STENCIL_DESC) == 52);
static_assert(offsetof(D3D12_DEPTH_STENCIL_DESC, FrontFace) == 20);
static_assert(offsetof(D3D12_DEPTH_STENCIL_DESC, StencilReadMask) == 16);
static_assert(offsetof(D3D12_DEPTH_STENCIL_DESC, StencilWriteMask) == 17);
static_assert(offsetof(D3D12_DEPTH_STENCIL_DESC, BackFace) == 36);
static_assert(sizeof(D3D12_INPUT_ELEMENT_DESC) == 32);
static_assert(offsetof(D3D12_INPUT_ELEMENT_DESC, SemanticIndex) == 8);
static_assert(offsetof(D3D12_INPUT_ELEMENT_DESC, Format) == 12);
static_assert(offsetof(D3D12_INPUT_ELEMENT_DESC, InstanceDataStepRate) == 28);
static_assert(sizeof(D3D12_INPUT_LAYOUT_DESC) == 16);
static_assert(offsetof(D3D12_INPUT_LAYOUT_DESC, NumElements) == 8);
static_assert(sizeof(D3D12_CACHED_PIPELINE_STATE) == 16);
static_assert(offsetof(D3D12_CACHED_PIPELINE_STATE, CachedBlobSizeInBytes) == 8);

// The last field ends at 652 and the pointers force eight-byte alignment, so four bytes of padding
// bring the size to 656.
static_assert(sizeof(D3D12_GRAPHICS_PIPELINE_STATE_DESC) == 656);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, VS) == 8);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, PS) == 24);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, DS) == 40);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, HS) == 56);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, GS) == 72);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, StreamOutput) == 88);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, BlendState) == 120);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, SampleMask) == 448);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, RasterizerState) == 452);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, DepthStencilState) == 496);
// DepthStencilState starts at 496 and is 52 bytes long, ending at 548. InputLayout begins with a
// pointer, so it moves up to 552. NodeMask leaves a like gap from 628 to 632 before CachedPSO.
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, InputLayout) == 552);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, IBStripCutValue) == 568);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, PrimitiveTopologyType) == 572);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, NumRenderTargets) == 576);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, RTVFormats) == 580);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, DSVFormat) == 612);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, SampleDesc) == 616);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, NodeMask) == 624);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, CachedPSO) == 632);
static_assert(offsetof(D3D12_GRAPHICS_PIPELINE_STATE_DESC, Flags) == 648);

static_assert(sizeof(D3D12_COMPUTE_PIPELINE_STATE_DESC) == 56);
static_assert(offsetof(D3D12_COMPUTE_PIPELINE_STATE_DESC, CS) == 8);
static_assert(offsetof(D3D12_COMPUTE_PIPELINE_STATE_DESC, NodeMask) == 24);
static_assert(offsetof(D3D12_COMPUTE_PIPELINE_STATE_DESC, CachedPSO) == 32);
static_assert(offsetof(D3D12_COMPUTE_PIPELINE_STATE_DESC, Flags) == 48);

static_assert(sizeof(D3D12_VIEWPORT) == 24);
static_assert(offsetof(D3D12_VIEWPORT, Width) == 8);
static_assert(offsetof(D3D12_VIEWPORT, MaxDepth) == 20);
static_assert(sizeof(D3D12_RECT) == 16);
static_assert(offsetof(D3D12_RECT, bottom) == 12);
static_assert(sizeof(D3D12_SAMPLE_POSITION) == 2);
static_assert(offsetof(D3D12_SAMPLE_POSITION, Y) == 1);
static_assert(sizeof(D3D12_VIEW_INSTANCE_LOCATION) == 8);
static_assert(sizeof(D3D12_VIEW_INSTANCING_DESC) == 24);
static_assert(offsetof(D3D12_VIEW_INSTANCING_DESC, pViewInstanceLocations) == 8);
static_assert(offsetof(D3D12_VIEW_INSTANCING_DESC, Flags) == 16);

static_assert(sizeof(D3D12_DESCRIPTOR_RANGE) == 20);
static_assert(offsetof(D3D12_DESCRIPTOR_RANGE, OffsetInDescriptorsFromTableStart) == 16);
static_assert(offsetof(D3D12_ROOT_DESCRIPTOR_TABLE, pDescriptorRanges) == 8);
static_assert(sizeof(D3D12_ROOT_CONSTANTS) == 12);
static_assert(sizeof(D3D12_ROOT_DESCRIPTOR) == 8);
static_assert(sizeof(D3D12_ROOT_DESCRIPTOR_TABLE) == 16);
// The four-byte type is padded to 8 because the table member holds a pointer; the 16-byte union
// ends at 24, and visibility ends at 28, which rounds up to 32.
static_assert(sizeof(D3D12_ROOT_PARAMETER) == 32);
static_assert(offsetof(D3D12_ROOT_PARAMETER, DescriptorTable) == 8);
static_assert(offsetof(D3D12_ROOT_PARAMETER, Constants) == 8);
static_assert(offsetof(D3D12_ROOT_PARAMETER, Descriptor) == 8);
static_assert(offsetof(D3D12_ROOT_PARAMETER, ShaderVisibility) == 24);
static_assert(sizeof(D3D12_STATIC_SAMPLER_DESC) == 52);
static_assert(offsetof(D3D12_STATIC_SAMPLER_DESC, MipLODBias) == 16);
static_assert(offsetof(D3D12_STATIC_SAMPLER_DESC, MinLOD) == 32);
static_assert(offsetof(D3D12_STATIC_SAMPLER_DESC, ShaderVisibility) == 48);
static_assert(sizeof(D3D12_ROOT_SIGNATURE_DESC) == 40);
static_assert(offsetof(D3D12_ROOT_SIGNATURE_DESC, pParameters) == 8);
static_assert(offsetof(D3D12_ROOT_SIGNATURE_DESC, NumStaticSamplers) == 16);
static_assert(offsetof(D3D12_ROOT_SIGNATURE_DESC, pStaticSamplers) == 24);
static_assert(offsetof(D3D12_ROOT_SIGNATURE_DESC, Flags) == 32);

static_assert(sizeof(D3D12_RESOURCE_DESC) == 56);
static_assert(offsetof(D3D12_RESOURCE_DESC, Alignment) == 8);
static_assert(offsetof(D3D12_RESOURCE_DESC, Width) == 16);
static_assert(offsetof(D3D12_RESOURCE_DESC, Height) == 24);
static_assert(offsetof(D3D12_RESOURCE_DESC, DepthOrArraySize) == 28);
static_assert(offsetof(D3D12_RESOURCE_DESC, MipLevels) == 30);
static_assert(offsetof(D3D12_RESOURCE_DESC, Format) == 32);
static_assert(offsetof(D3D12_RESOURCE_DESC, SampleDesc) == 36);
static_assert(offsetof(D3D12_RESOURCE_DESC, Layout) == 44);
static_assert(offsetof(D3D12_RESOURCE_DESC, Flags) == 48);
static_assert(sizeof(D3D12_SUBRESOURCE_FOOTPRINT) == 20);
static_assert(offsetof(D3D12_SUBRESOURCE_FOOTPRINT, RowPitch) == 16);
static_assert(sizeof(D3D12_PLACED_SUBRESOURCE_FOOTPRINT) == 32);
static_assert(offsetof(D3D12_PLACED_SUBRESOURCE_FOOTPRINT, Footprint) == 8);

static_assert(sizeof(D3D12_RENDER_TARGET_VIEW_DESC) == 24);
static_assert(offsetof(D3D12_RENDER_TARGET_VIEW_DESC, ViewDimension) == 4);
static_assert(offsetof(D3D12_RENDER_TARGET_VIEW_DESC, Buffer) == 8);
// Offsets of nested members count from the start of the whole view: the union at 8 plus 8 bytes of
// FirstElement gives 16.
static_assert(offsetof(D3D12_RENDER_TARGET_VIEW_DESC, Buffer.NumElements) == 16);
static_assert(offsetof(D3D12_RENDER_TARGET_VIEW_DESC, Texture2D) == 8);
static_assert(offsetof(D3D12_RENDER_TARGET_VIEW_DESC, Texture2DArray.PlaneSlice) == 20);
static_assert(sizeof(D3D12_DEPTH_STENCIL_VIEW_DESC) == 24);
static_assert(offsetof(D3D12_DEPTH_STENCIL_VIEW_DESC, Flags) == 8);
// No depth view member has a 64-bit field, so the union needs just four-byte alignment and follows
// Flags directly at 12, where the other view unions start at a multiple of 8.
static_assert(offsetof(D3D12_DEPTH_STENCIL_VIEW_DESC, Texture2D) == 12);
static_assert(offsetof(D3D12_DEPTH_STENCIL_VIEW_DESC, Texture2DArray.ArraySize) == 20);
static_assert(sizeof(D3D12_SHADER_RESOURCE_VIEW_DESC) == 40);
// The component mapping ends at 12, but the 64-bit fields inside the union push it to 16. The
// largest members take 24 bytes, which gives the total of 40.
static_assert(offsetof(D3D12_SHADER_RESOURCE_VIEW_DESC, Buffer) == 16);
static_assert(offsetof(D3D12_SHADER_RESOURCE_VIEW_DESC, Shader4ComponentMapping) == 8);
static_assert(offsetof(D3D12_SHADER_RESOURCE_VIEW_DESC, Buffer.Flags) == 32);
static_assert(offsetof(D3D12_SHADER_RESOURCE_VIEW_DESC, Texture2DArray.ResourceMinLODClamp) == 36);
static_assert(sizeof(D3D12_UNORDERED_ACCESS_VIEW_DESC) == 40);
static_assert(offsetof(D3D12_UNORDERED_ACCESS_VIEW_DESC, Buffer) == 8);
// The union starts at 8, and FirstElement, NumElements and the stride take 16 bytes, so the
// counter offset lands at 24 with no padding before it.
static_assert(offsetof(D3D12_UNORDERED_ACCESS_VIEW_DESC, Buffer.CounterOffsetInBytes) == 24);
static_assert(offsetof(D3D12_UNORDERED_ACCESS_VIEW_DESC, Buffer.Flags) == 32);
static_assert(sizeof(D3D12_CONSTANT_BUFFER_VIEW_DESC) == 16);
static_assert(offsetof(D3D12_CONSTANT_BUFFER_VIEW_DESC, SizeInBytes) == 8);
static_assert(sizeof(D3D12_DRAW_ARGUMENTS) == 16);
static_assert(offsetof(D3D12_DRAW_ARGUMENTS, StartVertexLocation) == 8);
static_assert(sizeof(D3D12_DRAW_INDEXED_ARGUMENTS) == 20);
static_assert(offsetof(D3D12_DRAW_INDEXED_ARGUMENTS, StartIndexLocation) == 8);
// Indexed draws put the base vertex at 12, where D3D12_DRAW_ARGUMENTS has its start instance. The
// two records are not prefixes of one another, so the kind of draw must be known before its
// arguments are read.
static_assert(offsetof(D3D12_DRAW_INDEXED_ARGUMENTS, BaseVertexLocation) == 12);
