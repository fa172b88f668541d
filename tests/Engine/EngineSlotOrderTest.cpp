// The host calls the frame file's interfaces, and the module calls the
// engine's, by vtable position: operations whose slots are known sit in them,
// and the object model keeps its operations in slot order.

#include <IFeatures.h>
#include <IFrameFile.h>

#include "brevane/DXFrameFile.h"
#include "brevane/ObjectModel.h"

#include <gtest/gtest.h>

#include "tests/Support/VtableEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using testsupport::VtableEntry;

// Expands to one VtableEntry call per argument. The braces keep the results in argument order, so
// they can be compared position by position; the two IFeatures functions below, for example, give
// {2, 3}. The members may come from different classes and have different signatures.
template <class... Members>
std::vector<std::size_t> VtableEntries(Members... members) {
    return {VtableEntry(members)...};
}

// These positions are a binary contract: a caller built against the interface jumps to a slot
// number, not to a name. Adding, removing or moving a virtual function in the header shifts the
// entries after it and sends such a caller to the wrong function without any compile error.
TEST(EngineSlotOrder, FrameFileHostInterfaces) {
    // Numbering starts at 0, so no virtual destructor may precede GetApiInfo. Unsupported5 and
    // Unsupported6 hold entries 5 and 6; dropping them would move GetPath from 7 to 5.
    EXPECT_EQ(VtableEntries(&IFrameFile::GetApiInfo, &IFrameFile::GetDefaultFrameRecord, &IFrameFile::GetApiCalls,
                            &IFrameFile::GetFrameInfo, &IFrameFile::GetPreviewImage, &IFrameFile::Unsupported5,
                            &IFrameFile::Unsupported6, &IFrameFile::GetPath),
              (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Behind the leading destructor's two entries.
    EXPECT_EQ(VtableEntries(&IFeatures::IsCompatible, &IFeatures::GetVersion), (std::vector<std::size_t>{2, 3}));
}

// The lists here skip numbers on purpose. A skipped entry is still taken up in the interface, and
// removing whatever occupies it would shift the operations behind it and fail the test.
TEST(EngineSlotOrder, FrameFileRangeAndCallOfTheEngine) {
    // Entry 1 lies between Open and GetPreviewBytes and is not named here, so the list goes from 0
    // straight to 2.
    EXPECT_EQ(VtableEntries(&IDXFrameFile::Open, &IDXFrameFile::GetPreviewBytes, &IDXFrameFile::GetHeader,
                            &IDXFrameFile::GetRanges, &IDXFrameFile::BuildStateInstance,
                            &IDXFrameFile::BuildStateModifications, &IDXFrameFile::GetCalls,
                            &IDXFrameFile::GetObjectName, &IDXFrameFile::GetDescriptionText),
              (std::vector<std::size_t>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The first named operation sits at entry 1, so entry 0 has to stay occupied ahead of it.
    EXPECT_EQ(VtableEntries(&IDXApiRange::GetObjectKey, &IDXApiRange::GetBeginApiIndex, &IDXApiRange::GetEndApiIndex,
                            &IDXApiRange::GetObject, &IDXApiRange::GetKind, &IDXApiRange::GetApiName,
                            &IDXApiRange::GetCallArguments),
              (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
    // Entry 3 is skipped: GetArguments must stay at 4, not directly behind GetName at 2.
    EXPECT_EQ(VtableEntries(&IDXApiCall::GetCallId, &IDXApiCall::GetName, &IDXApiCall::GetArguments),
              (std::vector<std::size_t>{1, 2, 4}));
    // Entry 5, between GetDetails and GetPairs, is the one left out.
    EXPECT_EQ(VtableEntries(&ostrum::D3DShader::GetId, &ostrum::D3DShader::GetStage,
                            &ostrum::D3DShader::GetSourceGroups, &ostrum::D3DShader::GetTitle,
                            &ostrum::D3DShader::GetDetails, &ostrum::D3DShader::GetPairs, &ostrum::D3DShader::GetValue),
              (std::vector<std::size_t>{0, 1, 2, 3, 4, 6, 7}));
}

// Searches for a neighbouring pair that does not rise and returns true when there is none. {1, 3}
// passes, because gaps are allowed; {2, 2} and {3, 1} fail. A list with fewer than two entries
// passes.
bool Ascending(const std::vector<std::size_t>& entries) {
    return std::adjacent_find(entries.begin(), entries.end(), [](std::size_t a, std::size_t b) { return a >= b; }) ==
           entries.end();
}

// Checks relative order only, unlike the exact numbers above. A new operation between two listed
// ones still passes, while swapping two listed ones fails. Each list therefore has to be written
// in the intended slot order, and a new operation is checked only once it is added here.
TEST(EngineSlotOrder, ObjectModelKeepsSlotOrder) {
    using namespace ostrum;
    // The name is printed when a case fails, since the bare entry numbers would not tell which
    // class is out of order.
    const struct {
        const char* name;
        std::vector<std::size_t> entries;
    } cases[] = {
        {"command list",
         VtableEntries(&D3D12GraphicsCommandList::GetGraphicsPipelineState,
                       &D3D12GraphicsCommandList::GetComputePipelineState, &D3D12GraphicsCommandList::GetStateObject,
                       &D3D12GraphicsCommandList::GetDepthBounds, &D3D12GraphicsCommandList::GetViewInstanceMask,
                       &D3D12GraphicsCommandList::GetSamplePositions, &D3D12GraphicsCommandList::GetRenderTargetViews,
                       &D3D12GraphicsCommandList::GetDepthStencilView, &D3D12GraphicsCommandList::GetViewports,
                       &D3D12GraphicsCommandList::GetScissorRects, &D3D12GraphicsCommandList::GetBlendFactor,
                       &D3D12GraphicsCommandList::GetStencilRef, &D3D12GraphicsCommandList::GetGraphicsRootSignature,
                       &D3D12GraphicsCommandList::GetComputeRootSignature,
                       &D3D12GraphicsCommandList::GetPresentedResource, &D3D12GraphicsCommandList::GetShadingRate)},
        {"graphics pipeline state",
         VtableEntries(&D3D12GraphicsPipelineState::GetId, &D3D12GraphicsPipelineState::GetCreationKind,
                       &D3D12GraphicsPipelineState::GetDesc, &D3D12GraphicsPipelineState::GetDepthBoundsEnable,
                       &D3D12GraphicsPipelineState::GetViewInstancingDesc, &D3D12GraphicsPipelineState::GetVertexShader,
                       &D3D12GraphicsPipelineState::GetPixelShader, &D3D12GraphicsPipelineState::GetDomainShader,
                       &D3D12GraphicsPipelineState::GetHullShader, &D3D12GraphicsPipelineState::GetGeometryShader)},
        {"compute pipeline state",
         VtableEntries(&D3D12ComputePipelineState::GetId, &D3D12ComputePipelineState::GetCreationKind,
                       &D3D12ComputePipelineState::GetDesc, &D3D12ComputePipelineState::GetComputeShader)},
        {"descriptor", VtableEntries(&D3DDescriptor::GetResourceId, &D3DDescriptor::GetViewDescData)},
        {"descriptor heap", VtableEntries(&D3D12DescriptorHeap::GetDescriptors, &D3D12DescriptorHeap::GetCPUStart)},
        {"resource", VtableEntries(&D3D12Resource::GetId, &D3D12Resource::GetDesc, &D3D12Resource::GetResourceType,
                                   &D3D12Resource::GetData, &D3D12Resource::GetDataSize)},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each class that is out of
    // order.
    for (const auto& c : cases) {
        EXPECT_TRUE(Ascending(c.entries)) << c.name;
    }
}

}  // namespace
