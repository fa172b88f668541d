// The trace tasks of the frame file, as a collector sees them. Tracing binds
// once per process, so this program sets the collector before its first
// traced call and makes that call before any case is measured.

#include "CaptureFixtures.h"
#include "tests/Support/TraceEvents.h"


#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Begin;
using testsupport::kEnd;

using namespace fixtures;
using ostrum::qel::ErgStateRecord;
using ostrum::qel::FrameFile;


// The capture holds a single draw erg, so GetErgRegions().begin() in the erg state case below has
// exactly one region it can name.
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
        // The qualified name is needed because this member hides the free function. The wrapper
        // hands the fixture to the case, so the table's lambdas need no capture.
        return testsupport::EventsOf([&] { call(*this); });
    }

public:
    // These members are public because the case lambdas reach them through a FrameFileTrace
    // reference from inside a derived test class, where protected access would not compile.
    std::string path;
    std::unique_ptr<FrameFile> frameFile;
};

TEST_F(FrameFileTrace, OperationsOpenTheirTasks) {
    // With no collector every list would be empty, and the last case, which expects no events,
    // would pass without testing anything.
    ASSERT_TRUE(testsupport::kTraceCollectorSet);
    // The construction in SetUp must already have left events, which shows that the binding took
    // effect before the cases run.
    ASSERT_FALSE(testsupport::CollectorEvents().empty());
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
             // GetErgRegions runs inside the measured call as well. The single Begin and kEnd pair
             // expected here therefore also shows that it opens no task of its own.
             f.frameFile->GetState(f.frameFile->GetErgRegions().begin()->second, &record);
         },
         {Begin("ostrum::qel::FrameFile::GetState"), kEnd}},
        {"host slots and overrides",
         [](FrameFileTrace& f) {
             // Eight calls share one case because the expected list is empty for all of them: an
             // event from any one makes the comparison fail.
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
        // Whole vectors are compared, so a missing, extra or reordered event fails. The failed
        // construction expects the same pair as the good one: its task has to be closed on the
        // error path too.
        EXPECT_EQ(EventsOf(c.call), c.events) << c.name;
    }
}

}  // namespace
