#include "Utils/Log/Log.h"

namespace {

// Logs nothing: the log of a process whose host offers no shared log.
class CDummyLog final : public CLogInterface {
public:
    CLogInterface& SetFolder(const std::string&) override { return *this; }
    CLogInterface& SetMaxSize(std::uint64_t) override { return *this; }
    CLogRecord* AllocateRecord(int*) override { return nullptr; }
    bool IsEnabled(const char*, const char*, const char*, const char*) override { return false; }
};

}  // namespace

CLogInterface& CLogInterface::GetInstance() {
    static CDummyLog dummy;
    return dummy;
}

void CLogRecord::Fill(CLogRecord*, const char*, const char*, const char*, const char*, std::uint32_t,
                      const std::string&, int*) {}
