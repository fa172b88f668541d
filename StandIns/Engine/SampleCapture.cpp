// The built-in sample: one small, complete frame. Two clears, an indexed draw
// on a stream-created pipeline state, a non-indexed draw on a second one, a
// dispatch and a present; render targets and textures in four formats with
// pictures in them (a mip chain, an array), constant buffers, geometry, a
// metric list, and engine code and profiles of its shaders.

#include "EngineShaders.h"
#include "EngineState.h"
#include "SampleContents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brevane::standin {
namespace {

// Targets, frame size, viewports and scissor rectangles all take their size from these two
// constants.
constexpr std::uint32_t kTargetWidth = 64;
constexpr std::uint32_t kTargetHeight = 32;

// Byte i is seed + 7 * i modulo 256: seed 5 gives 5, 12, 19 and so on. As 7 is odd, a run of 256
// bytes holds each value once before the pattern repeats.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return bytes;
}

std::shared_ptr<ShaderObject> MakeShader(std::uint64_t id, ShaderStage stage, const std::string& source) {
    auto shader = std::make_shared<ShaderObject>();
    shader->id = id;
    shader->stage = stage;
    // The bytecode is the source text byte for byte, not compiled code, so it cannot be handed to
    // a real device.
    shader->bytecode = std::vector<std::uint8_t>(source.begin(), source.end());
    shader->sourceGroups.push_back({1, {{source, "main.hlsl", false}}});
    shader->title = "shader " + std::to_string(id);
    return shader;
}

template <class Object>
std::shared_ptr<Object> MakeResource(std::uint64_t id, D3D12_RESOURCE_DIMENSION dimension, DXGI_FORMAT format,
                                     std::uint64_t width, std::uint32_t height, std::vector<std::uint8_t> bytes) {
    auto resource = std::make_shared<Object>();
    resource->id = id;
    resource->desc.Dimension = dimension;
    resource->desc.Width = width;
    resource->desc.Height = height;
    // One slice, one mip level and one sample. The callers here make buffers with it, where the
    // width is the size in bytes and the height is 1.
    resource->desc.DepthOrArraySize = 1;
    resource->desc.MipLevels = 1;
    resource->desc.Format = format;
    resource->desc.SampleDesc = {1, 0};
    resource->bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    return resource;
}

// A shader-resource view of the texture in its own format; the caller sets the window.
DXTexture WholeTextureView(const std::shared_ptr<ostrum::D3D12Resource>& texture, D3D12_SRV_DIMENSION dimension) {
    DXTexture view;
    view.resource = texture;
    view.view.shaderResource.Format = texture->GetDesc()->Format;
    view.view.shaderResource.ViewDimension = dimension;
    // A zeroed mapping would not be the identity; this constant keeps the four channels in their
    // places.
    view.view.shaderResource.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    return view;
}

// A texture whose contents show the picture.
template <class Object>
std::shared_ptr<Object> PictureTexture(CaptureBuilder& builder, std::uint64_t id, const D3D12_RESOURCE_DESC& desc,
                                       Picture picture, const std::string& name) {
    auto texture = builder.Resource<Object>(id, desc, name);
    // Resource and picture take the same description, so the bytes have the size and layout that
    // the description implies.
    texture->bytes = std::make_shared<std::vector<std::uint8_t>>(PictureContents(desc, picture));
    return texture;
}

// An 18-byte TGA header and 4 x 2 pixels of 24 bits, rows bottom-up.
std::vector<std::uint8_t> PreviewImage() {
    std::vector<std::uint8_t> image = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0};
    // 4 * 2 pixels of 3 bytes are 24 bytes, 42 with the header. Change these factors together with
    // the size in the header.
    const std::vector<std::uint8_t> rows = Bytes(4 * 2 * 3, 40);
    image.insert(image.end(), rows.begin(), rows.end());
    return image;
}

