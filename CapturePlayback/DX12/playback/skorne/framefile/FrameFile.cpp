/*
 * Opens a capture through an engine-made frame-file object and answers the host's queries from it.
 * The constructor indexes the capture's ergs by end API index, and both the region lookup and the
 * storing of overrides depend on that index. Overrides are kept under the same end index, so
 * storing, reading and resetting meet on one key. Queries that need the engine object test it for
 * null and fall back to static or empty data.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/ApiInfoParser.h"
#include "CapturePlayback/DX12/playback/skorne/framefile/PreviewImage.h"
#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

namespace ostrum::qel {
namespace {

// A header text up to its NUL, never past its field.
template <std::size_t N>
std::string HeaderText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Callers receive a reference, so the empty list has to be static to outlive the call.
const std::vector<std::shared_ptr<IDXApiCall>>& NoCalls() {
    static const std::vector<std::shared_ptr<IDXApiCall>> none;
    return none;
}

bool IsErg(const ApiRange& range) { return range.type == static_cast<std::uint32_t>(RangeType::Erg); }

}  // namespace

FrameFile::FrameFile(const std::string& path, HostArgument argument, bool flag)
    : FrameFile(path, std::move(argument), flag, GetEngineFactory()) {}

FrameFile::FrameFile(const std::string& path, HostArgument argument, bool flag, IDXFactory* engineFactory) {
    TOLK_TRACE_SCOPE("ostrum::qel::FrameFile::FrameFile");
    if (!engineFactory) {
        TOLK_UNCONDITIONAL_RAISE(error::IsNot.Implemented.Function);
        return;
    }
    engineFactory->CreateFrameFile(&m_dxFrameFile, std::move(argument));
    if (!m_dxFrameFile) {
        TOLK_UNCONDITIONAL_RAISE(error::IsNot.Implemented.Function);
        return;
    }
    // Any non-zero result counts as failure. The engine object is kept in that case, so later
    // queries still go to it, while the region index and the path stay empty.
    if (m_dxFrameFile->Open(path, true, flag) != 0) {
        TOLK_UNCONDITIONAL_RAISE(error::IsNot.Implemented.Function);
        return;
    }
    for (const auto& erg : m_dxFrameFile->GetRanges(static_cast<std::uint32_t>(RangeType::Erg))) {
        // Null entries are skipped, which lets later code dereference every region in the map. Of
        // two ergs with the same end index, the later one replaces the earlier.
        if (erg) m_ergRegions[static_cast<std::int64_t>(erg->GetEndApiIndex())] = erg;
    }
    m_path = path;
}

ApiInfo FrameFile::GetApiInfo() const {
    if (!m_dxFrameFile) return ApiInfo{};
    return ParseApiInfo(HeaderText(m_dxFrameFile->GetHeader().apiName));
}

const DefaultFrameRecord* FrameFile::GetDefaultFrameRecord() const {
    static const DefaultFrameRecord record;
    return &record;
}

const std::vector<std::shared_ptr<IDXApiCall>>& FrameFile::GetApiCalls(std::uint32_t kind) const {
    if (kind == 0 || kind == 1) throw std::runtime_error("Not implemented yet");
    return m_dxFrameFile ? m_dxFrameFile->GetCalls(2) : NoCalls();
}

error::result_t FrameFile::GetFrameInfo(FrameInfo* info) const {
    // A null target is accepted as a request for nothing and still succeeds.
    if (!info) return error::Ok;
    static const DXCaptureHeader noHeader;
    const DXCaptureHeader& header = m_dxFrameFile ? m_dxFrameFile->GetHeader() : noHeader;
    info->headerText1 = HeaderText(header.machineName);
    info->apiName = HeaderText(header.apiName);
    info->headerText0 = HeaderText(header.applicationName);
    info->headerValue0 = header.frameWidth;
    info->headerValue1 = header.frameHeight;
    info->engineText = m_dxFrameFile ? m_dxFrameFile->GetDescriptionText() : std::string();
    info->headerText3 = HeaderText(header.driverText);
    info->tail = 0;
    return error::Ok;
}

error::result_t FrameFile::GetPreviewImage(std::vector<std::uint8_t>* image) const {
    static const std::vector<std::uint8_t> noPreview;
    const std::vector<std::uint8_t>& bytes = m_dxFrameFile ? m_dxFrameFile->GetPreviewBytes() : noPreview;
    // With a null image the rows go into this scratch vector, so the caller still learns whether
    // the preview is valid. Without an engine object the input has 0 bytes, which is below the
    // 18-byte header and ends in the ShortHeader case.
    std::vector<std::uint8_t> unused;
    switch (FlipPreviewRows(bytes, image ? *image : unused)) {
    case PreviewStatus::ShortHeader:
        return TOLK_ALERT_AND_RAISE("image.size() >= sizeof(CaptureFilesStorage::TGAHeader)", error::IsNot.Valid.Data);
    case PreviewStatus::ShortContent:
        return TOLK_ALERT_AND_RAISE("image.size() >= sizeof(header) + content_size", error::IsNot.Valid.Data);
    case PreviewStatus::Ok:
        break;
    }
    return error::Ok;
}

error::result_t FrameFile::Unsupported5(std::uint64_t, void*) { return error::Fail; }

error::result_t FrameFile::Unsupported6(std::uint64_t, void*) { return error::Fail; }

void FrameFile::ErgRangesToErgRegions(const std::vector<ApiRange>& ranges,
                                      std::vector<std::shared_ptr<IDXApiRange>>* regions) const {
    TOLK_TRACE_FUNCTION();
    if (!regions) return;
    regions->clear();
    regions->reserve(ranges.size());
    for (const ApiRange& range : ranges) {
        // In an empty map begin() equals end(), so the lookup below would dereference end().
        if (m_ergRegions.empty()) {
            regions->push_back(nullptr);
            continue;
        }
        // upper_bound finds the first erg ending after the range, and one step back gives the last
        // erg ending at or before it. With ergs ending at 10 and 20, a range ending at 15 finds 20
        // and steps back to 10; one ending at 20 finds end() and steps back to 20; one ending at 5
        // finds 10, which is begin(), and stays there.
        auto region = m_ergRegions.upper_bound(static_cast<std::int64_t>(range.end_api_index));
        if (region != m_ergRegions.begin()) --region;
        regions->push_back(region->second);
    }
}

bool FrameFile::ResetPrograms(const std::vector<ApiRange>& ranges) {
    for (const ApiRange& range : ranges) {
        if (!IsErg(range)) {
            TOLK_ALERT_SITE::fail(__PRETTY_FUNCTION__, __FILE__, __LINE__, "range.type == RangeType::Erg", "");
            return false;
        }
        // Erasing an absent key does nothing, so an erg without overrides passes as well.
        m_programOverrides.erase(range.end_api_index);
    }
    return true;
}

bool FrameFile::ClearPrograms() {
    m_programOverrides.clear();
    return true;
}

void FrameFile::SetProgramOverride(const std::vector<ApiRange>& ranges, std::int32_t stage, std::int32_t sourceKind,
                                   const std::string& text, std::uint64_t sourceIndex) {
    for (const ApiRange& range : ranges) {
        // Needs an exact end index, unlike ErgRangesToErgRegions, which settles for the nearest
        // earlier erg.
        const auto region = m_ergRegions.find(static_cast<std::int64_t>(range.end_api_index));
        if (region == m_ergRegions.end()) throw std::out_of_range("invalid map<K, T> key");
        OverrideMaps& maps = m_programOverrides[region->second->GetEndApiIndex()];
        if (stage < 0 || static_cast<std::size_t>(stage) >= maps.size()) {
            throw std::out_of_range("invalid array<T, N> subscript");
        }
        // The key takes the index first and the kind second, the reverse of the parameter order. A
        // text already stored under the same key is replaced.
        maps[static_cast<std::size_t>(stage)][{sourceIndex, sourceKind}] = text;
    }
}

std::string FrameFile::GetProgramOverride(std::uint64_t ergKey, std::int32_t stage, std::int32_t sourceKind,
                                          std::uint64_t sourceIndex) const {
    // Uses find rather than operator[], so asking about an erg without overrides creates no entry.
    // An override stored as an empty text reads back the same as a missing one.
    const auto erg = m_programOverrides.find(ergKey);
    if (erg == m_programOverrides.end() || stage < 0 || static_cast<std::size_t>(stage) >= erg->second.size()) {
        return {};
    }
    const auto& texts = erg->second[static_cast<std::size_t>(stage)];
    const auto text = texts.find({sourceIndex, sourceKind});
    return text == texts.end() ? std::string() : text->second;
}

}  // namespace ostrum::qel
