#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/DXFeatures.h"
#include "CapturePlayback/DX12/playback/skorne/framefile/ErgStateRecord.h"

#include <ApiRange.h>
#include <IFrameFile.h>

#include "brevane/DXFactory.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrum::qel {

// Where an override text belongs among the sources of one shader stage.
struct ProgramOverrideKey {
    std::uint64_t sourceIndex = 0;
    std::int32_t sourceKind = 0;

    friend auto operator<=>(const ProgramOverrideKey&, const ProgramOverrideKey&) = default;
};

// One opened capture: the engine's frame-file object behind the host's
// IFrameFile, the capture's ergs by their end API index, and the shader
// source overrides the host edits per erg and stage.
//
// A frame file whose engine object was not made (no engine, or the engine
// made none) answers every query with empty results: no API, no calls, empty
// frame texts, no preview (reported as invalid data), no regions.
class FrameFile final : public IFrameFile {
public:
    using OverrideMaps = std::array<std::map<ProgramOverrideKey, std::string>, kShaderStageCount>;

    // Opens the capture through the engine. No exception leaves it: a missing
    // engine factory, a missing engine object or a failed open is alerted and
    // raised as error::IsNot.Implemented.Function into the calling thread's
    // errors, and the object stays without engine object (first two) or
    // without regions and path (the third).
    FrameFile(const std::string& path, HostArgument argument, bool flag);
    // As above, with the engine factory given (null: none).
    FrameFile(const std::string& path, HostArgument argument, bool flag, IDXFactory* engineFactory);
    ~FrameFile() override = default;

    FrameFile(const FrameFile&) = delete;
    FrameFile& operator=(const FrameFile&) = delete;

    // ---- IFrameFile ----
    ApiInfo GetApiInfo() const override;
    const DefaultFrameRecord* GetDefaultFrameRecord() const override;
    // Kinds 0 and 1 throw std::runtime_error("Not implemented yet"); every
    // other kind gives the engine's calls of kind 2.
    const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t kind) const override;
    // Always error::Ok.
    error::result_t GetFrameInfo(FrameInfo* info) const override;
    // The preview with its rows reversed; error::IsNot.Valid.Data (alerted)
    // when the engine's bytes are shorter than their header says.
    error::result_t GetPreviewImage(std::vector<std::uint8_t>* image) const override;
    error::result_t Unsupported5(std::uint64_t value, void* out) override;
    error::result_t Unsupported6(std::uint64_t value, void* out) override;
    // Empty when opening failed.
    const char* GetPath() const override { return m_path.c_str(); }

    // ---- For the state manager and the playback ----

    // The engine object, or null.
    IDXFrameFile* GetDXFrameFile() const { return m_dxFrameFile.get(); }
    const DXFeatures& GetFeatures() const { return m_features; }
    const std::map<std::int64_t, std::shared_ptr<IDXApiRange>>& GetErgRegions() const { return m_ergRegions; }

    // One region per range, in range order: the erg with the greatest end not
    // above the range's end, or the first erg when every erg ends later; a
    // null region when the capture has no erg.
    void ErgRangesToErgRegions(const std::vector<ApiRange>& ranges,
                               std::vector<std::shared_ptr<IDXApiRange>>* regions) const;

    // Captures the state bound at the erg into the record; false (alerted,
    // record untouched) when the erg has no command list: its self object is
    // missing, of another type or a null command list.
    bool GetState(std::shared_ptr<IDXApiRange> erg, ErgStateRecord* record) const;

    // Drops the overrides of each erg range in order; at the first range that
    // is not an erg, alerts and answers false (earlier drops stay).
    bool ResetPrograms(const std::vector<ApiRange>& ranges);
    bool ClearPrograms();
    // Stores the text for every range, in order. A range whose end is no
    // erg's end throws std::out_of_range("invalid map<K, T> key"); a stage of
    // 12 or more (or negative) throws std::out_of_range("invalid array<T, N>
    // subscript"); ranges before keep their new text.
    void SetProgramOverride(const std::vector<ApiRange>& ranges, std::int32_t stage, std::int32_t sourceKind,
                            const std::string& text, std::uint64_t sourceIndex);
    // The stored text, or an empty one (also for a stage outside 0 to 11).
    std::string GetProgramOverride(std::uint64_t ergKey, std::int32_t stage, std::int32_t sourceKind,
                                   std::uint64_t sourceIndex) const;

private:
    std::map<std::int64_t, std::shared_ptr<IDXApiRange>> m_ergRegions;
    std::unordered_map<std::uint64_t, OverrideMaps> m_programOverrides;
    DXFeatures m_features;
    std::string m_path;
    std::unique_ptr<IDXFrameFile> m_dxFrameFile;
};

}  // namespace ostrum::qel
