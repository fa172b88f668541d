#pragma once

// The nodes of an API call's arguments tree, as the variant-tree builder and
// the compact arguments tree both make them.

#include "Utils/VariantTree/Name.h"
#include "Utils/VariantTree/Variant.h"

#include <brevane/DXApiCall.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tolk::arguments {

// The kinds of node of an arguments tree, each with its element name and its
// attributes in order (Slots):
//   states "Arguments" (id, "_is-visible" true, "_is-editable" true)
//   group of the call (id: the call's name)
//   state of an argument (id: its name, "_is-editable", value)
//   group of an argument's members (id "<name> (<type>)", "_is-editable")
//   value list of up to four members (id "Items", "_is-editable")
//   item of the list (id: its position, value)
enum class Kind : std::uint8_t { Root, States, CallGroup, State, MemberGroup, ValueList, Item };
enum class Slot : std::uint8_t { Id, Visible, Editable, Value };

inline std::span<const Slot> SlotsOf(Kind kind) {
    static constexpr Slot states[] = {Slot::Id, Slot::Visible, Slot::Editable};
    static constexpr Slot id[] = {Slot::Id};
    static constexpr Slot state[] = {Slot::Id, Slot::Editable, Slot::Value};
    static constexpr Slot editable[] = {Slot::Id, Slot::Editable};
    static constexpr Slot item[] = {Slot::Id, Slot::Value};
    switch (kind) {
        case Kind::Root: return {};
        case Kind::States: return states;
        case Kind::CallGroup: return id;
        case Kind::State: return state;
        case Kind::MemberGroup:
        case Kind::ValueList: return editable;
        case Kind::Item: return item;
    }
    return {};
}

inline const TName& NameOf(Kind kind) {
    const NameTokens& n = Names();
    switch (kind) {
        case Kind::States: return n.states;
        case Kind::CallGroup:
        case Kind::MemberGroup: return n.group;
        case Kind::State: return n.state;
        case Kind::ValueList: return n.value;
        case Kind::Item: return n.item;
        case Kind::Root: break;
    }
    return n.empty;
}

inline const TName& NameOf(Slot slot) {
    const NameTokens& n = Names();
    switch (slot) {
        case Slot::Id: return n.id;
        case Slot::Visible: return n.isVisible;
        case Slot::Editable: return n.isEditable;
        case Slot::Value: return n.value;
    }
    return n.empty;
}

// One node to make; value only for states and items. The id is valid for the
// call of Add that takes the node.
struct Node {
    Kind kind;
    std::string_view id;
    bool editable = false;
    CVariant value;
};

// Makes the call's nodes through sink.Add(parent handle, Node&&), which
// answers the new node's handle, in pre-order: the states node and the call's
// group under the root handle, then one state per argument (other than
// "self", "return_value", "Return" and "ResourceId2Address"), editable when
// its name is in the set. Members of one name and value kind, one to four of
// them, become a value list of items; other members a group of their own
// states.
template <class Sink>
class Builder {
public:
    using Handle = typename Sink::Handle;

    Builder(Sink& sink, const std::set<std::string>& editable) : m_sink(sink), m_editable(editable) {}

    void Build(Handle root, const IDXApiCall& call) {
        const Handle states = m_sink.Add(root, {Kind::States, "Arguments", true, {}});
        const char* name = call.GetName();
        AddArguments(m_sink.Add(states, {Kind::CallGroup, name ? name : "", false, {}}), call.GetArguments());
    }

private:
    void AddArguments(Handle parent, const std::vector<ApiCallArgument>& arguments) {
        for (const ApiCallArgument& argument : arguments) {
            if (IsHidden(argument.name)) continue;
            const bool editable = m_editable.contains(argument.name);
            const Handle state = m_sink.Add(parent, {Kind::State, argument.name, editable, ValueOf(argument)});
            if (argument.members.empty()) continue;
            std::vector<CVariant> values = ValueList(argument.members);
            if (values.empty() || values.size() > 4) {
                m_id = argument.name + " (" + argument.typeName + ")";
                AddArguments(m_sink.Add(state, {Kind::MemberGroup, m_id, editable, {}}), argument.members);
                continue;
            }
            const Handle list = m_sink.Add(state, {Kind::ValueList, "Items", editable, {}});
            for (std::size_t i = 0; i < values.size(); ++i) {
                m_id = std::to_string(i);
                m_sink.Add(list, {Kind::Item, m_id, false, std::move(values[i])});
            }
        }
    }

    static bool IsHidden(const std::string& name) {
        return name == "self" || name == "return_value" || name == "Return" || name == "ResourceId2Address";
    }

    static bool HasValue(const ApiCallArgument& argument) {
        return argument.kind >= ApiCallArgument::Signed && argument.kind <= ApiCallArgument::Text;
    }

    static CVariant ValueOf(const ApiCallArgument& argument) {
        switch (argument.kind) {
            case ApiCallArgument::Signed:
                return CVariant(static_cast<std::int64_t>(argument.value));
            case ApiCallArgument::Unsigned:
                return CVariant(argument.value);
            case ApiCallArgument::Double:
                return CVariant(std::bit_cast<double>(argument.value));
            case ApiCallArgument::Text:
                return CVariant(argument.text);
            default:
                return CVariant();
        }
    }

    // The members' values when all have a value of the first one's kind and
    // carry its name; else none.
    static std::vector<CVariant> ValueList(const std::vector<ApiCallArgument>& members) {
        std::vector<CVariant> values;
        for (const ApiCallArgument& member : members) {
            if (!HasValue(member) || member.kind != members.front().kind || member.name != members.front().name)
                return {};
            values.push_back(ValueOf(member));
        }
        return values;
    }

    Sink& m_sink;
    const std::set<std::string>& m_editable;
    // The text of a made-up id.
    std::string m_id;
};

}  // namespace Tolk::arguments
