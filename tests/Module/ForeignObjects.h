/*
 * Gives tests frame files and a state manager whose calls can be counted, so that after handing
 * one to the module a test can read calls and see whether it was used. The counting for frame
 * files sits in CountingFrameFile; the final classes derived from it differ in type name and
 * nothing else. ForeignStateManager counts the same way, but its public ranges can be filled by a
 * test, which lets a playback work on ranges the host chose. Operations that return references
 * hand out members, so what they return is valid only while the object lives.
 */
#pragma once

// A frame file and a state manager of the host's own making, written from the
// host interfaces alone. Every operation counts its call and answers empty:
// the module must refuse such objects without calling them.

#include "CapturePlayback/DX12/playback/skorne/statemanager/ProgramRecords.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"

#include <IFrameFile.h>
#include <IStateManager.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ModuleTest {

// The path a foreign frame file reports.
inline constexpr const char kForeignPath[] = "host:own-frame";

// Shared base, left open to derivation so that the same behaviour can appear under several type
// names. The record and the call list stay default-constructed, since no operation here fills
// them.
class CountingFrameFile : public IFrameFile {
public:
    // Reports DirectX 12 instead of a default value, so the API it names does not mark it as
    // unusable.
    ApiInfo GetApiInfo() const override { ++calls; return ApiInfo{ApiInfo::DirectX, 12, 0, false}; }
    const DefaultFrameRecord* GetDefaultFrameRecord() const override { ++calls; return &m_record; }
    const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t) const override {
        ++calls;
        return m_calls;
    }
    // Returns Ok without writing through the pointer, so a caller that went on to read its
    // FrameInfo would find whatever it held before. GetPreviewImage does the same with its vector.
    error::result_t GetFrameInfo(FrameInfo*) const override { ++calls; return error::Ok; }
    error::result_t GetPreviewImage(std::vector<std::uint8_t>*) const override { ++calls; return error::Ok; }
    error::result_t Unsupported5(std::uint64_t, void*) override { ++calls; return error::Ok; }
    error::result_t Unsupported6(std::uint64_t, void*) override { ++calls; return error::Ok; }
    const char* GetPath() const override { ++calls; return kForeignPath; }

    // Mutable because const operations count too. It is a plain int, so calls from several threads
    // at once would be a data race.
    mutable int calls = 0;

private:
    DefaultFrameRecord m_record;
    std::vector<std::shared_ptr<IDXApiCall>> m_calls;
};

class ForeignFrameFile final : public CountingFrameFile {};

// Implements the interface directly, sharing no base with the module's own state manager. Unlike
// the frame files it can be of real use to a playback, through ranges.
class ForeignStateManager final : public np::IStateManager {
public:
    ApiInfo GetApiInfo() override { ++calls; return ApiInfo{}; }
    const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t) override {
        ++calls;
        return m_calls;
    }
    // Ignores the requested type and returns the live vector by reference, so filling or changing
    // ranges later also shows through a reference obtained earlier.
    const std::vector<ApiRange>& GetApiRanges(std::uint32_t) override { ++calls; return ranges; }
    const std::vector<RangeAnnotation>& GetEmptyRecordList() override { ++calls; return m_records; }
    // Does not search ranges: it echoes the type and puts ~0u, the largest unsigned value, in both
    // other fields. A request for type 2 gets {2, ~0u, ~0u} even when ranges holds a match.
    ApiRange FindApiRange(std::uint32_t, std::uint32_t type) override {
        ++calls;
        return ApiRange{type, ~0u, ~0u};
    }
    // Both overloads add to the same counter, and this const one is why calls has to be mutable
    // here.
    IFrameFile* GetFrameFile() const override { ++calls; return nullptr; }
    IFrameFile* GetFrameFile() override { ++calls; return nullptr; }
    np::IStateBlock* GetErgState(const ApiRange&) override { ++calls; return nullptr; }
    bool ResetStateTrees() override { ++calls; return false; }
    bool ResetResources(const std::vector<ApiRange>&) override { ++calls; return false; }
    bool ResetAllResources() override { ++calls; return false; }
    void SetCurrentStateTreeFromRanges(const std::vector<ApiRange>&) override { ++calls; }
    // Leaves both output containers as the caller passed them; it does not clear them.
    void CollectStateTrees(const std::vector<ApiRange>&, std::vector<std::shared_ptr<Tolk::IStateTree>>*,
                           std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>>*) override {
        ++calls;
    }
    std::shared_ptr<Tolk::StateTree> GetCurrentStateTree() override { ++calls; return {}; }
    std::shared_ptr<Tolk::StateTree> GetArgumentsTree(std::uint64_t) override {
        ++calls;
        return {};
    }
    Tolk::IVariantTreeNavigator* GetDefaultStateTree() override { ++calls; return nullptr; }
    const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>>& GetCurrentResourceTrees() override {
        ++calls;
        return m_trees;
    }
    void SetProgramOverride(ShaderKey, const std::vector<ApiRange>&, const std::string&, std::uint64_t) override {
        ++calls;
    }
    bool ReturnsFalse() override { ++calls; return false; }
    void NoOperation19() override { ++calls; }
    void NoOperation20() override { ++calls; }
    std::shared_ptr<np::IStateInstance> BuildStateInstance() override {
        ++calls;
        return {};
    }
    void NoOperation22() override { ++calls; }
    void GetTexturesForRange(std::vector<TextureResource>*, const ApiRange&, bool) override { ++calls; }
    ProgramInfo GetProgramForRange(ApiRange) override { ++calls; return ProgramInfo{}; }
    GeometryInfo GetGeometryForRange(ApiRange, bool) override { ++calls; return GeometryInfo{}; }
    void GetRenderTargetsForRange(RenderTargetSetResult*, const ApiRange&) override { ++calls; }
    std::vector<BufferResource> GetBuffersForRange(ApiRange, bool) override {
        ++calls;
        return std::vector<BufferResource>{};
    }
    std::vector<RangeObjectEntry> GetRangeObjects(std::uint64_t) override {
        ++calls;
        return std::vector<RangeObjectEntry>{};
    }
    void* ReturnsNull() override { ++calls; return nullptr; }
    void GetTexturesForRanges(std::vector<TextureResource>*, const std::vector<ApiRange>&, bool) override { ++calls; }
    std::vector<ProgramDescription> GetProgramsForRanges(const std::vector<ApiRange>&) override {
        ++calls;
        return std::vector<ProgramDescription>{};
    }
    std::vector<GeometryResource> GetGeometryForRanges(const std::vector<ApiRange>&, bool) override {
        ++calls;
        return std::vector<GeometryResource>{};
    }
    void GetRenderTargetsForRanges(std::vector<RenderTargetSet>*, const std::vector<ApiRange>&) override { ++calls; }
    std::vector<BufferResource> GetBuffersForRanges(const std::vector<ApiRange>&, bool) override {
        ++calls;
        return std::vector<BufferResource>{};
    }

    mutable int calls = 0;
    // What GetApiRanges answers for every type.
    std::vector<ApiRange> ranges;

private:
    // Nothing fills these members. They exist because the operations returning references need an
    // object that outlives the call; a local would dangle.
    std::vector<std::shared_ptr<IDXApiCall>> m_calls;
    std::vector<RangeAnnotation> m_records;
    std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>> m_trees;
};

}  // namespace ModuleTest

namespace ostrum::qel {

// A host class that bears the name of the module's frame file: the module
// must not take it for its own, whatever its runtime compares type names by.
class FrameFile final : public ModuleTest::CountingFrameFile {};

}  // namespace ostrum::qel
