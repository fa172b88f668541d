/*
 * Lists the ergs of a frame and prints the start of the state tree belonging to one of them.
 * PrintErgState selects an erg in the state manager, fetches the tree that results and lets
 * StatePrinter walk it depth first. Attribute values arrive as variants, and ValueText turns the
 * plain ones into text; what it cannot read is treated like an absent attribute.
 */
#include "StandIns/SampleHost/StateReport.h"

#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include "brevane/DXApiCall.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace SampleHost {
namespace {

using Tolk::CVariant;
using Tolk::IVariantTreeNavigator;

// Gives nothing unless the variant holds a T. One-byte integers are widened because a stream would
// print them as characters: 65 would come out as "A". bool is handled before them, since it may
// also be one byte and integral.
template <class T>
std::optional<std::string> AsText(const CVariant& value) {
    if (!value.CompareType<T>()) return std::nullopt;
    std::ostringstream text;
    if constexpr (std::is_same_v<T, bool>)
        text << (value.Get<bool>() ? "true" : "false");
    else if constexpr (sizeof(T) == 1 && std::is_integral_v<T>)
        text << static_cast<int>(value.Get<T>());
    else
        text << value.Get<T>();
    return text.str();
}

// The value as text, for the plain types the state trees hold.
std::optional<std::string> ValueText(const CVariant& value) {
    // The readers are tried in this order and the first whose type test passes decides the text.
    for (const auto& read :
         {AsText<std::string>, AsText<bool>, AsText<std::int8_t>, AsText<std::uint8_t>, AsText<std::int16_t>,
          AsText<std::uint16_t>, AsText<std::int32_t>, AsText<std::uint32_t>, AsText<std::int64_t>,
          AsText<std::uint64_t>, AsText<float>, AsText<double>})
        if (auto text = read(value)) return text;
    return std::nullopt;
}

// Prints visible "state" nodes as the path of "id" attributes above them and
// their "value"; the "types" subtree describes value types, not state, and is
// skipped.
class StatePrinter {
public:
    // Keeps references, so the stream and the tree must outlive the printer.
    StatePrinter(std::ostream& out, const IVariantTreeNavigator& tree, std::size_t limit)
        : m_out(out), m_tree(tree), m_limit(limit) {}

    // Calls itself for each nested node with the path so far: id "b" under path "a" gives "a/b",
    // and a node without a readable id uses its name. The count of printed lines is shared by all
    // levels, so reaching the limit stops every loop on the way back up.
    void Print(IVariantTreeNavigator::INode* node, const std::string& path) {
        for (auto* child = m_tree.GetFirstChild(node); child && m_printed < m_limit; child = m_tree.GetNext(child)) {
            const std::string& kind = m_tree.GetName(child).GetText();
            if (kind == "types" || Hidden(child)) continue;
            const std::string id = Text(child, "id").value_or(kind);
            const std::string childPath = path.empty() ? id : path + '/' + id;
            if (kind == "state") {
                // Values of other kinds (lists, engine objects) are left out.
                if (const auto value = Text(child, "value")) {
                    m_out << "  " << childPath << " = " << *value << '\n';
                    ++m_printed;
                }
            } else {
                Print(child, childPath);
            }
        }
    }

private:
    // Only an explicit false hides a node; a missing attribute or one of another type leaves it
    // visible.
    bool Hidden(IVariantTreeNavigator::INode* node) const {
        const CVariant& visible = m_tree.GetAttributeValue(node, TName("_is-visible"));
        return visible.CompareType<bool>() && !visible.Get<bool>();
    }

    std::optional<std::string> Text(IVariantTreeNavigator::INode* node, const char* attribute) const {
        return ValueText(m_tree.GetAttributeValue(node, TName(attribute)));
    }

    std::ostream& m_out;
    const IVariantTreeNavigator& m_tree;
    const std::size_t m_limit;
    std::size_t m_printed = 0;
};

// An index past the end of the calls, or an empty entry, gives "?" instead of a failed access.
const char* CallName(np::IStateManager& stateManager, std::uint32_t apiIndex) {
    const auto& calls = stateManager.GetApiCalls(2);
    return apiIndex < calls.size() && calls[apiIndex] ? calls[apiIndex]->GetName() : "?";
}

}  // namespace

void PrintErgs(std::ostream& out, np::IStateManager& stateManager) {
    const auto& ergs = stateManager.GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    out << "Ergs: " << ergs.size() << '\n';
    for (std::size_t index = 0; index < ergs.size(); ++index)
        out << "  erg " << index << ": " << ergs[index].begin_api_index << ".." << ergs[index].end_api_index << ' '
            << CallName(stateManager, ergs[index].end_api_index) << '\n';
}

void PrintErgState(std::ostream& out, np::IStateManager& stateManager, std::size_t ergIndex, std::size_t limit) {
    const auto& ergs = stateManager.GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    if (ergs.empty()) return;
    const std::size_t index = ergIndex < ergs.size() ? ergIndex : 0;
    // Selection must come before GetCurrentStateTree, which takes no erg of its own. The erg stays
    // selected afterwards.
    stateManager.SetCurrentStateTreeFromRanges({ergs[index]});
    const std::shared_ptr<Tolk::StateTree> state = stateManager.GetCurrentStateTree();
    out << "State of erg " << index << ":\n";
    if (!state) {
        out << "  none\n";
        return;
    }
    // The walk starts from a null node with an empty path, so top-level names get no leading
    // slash.
    StatePrinter(out, *state->GetModifiedTree(), limit).Print(nullptr, {});
}

}  // namespace SampleHost
