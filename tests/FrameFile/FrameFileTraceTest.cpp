// The trace tasks of the frame file, as a collector sees them. Tracing binds
// once per process, so this program sets the collector before its first
// traced call and makes that call before any case is measured.

#include "CaptureFixtures.h"
#include "StandIns/Tracing/CollectorReport.h"
#include "Utils/Tracing/TraceApi.h"

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fixtures;
using ostrum::qel::ErgStateRecord;
using ostrum::qel::FrameFile;

const bool kCollectorSet = setenv(Tolk::Trace::kLibraryVariable, TRACE_COLLECTOR_PATH, 1) == 0;

std::vector<std::string> CollectorEvents() {
    void* const collector = dlopen(TRACE_COLLECTOR_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!collector) return {};
    auto* const report = reinterpret_cast<CollectorReportFunction*>(dlsym(collector, kCollectorReportExport));
    std::vector<std::string> events = report ? report().events : std::vector<std::string>{};
    dlclose(collector);
    return events;
}

std::string Begin(const std::string& task) { return "begin tolk.internal.low-level " + task; }
const std::string kEnd = "end tolk.internal.low-level";

CaptureBuilder OneDraw() {
    CaptureBuilder builder;
    builder.Erg(1, DrawList(600, Graphics(30, 1), RootSignature(20, 0)), "Draw");
    return builder;
}

class FrameFileTrace : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        path = Register(OneDraw());
        // Constructing binds the collector.
        frameFile = std::make_unique<FrameFile>(path, nullptr, false);
    }

    // The events of one call.
    std::vector<std::string> EventsOf(const std::function<void(FrameFileTrace&)>& call) {
        const std::size_t before = CollectorEvents().size();
        call(*this);
        const std::vector<std::string> events = CollectorEvents();
        return {events.begin() + static_cast<std::ptrdiff_t>(before), events.end()};
    }

public:
    std::string path;
    std::unique_ptr<FrameFile> frameFile;
};

TEST_F(FrameFileTrace, OperationsOpenTheirTasks) {
    ASSERT_TRUE(kCollectorSet);
    ASSERT_FALSE(CollectorEvents().empty());
    const struct {
        const char* name;
        std::function<void(FrameFileTrace&)> call;
        std::vector<std::string> events;
    } cases[] = {
        {"construction", [](FrameFileTrace& f) { FrameFile(f.path, nullptr, false); },
         {Begin("ostrum::qel::FrameFile::FrameFile"), kEnd}},
        {"failed construction", [](FrameFileTrace&) { FrameFile("test:no-such-capture", nullptr, false); },
         {Begin("ostrum::qel::FrameFile::FrameFile"), kEnd}},
        {"erg regions",
         [](FrameFileTrace& f) {
             std::vector<std::shared_ptr<IDXApiRange>> regions;
             f.frameFile->ErgRangesToErgRegions({{2, 0, 0}}, &regions);
         },
         {Begin("ostrum::qel::FrameFile::ErgRangesToErgRegions"), kEnd}},
        {"erg state",
         [](FrameFileTrace& f) {
             ErgStateRecord record;
             f.frameFile->GetState(f.frameFile->GetErgRegions().begin()->second, &record);
         },
         {Begin("ostrum::qel::FrameFile::GetState"), kEnd}},
        {"host slots and overrides",
         [](FrameFileTrace& f) {
             f.frameFile->GetApiInfo();
             f.frameFile->GetApiCalls(2);
             FrameInfo info;
             f.frameFile->GetFrameInfo(&info);
             std::vector<std::uint8_t> image;
             f.frameFile->GetPreviewImage(&image);
             f.frameFile->SetProgramOverride({{2, 0, 0}}, 1, 1, "text", 0);
             f.frameFile->GetProgramOverride(0, 1, 1, 0);
             f.frameFile->ResetPrograms({{2, 0, 0}});
             f.frameFile->ClearPrograms();
         },
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventsOf(c.call), c.events) << c.name;
    }
}

}  // namespace
