#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <IConsoleLogger.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VariantTreeTest {

struct AlertRecord {
    std::string component;
    std::string kind;
    std::string function;
    std::string message;
};

// Installs itself as the head of the host's console listener chain and keeps
// every alert written while it lives.
class AlertRecorder : public IConsoleLogger {
public:
    AlertRecorder();
    ~AlertRecorder() override;
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    void Log(const char* component, const char* kind, const char* function, const char* file, std::uint32_t line,
             const std::string& message) override;

    std::vector<AlertRecord> records;

private:
    IConsoleLogger* m_previous;
};

// A compact text of a tree: the root's attributes in parentheses, then its
// children; a node is name(attr=value,...){children}. Values read as
// "i32:5", "u8:255", "str:'x'", "f32:1.5", "bool:true", "-" when empty.
std::string Dump(const Tolk::IVariantTreeNavigator& tree);
std::string DumpValue(const Tolk::CVariant& value);

// Heap blocks allocated by this test program since its start, counted by its
// replaced global operator new.
std::uint64_t AllocationCount();
// Blocks allocated by this program and not freed yet.
std::int64_t LiveBlocks();

}  // namespace VariantTreeTest