// Both draws use this signature: parameter 0 is a root constant buffer at register b0 for all
// stages, parameter 1 a table that only the pixel stage sees, and a static sampler completes it.
std::shared_ptr<RootSignatureObject> GraphicsRootSignature() {
    auto root = std::make_shared<RootSignatureObject>();
    root->id = 201;
    auto& description = root->description;
    description.blob = Bytes(16, 3);
    description.flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    D3D12_ROOT_PARAMETER constants{};
    constants.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
    constants.Descriptor = {0, 0};
    constants.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    D3D12_ROOT_PARAMETER table{};
    table.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    table.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    description.parameters = {constants, table};
    // Runs parallel to the parameters: an empty list for the constant buffer, which has no table,
    // then the table's single range of one shader-resource view at register t0.
    description.tableRanges = {{}, {{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0}}};
    D3D12_STATIC_SAMPLER_DESC sampler{};
    sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    // Far above the length of any mip chain, so it limits nothing; a maximum of 0 would pin
    // sampling to the top level.
    sampler.MaxLOD = 1000.0f;
    sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    description.staticSamplers = {sampler};
    root->Finish();
    return root;
}

// A single unordered-access view at register u0. The visibility keeps its zero value, which means
// all stages and is the one compute uses.
std::shared_ptr<RootSignatureObject> ComputeRootSignature() {
    auto root = std::make_shared<RootSignatureObject>();
    root->id = 202;
    D3D12_ROOT_PARAMETER output{};
    output.ParameterType = D3D12_ROOT_PARAMETER_TYPE_UAV;
    output.Descriptor = {0, 0};
    root->description.parameters = {output};
    root->Finish();
    return root;
}

// Sets the state both graphics pipelines share. It overwrites the blend factors of every target,
// so a pipeline that wants its own has to set them after this call.
void SetOpaqueBlend(D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc) {
    for (auto& target : desc.BlendState.RenderTarget) {
        // One times source plus zero times destination simply replaces the target. All slots are
        // filled, as zero is no valid blend factor or operation and a zero write mask would write
        // nothing.
        target.SrcBlend = target.SrcBlendAlpha = D3D12_BLEND_ONE;
        target.DestBlend = target.DestBlendAlpha = D3D12_BLEND_ZERO;
        target.BlendOp = target.BlendOpAlpha = D3D12_BLEND_OP_ADD;
        target.LogicOp = D3D12_LOGIC_OP_NOOP;
        target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    }
    // Every sample bit is on; a zeroed mask would discard all output.
    desc.SampleMask = 0xFFFFFFFFu;
    // Solid fill, back faces culled, clockwise triangles in front, no depth bias, and depth
    // clipping on.
    desc.RasterizerState = {D3D12_FILL_MODE_SOLID, D3D12_CULL_MODE_BACK, 0, 0, 0.0f, 0.0f, 1, 0, 0, 0,
                            D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    // With one target, the callers need to set only the first entry of RTVFormats.
    desc.NumRenderTargets = 1;
    desc.SampleDesc = {1, 0};
}

}  // namespace

