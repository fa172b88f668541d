#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include "StandIns/TestHost/TestHost.h"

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

// Heads the host's console listener chain while it lives and keeps every
// alert written meanwhile.
class AlertRecorder {
public:
    AlertRecorder();
    ~AlertRecorder();
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    std::vector<AlertRecord> Records() const;

private:
    TestHost::RecordingConsoleLogger m_listener;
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
