/*
 * Counts heap blocks through replaced global allocation functions, collects the host's alerts and
 * turns trees into text for comparison. Dump prints the root's attributes and then its children
 * recursively, and each attribute goes through DumpValue, which puts the stored type in front of
 * the value. The text is built from navigator calls, so it shows what a walk can reach and not how
 * the tree stores it.
 */
#include "tests/VariantTree/VariantTreeTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Atomic because any thread of the program may allocate. This counter only grows, while the live
// count below also falls with each freed block.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::int64_t> g_liveBlocks{0};

}  // namespace

// These are the allocator replacements themselves: free() pairs with their malloc().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // operator new must return a non-null pointer even for zero bytes, but malloc(0) may return
    // null, which would look like exhausted memory. The default array forms call this operator, so
    // arrays are counted too.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++g_allocations;
    ++g_liveBlocks;
    return block;
}
void operator delete(void* block) noexcept {
    // Deleting null is legal and was never counted as a block, so it must not lower the live
    // count.
    if (!block) return;
    --g_liveBlocks;
    std::free(block);
}
// Forwards to the unsized form, so that a block lowers the count once whichever form the compiler
// picks.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace VariantTreeTest {

AlertRecorder::AlertRecorder() { TestHost::InstallConsoleLogger(m_listener); }

// The body runs before m_listener is destroyed, so the host is told to let go of it while it still
// exists.
AlertRecorder::~AlertRecorder() { TestHost::RemoveConsoleLoggers(); }

// Builds a fresh copy on each call. A reference to one record is valid just as long as the
// returned vector, so keep the vector when holding on to a record.
std::vector<AlertRecord> AlertRecorder::Records() const {
    std::vector<AlertRecord> records;
    for (const auto& entry : m_listener.Entries())
        records.push_back({entry.component, entry.kind, entry.function, entry.message});
    return records;
}

std::uint64_t AllocationCount() { return g_allocations.load(); }

std::int64_t LiveBlocks() { return g_liveBlocks.load(); }

namespace {

template <class T>
bool Holds(const Tolk::CVariant& value) {
    return value.CompareType<T>();
}

std::string Number(double value) {
    // %g prints six significant digits and drops trailing zeros: 1.0 reads "1" and 1e39 reads
    // "1e+39". Values that differ beyond six digits look alike.
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string DumpAttributes(const Tolk::IVariantTreeNavigator& tree, Tolk::IVariantTreeNavigator::INode* node) {
    std::string text;
    for (auto* attribute = tree.GetFirstAttribute(node); attribute; attribute = tree.GetNext(attribute)) {
        // The text is empty just for the first attribute, which therefore opens the parenthesis,
        // and later ones add a comma. A node without attributes yields no "()" at all.
        text += text.empty() ? "(" : ",";
        text += tree.GetAttributeName(attribute).GetText() + "=" + DumpValue(tree.GetAttributeValue(attribute));
    }
    return text.empty() ? text : text + ")";
}

std::string DumpChildren(const Tolk::IVariantTreeNavigator& tree, Tolk::IVariantTreeNavigator::INode* node) {
    std::string text;
    // Recurses once per tree level and ends because the tree refuses links that loop.
    for (auto* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
        if (!text.empty()) text += " ";
        text += tree.GetName(child).GetText() + DumpAttributes(tree, child);
        const std::string children = DumpChildren(tree, child);
        if (!children.empty()) text += "{" + children + "}";
    }
    return text;
}

}  // namespace

std::string DumpValue(const Tolk::CVariant& value) {
    // Must come first: the fallback at the end reads the holder, which needs a variant that holds
    // something.
    if (value.IsEmpty()) return "-";
    if (Holds<std::int8_t>(value)) return "i8:" + std::to_string(value.Get<std::int8_t>());
    if (Holds<std::uint8_t>(value)) return "u8:" + std::to_string(value.Get<std::uint8_t>());
    if (Holds<std::int16_t>(value)) return "i16:" + std::to_string(value.Get<std::int16_t>());
    if (Holds<std::uint16_t>(value)) return "u16:" + std::to_string(value.Get<std::uint16_t>());
    if (Holds<std::int32_t>(value)) return "i32:" + std::to_string(value.Get<std::int32_t>());
    if (Holds<std::uint32_t>(value)) return "u32:" + std::to_string(value.Get<std::uint32_t>());
    if (Holds<std::int64_t>(value)) return "i64:" + std::to_string(value.Get<std::int64_t>());
    if (Holds<std::uint64_t>(value)) return "u64:" + std::to_string(value.Get<std::uint64_t>());
    if (Holds<float>(value)) return "f32:" + Number(value.Get<float>());
    if (Holds<double>(value)) return "f64:" + Number(value.Get<double>());
    if (Holds<bool>(value)) return value.Get<bool>() ? "bool:true" : "bool:false";
    if (Holds<std::string>(value)) return "str:'" + value.Get<std::string>() + "'";
    // A type without a line of its own is marked with "?" and its implementation-defined type
    // name, so it can't pass for one of the known types.
    return std::string("?") + value.GetHolder()->GetType().name();
}

std::string Dump(const Tolk::IVariantTreeNavigator& tree) {
    // Nothing separates the two parts: a root with attribute a='x' and a child b gives
    // "(a=str:'x')b".
    return DumpAttributes(tree, nullptr) + DumpChildren(tree, nullptr);
}

}  // namespace VariantTreeTest