// Builds objects before the ergs that refer to them, and whatever needs API indices after those
// ergs. Ids are grouped by hundreds: shaders from 101, root signatures from 201, pipelines from
// 301, resources from 401, descriptor heaps from 501 and command lists from 601. Views, contents,
// clears and the present name their objects by these numbers, so renumbering one means changing
// every place that uses it.
std::shared_ptr<const Capture> BuildSampleCapture() {
    CaptureBuilder builder;
    // A reference into the builder, not a copy, so every change through it has to come before
    // Build.
    Capture& capture = builder.capture();
    builder.Api("DirectX 12");
    SetHeaderText(capture.header.applicationName, "Sample");
    SetHeaderText(capture.header.machineName, "stand-in machine");
    SetHeaderText(capture.header.driverText, "stand-in driver 1.0");
    capture.header.frameWidth = kTargetWidth;
    capture.header.frameHeight = kTargetHeight;
    capture.descriptionText = "brevane stand-in engine 1.0";
    capture.preview = PreviewImage();

    // Resources: back buffer, HDR target and depth as the frame ends, a
    // block-compressed texture with a mip chain, a texture array, a constant
    // buffer, vertex and index buffers and a compute output.
    const auto targetDesc = [](DXGI_FORMAT format) {
        return CaptureBuilder::Texture2DDesc(format, kTargetWidth, kTargetHeight);
    };
    const D3D12_RESOURCE_DESC backDesc = targetDesc(DXGI_FORMAT_R8G8B8A8_UNORM);
    const D3D12_RESOURCE_DESC hdrDesc = targetDesc(DXGI_FORMAT_R16G16B16A16_FLOAT);
    const D3D12_RESOURCE_DESC depthDesc = targetDesc(DXGI_FORMAT_D32_FLOAT);
    auto backBuffer = PictureTexture<SwapChainResourceObject>(builder, 401, backDesc, SceneImage, "Back buffer");
    backBuffer->resourceType = ostrum::kSwapChainResourceType;
    // The returned pointers of this texture and the next are dropped, because the views and
    // contents below refer to them by the ids 402 and 403.
    PictureTexture<CommittedResourceObject>(builder, 402, hdrDesc, HdrImage, "HDR target");
    PictureTexture<CommittedResourceObject>(builder, 403, depthDesc, SceneDepth, "Depth");
    // Seven levels are the full chain of a 64 x 64 texture: 64, 32, 16, 8, 4, 2, 1. The view made
    // for the scene draw repeats the 7.
    auto texture = PictureTexture<PlacedResourceObject>(
        builder, 404, CaptureBuilder::Texture2DDesc(DXGI_FORMAT_BC1_UNORM, 64, 64, 1, 7), Tiles, "Albedo");
    // Two layers with levels of 32, 16 and 8 make six subresources. The array view below repeats
    // the 2 and the 3.
    auto patterns = PictureTexture<PlacedResourceObject>(
        builder, 409, CaptureBuilder::Texture2DDesc(DXGI_FORMAT_R8G8B8A8_UNORM, 32, 32, 2, 3), Patterns, "Patterns");
    auto constants = builder.Add<ostrum::D3D12CommittedResource>(
        MakeResource<CommittedResourceObject>(405, D3D12_RESOURCE_DIMENSION_BUFFER, DXGI_FORMAT_UNKNOWN, 256, 1,
                                              Bytes(256, 5)),
        "Constants");
    // Four vertices of 16 bytes. The geometry of both draws names this buffer as 406 and repeats
    // the 16.
    auto vertices = builder.Add<ostrum::D3D12CommittedResource>(
        MakeResource<CommittedResourceObject>(406, D3D12_RESOURCE_DIMENSION_BUFFER, DXGI_FORMAT_UNKNOWN, 4 * 16, 1,
                                              Bytes(4 * 16, 6)),
        "Vertices");
    // Twelve bytes hold six 16-bit indices, the count the indexed draw passes and the format its
    // geometry states.
    std::vector<std::uint8_t> indexBytes = {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0};
    auto indices = builder.Add<ostrum::D3D12CommittedResource>(
        MakeResource<CommittedResourceObject>(407, D3D12_RESOURCE_DIMENSION_BUFFER, DXGI_FORMAT_UNKNOWN,
                                              indexBytes.size(), 1, indexBytes),
        "Indices");
    // 64 bytes are the 16 elements of 4 bytes that the dispatch's view spans.
    auto output = builder.Add<ostrum::D3D12CommittedResource>(
        MakeResource<CommittedResourceObject>(408, D3D12_RESOURCE_DIMENSION_BUFFER, DXGI_FORMAT_UNKNOWN, 64, 1,
                                              Bytes(64, 8)),
        "Compute output");

    // Views and their heaps.
    D3D12_RENDER_TARGET_VIEW_DESC backView{};
    backView.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    backView.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    D3D12_RENDER_TARGET_VIEW_DESC hdrView{};
    hdrView.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    hdrView.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    D3D12_DEPTH_STENCIL_VIEW_DESC depthView{};
    depthView.Format = DXGI_FORMAT_D32_FLOAT;
    depthView.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    // The first value is the view's CPU handle and has to equal its key in the heap below; the
    // second is the id of the resource it shows. The two target handles lie 0x20, or 32 bytes,
    // apart.
    auto backRtv = MakeView<RenderTargetViewObject>(0x1000, 401, backView);
    auto hdrRtv = MakeView<RenderTargetViewObject>(0x1020, 402, hdrView);
    auto dsv = MakeView<DepthStencilViewObject>(0x2000, 403, depthView);
    auto rtvHeap = std::make_shared<DescriptorHeapObject>();
    rtvHeap->id = 501;
    // The heap starts at the handle of its first descriptor, so the back buffer's view comes first
    // and the HDR view one step on.
    rtvHeap->cpuStart = 0x1000;
    rtvHeap->descriptors = {{0x1000, backRtv}, {0x1020, hdrRtv}};
    builder.Add<ostrum::D3D12DescriptorHeap>(rtvHeap, "RTV heap");
    auto dsvHeap = std::make_shared<DescriptorHeapObject>();
    dsvHeap->id = 502;
    dsvHeap->cpuStart = 0x2000;
    dsvHeap->descriptors = {{0x2000, dsv}};
    builder.Add<ostrum::D3D12DescriptorHeap>(dsvHeap, "DSV heap");

    // Pipelines: a stream-created one with depth bounds and view instancing,
    // a classic one with blending, and a compute one.
    auto graphicsRoot = GraphicsRootSignature();
    auto computeRoot = ComputeRootSignature();
    auto scene = std::make_shared<GraphicsPipelineObject>();
    scene->id = 301;
    scene->creationKind = 12;
    SetOpaqueBlend(scene->desc);
    // Depth is tested and written, and the nearer value wins. Stencil is off, with full masks.
    scene->desc.DepthStencilState = {1, D3D12_DEPTH_WRITE_MASK_ALL, D3D12_COMPARISON_FUNC_LESS, 0, 0xFF, 0xFF, {}, {}};
    // These formats match the back buffer and the depth texture that the scene's command list
    // binds.
    scene->desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    scene->desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
    // Depth bounds and view instancing have no field in the classic D3D12 description, so they sit
    // beside desc in the pipeline object.
    scene->depthBoundsEnable = 1;
    scene->viewInstanceLocations = {{0, 0}, {1, 1}};
    scene->viewInstancing.Flags = D3D12_VIEW_INSTANCING_FLAG_ENABLE_VIEW_INSTANCE_MASKING;
    scene->AddInputElement("POSITION", DXGI_FORMAT_R32G32B32_FLOAT, 0);
    scene->AddInputElement("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT, 12);
    // The ids 101 to 105 given to the shaders are also the keys of the sample's engine code and
    // profiles.
    scene->vertex = MakeShader(101, ShaderStage::Vertex, "float4 main(float3 p : POSITION) : SV_Position;");
    scene->pixel = MakeShader(102, ShaderStage::Pixel, "float4 main() : SV_Target { return 1; }");
    scene->Finish();
    builder.Add<ostrum::D3D12GraphicsPipelineState>(scene, "Scene");

    auto tonemap = std::make_shared<GraphicsPipelineObject>();
    tonemap->id = 302;
    tonemap->creationKind = 1;
    SetOpaqueBlend(tonemap->desc);
    // Comes after SetOpaqueBlend, which would undo these factors. The result is source * a +
    // target * (1 - a), so an alpha of 0.25 keeps three quarters of the target's colour.
    tonemap->desc.BlendState.RenderTarget[0].BlendEnable = 1;
    tonemap->desc.BlendState.RenderTarget[0].SrcBlend = D3D12_BLEND_SRC_ALPHA;
    tonemap->desc.BlendState.RenderTarget[0].DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    // The format of the HDR target this pass draws to. No depth format is set, as its command list
    // binds no depth view.
    tonemap->desc.RTVFormats[0] = DXGI_FORMAT_R16G16B16A16_FLOAT;
    // The vertex shader works from the vertex number alone, so the pipeline has no input elements
    // and the draw's geometry passes a null layout.
    tonemap->vertex = MakeShader(103, ShaderStage::Vertex, "float4 main(uint id : SV_VertexID) : SV_Position;");
    tonemap->pixel = MakeShader(104, ShaderStage::Pixel, "float4 main() : SV_Target { return 0.5; }");
    tonemap->Finish();
    builder.Add<ostrum::D3D12GraphicsPipelineState>(tonemap, "Tonemap");

    auto reduce = std::make_shared<ComputePipelineObject>();
    reduce->id = 303;
    reduce->compute = MakeShader(105, ShaderStage::Compute, "[numthreads(8,1,1)] void main() {}");
    reduce->Finish();
    builder.Add<ostrum::D3D12ComputePipelineState>(reduce, "Reduce");

    // One command-list state per erg.
    auto clears = std::make_shared<CommandListObject>();
    clears->id = 601;
    // Heap 501 starts with the back buffer's view and heap 502 with the depth view, so the two
    // clears hit 401 and 403. Both share one command-list state.
    const auto clearColour = builder.Clear("ClearRenderTargetView", clears, 501, 0);
    const auto clearDepth = builder.Clear("ClearDepthStencilView", clears, 502, 0);

    // A call between the ergs. Nothing below counts calls by hand: the indices are read from the
    // ergs, so such calls can be added or removed freely.
    builder.Call("SetPipelineState");
    auto sceneList = std::make_shared<CommandListObject>();
    sceneList->id = 602;
    sceneList->graphics = scene;
    sceneList->graphicsRoot = graphicsRoot;
    sceneList->renderTargets = {backRtv};
    sceneList->depthStencil = dsv;
    // One viewport over the whole target with the full depth range; the scissor rectangle covers
    // the same area.
    sceneList->viewports = {{0.0f, 0.0f, kTargetWidth, kTargetHeight, 0.0f, 1.0f}};
    sceneList->scissorRects = {{0, 0, kTargetWidth, kTargetHeight}};
    sceneList->blendFactor = {0.25f, 0.5f, 0.75f, 1.0f};
    sceneList->stencilRef = 3;
    // Eighths, like the quarters of the blend factor, are exact in a float, so they compare equal
    // without a tolerance.
    sceneList->depthBounds = {0.125f, 0.875f};
    // Bits 0 and 1 switch on both view instances. The mask counts only because the pipeline sets
    // the masking flag.
    sceneList->viewInstanceMask = 3;
    // Positions are in sixteenths of a pixel from its centre, so -4 means a quarter pixel to the
    // left or up.
    sceneList->samplePositions = {{-4, 4}, {4, -4}};
    // The first combiner passes the 2 x 2 base rate on; the second takes the coarser of that and
    // the next source.
    sceneList->shadingRate = {D3D12_SHADING_RATE_2X2,
                              {D3D12_SHADING_RATE_COMBINER_PASSTHROUGH, D3D12_SHADING_RATE_COMBINER_MAX}};
    // Six indices, one instance, and no offsets: two triangles of the list topology.
    auto sceneDraw = builder.DrawIndexedInstanced(sceneList, {6, 1, 0, 0, 0});
    DXTexture albedo = WholeTextureView(texture, D3D12_SRV_DIMENSION_TEXTURE2D);
    albedo.view.shaderResource.Texture2D.MipLevels = 7;
    DXTexture layers = WholeTextureView(patterns, D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
    layers.view.shaderResource.Texture2DArray.MipLevels = 3;
    layers.view.shaderResource.Texture2DArray.ArraySize = 2;
    sceneDraw->textures = {albedo, layers};
    sceneDraw->constantBuffers = {{constants, 0, 0}, {constants, 64, 128}};
    SharedByteRange vertexData;
    // Read once and used for both draws' geometry.
    vertices->GetData(&vertexData);
    SharedByteRange indexData;
    indices->GetData(&indexData);
    // The last value points into the scene pipeline's own description, so that object has to live
    // as long as this geometry is read.
    sceneDraw->geometry = {{{406, vertexData, 16}}, 407, indexData, DXGI_FORMAT_R16_UINT,
                           D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, &scene->desc.InputLayout};

    builder.Call("SetPipelineState");
    auto tonemapList = std::make_shared<CommandListObject>();
    tonemapList->id = 603;
    tonemapList->graphics = tonemap;
    tonemapList->graphicsRoot = graphicsRoot;
    tonemapList->renderTargets = {hdrRtv};
    // Can be shared because the HDR target has the same size as the back buffer.
    tonemapList->viewports = sceneList->viewports;
    tonemapList->scissorRects = sceneList->scissorRects;
    auto tonemapDraw = builder.DrawInstanced(tonemapList, {4, 1, 0, 0});
    tonemapDraw->constantBuffers = {{constants, 0, 0}};
    // No index buffer: id 0, no bytes and format 0. The four vertices form a strip of two
    // triangles.
    tonemapDraw->geometry = {{{406, vertexData, 16}}, 0, {}, 0, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, nullptr};

    auto computeList = std::make_shared<CommandListObject>();
    computeList->id = 604;
    computeList->compute = reduce;
    computeList->computeRoot = computeRoot;
    auto dispatch = builder.Erg(2, computeList, "Dispatch");
    DXTexture outputView;
    outputView.resource = output;
    // The scene draw's textures fill shaderResource and leave kind at its default; this view fills
    // unorderedAccess, so it has to set kind.
    outputView.kind = DXTexture::UnorderedAccess;
    outputView.view.unorderedAccess.Format = DXGI_FORMAT_R32_UINT;
    outputView.view.unorderedAccess.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    // 64 bytes of output divided by 4 bytes per R32_UINT element.
    outputView.view.unorderedAccess.Buffer.NumElements = 16;
    dispatch->textures = {outputView};

    auto presentList = std::make_shared<CommandListObject>();
    presentList->id = 605;
    const auto present = builder.Present(presentList, 401);

    // What the clears and draws leave in their targets.
    capture.contents[{401, clearColour->GetEndApiIndex()}] = PictureContents(backDesc, ClearedTarget);
    // A lookup takes the latest entry at or before its erg, so the back buffer shows the cleared
    // picture until this draw and the scene from here to the end. The HDR target has no entries
    // and shows its own bytes at every erg.
    capture.contents[{401, sceneDraw->GetEndApiIndex()}] = PictureContents(backDesc, SceneImage);
    capture.contents[{403, clearDepth->GetEndApiIndex()}] = PictureContents(depthDesc, FarDepth);
    capture.contents[{403, sceneDraw->GetEndApiIndex()}] = PictureContents(depthDesc, SceneDepth);

    // The other range types over the same calls.
    const std::uint32_t last = static_cast<std::uint32_t>(present->GetEndApiIndex());
    builder.Range(12, 0, last, presentList);
    builder.Range(3, 0, sceneDraw->GetEndApiIndex(), sceneList);
    // Both ends of a range are inclusive, so the next one starts one past the scene draw. It
    // thereby takes in the SetPipelineState call before the tonemap draw.
    builder.Range(3, sceneDraw->GetEndApiIndex() + 1, tonemapDraw->GetEndApiIndex(), tonemapList);
    // Gives each erg a range of type 5 with the same ends and no command list. That type must stay
    // different from kErgRangeType: growing the list being walked would invalidate the loop.
    for (const auto& erg : capture.ranges[kErgRangeType]) {
        builder.Range(5, erg->GetBeginApiIndex(), erg->GetEndApiIndex(), nullptr);
    }
    builder.Range(6, 0, sceneDraw->GetEndApiIndex(), sceneList);
    builder.Range(6, sceneDraw->GetEndApiIndex() + 1, tonemapDraw->GetEndApiIndex(), tonemapList);
    // Type 6 goes on to the dispatch, while type 3 stops at the tonemap draw; neither covers the
    // present.
    builder.Range(6, tonemapDraw->GetEndApiIndex() + 1, dispatch->GetEndApiIndex(), computeList);

    MetricDescription duration;
    // Subscribe accepts only ids listed here, and the id is also a factor in the measured value:
    // metric 3 over 8 calls gives 8 * 3 / 4 = 6.
    duration.id = 1;
    duration.value_type = 3;
    duration.name = "varnel.duration";
    MetricDescription primitives;
    primitives.id = 2;
    primitives.name = "Primitives";
    MetricDescription pixels;
    pixels.id = 3;
    pixels.name = "Pixels";
    capture.metrics = {1, {duration, primitives, pixels}};
    // Each metric has a pass of its own. Subscribing to 1 and 3 uses the capture's passes 0 and 2,
    // which the caller then plays as passes 0 and 1.
    capture.metricPasses = {{duration.id, 0}, {primitives.id, 1}, {pixels.id, 2}};
    // Needs the finished ergs, since the profiles are stored under their end indices.
    AddSampleShaderAnswers(capture, sceneDraw->GetEndApiIndex(), tonemapDraw->GetEndApiIndex(),
                           dispatch->GetEndApiIndex());
    capture.device.info_text = "stand-in GPU";
    capture.device.info_values = {1, 12};
    capture.device.info_word_b = 2;
    capture.device.info_word_c = 3;
    // Sets bits 4, 6, 7 and 8, together 0x1D0.
    capture.device.feature_flags = (1u << 4) | (1u << 6) | (1u << 7) | (1u << 8);
    return builder.Build();
}

}  // namespace brevane::standin
