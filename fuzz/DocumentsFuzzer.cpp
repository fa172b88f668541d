// Initialisation of a state manager over the stand-in engine's sample frame,
// with a state, type or resource document from the input in place of the
// built-in one (or all three from the input), and the device's feature bits
// from its first byte. Whatever the documents hold,
// initialisation must end, and every tree the host can reach afterwards must
// read consistently: the default trees, each API index's layers, the current
// state over all ergs and its resource trees, also after an edit through the
// current state and a reset.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "Utils/PAL/DynamicLibrary.h"
#include "brevane/DXFactory.h"
#include "brevane/standin/Capture.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/TreeChecks.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The state manager reads its documents from these globals, which its own
// header declares const. Here they are defined in place of the built-in ones
// (which are then not linked) as strings this program sets before each
// initialisation; nothing reads them while they change.
std::string g_types_xml_content;
std::string g_state_xml_content;
std::string g_resources_xml_content;

namespace {

using ostrum::qel::StateManager;
using Tolk::CVariant;
using INode = Tolk::IVariantTreeNavigator::INode;
using IAttr = Tolk::IVariantTreeNavigator::IAttr;

// Nodes a check may visit: walks through links see shared content once per
// path, so they are kept short; the state-tree checks walk owned nodes only.
constexpr std::size_t kLinkWalkBudget = 1 << 12;
constexpr std::size_t kWalkBudget = 1 << 16;
constexpr std::uint32_t kErg = 2;

std::string ReadDocument(const char* name) {
    std::ifstream file(std::string(SKORNE_DOCUMENTS_DIR) + "/" + name, std::ios::binary);
    FUZZ_CHECK(file.good());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::array<std::string, 3>& BuiltinDocuments() {
    static const std::array<std::string, 3> documents = {ReadDocument("types.xml"), ReadDocument("state.xml"),
                                                         ReadDocument("resources.xml")};
    return documents;
}

IDXFactory* Engine() {
    static IDXFactory* const factory = [] {
        OS_UTILS::CDynamicLibrary engine;
        IDXFactory* made = nullptr;
        if (!engine.Load(StateManager::kEngineLibrary, StateManager::kEngineLoadFlags)) return made;
        auto create = reinterpret_cast<CreateDXFactoryFunction>(engine.GetSymbol(brevane::kCreateFactoryExport));
        if (create) create(&made);
        return made;
    }();
    return factory;
}

const std::shared_ptr<ostrum::qel::FrameFile>& SampleFrame() {
    static const auto frame =
        std::make_shared<ostrum::qel::FrameFile>(brevane::standin::kSampleCapturePath, HostArgument{}, false, Engine());
    return frame;
}

// The first byte says which document the rest of the input is: the types,
// the state or the resources document, or all three separated by NUL bytes.
void SetDocuments(const std::uint8_t* data, std::size_t size) {
    const std::array<std::string, 3>& builtin = BuiltinDocuments();
    std::array<std::string, 3> documents = builtin;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const unsigned which = data[0] % 4;
    if (which < 3) {
        documents[which] = text;
    } else {
        std::istringstream parts(text);
        for (std::string& document : documents) {
            document.clear();
            std::getline(parts, document, '\0');
        }
    }
    g_types_xml_content = documents[0];
    g_state_xml_content = documents[1];
    g_resources_xml_content = documents[2];
}

// Checks the state trees of the layer chains given, each once (ergs share the
// trees below their layers) and at most kTreesChecked of them: the trees are
// alike, and checking them all would cost most of each run.
class LayerChecks {
public:
    void Check(std::shared_ptr<Tolk::StateTree> layer) {
        for (; layer && m_checked.size() < kTreesChecked && m_checked.insert(layer.get()).second;
             layer = layer->GetParent())
            Fuzz::CheckStateTree(*layer, kWalkBudget);
    }

private:
    static constexpr std::size_t kTreesChecked = 6;
    std::set<const Tolk::StateTree*> m_checked;
};

// The first attribute, in the order the tree is walked, that a host could
// edit to another value of its type.
IAttr* EditableValue(Tolk::IVariantTreeNavigator& tree, CVariant& edited) {
    std::vector<INode*> pending{nullptr};
    for (std::size_t visited = 0; !pending.empty() && visited < kLinkWalkBudget; ++visited) {
        INode* node = pending.back();
        pending.pop_back();
        for (IAttr* a = tree.GetFirstAttribute(node); a; a = tree.GetNext(a)) {
            const CVariant& value = tree.GetAttributeValue(a);
            if (value.CompareType<std::uint32_t>())
                edited = CVariant(value.Get<std::uint32_t>() + 1);
            else if (value.CompareType<bool>())
                edited = CVariant(!value.Get<bool>());
            else
                continue;
            return a;
        }
        for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) pending.push_back(child);
    }
    return nullptr;
}

void CheckCurrentState(StateManager& manager) {
    const std::vector<ApiRange> ergs = manager.GetApiRanges(kErg);
    manager.SetCurrentStateTreeFromRanges(ergs);
    const std::shared_ptr<Tolk::StateTree> current = manager.GetCurrentStateTree();
    LayerChecks merged;
    for (const auto& [key, resources] : manager.GetCurrentResourceTrees()) merged.Check(resources);
    if (!current) return;
    merged.Check(current);
    Fuzz::CheckNavigation(*current->GetModifiedTree(), kLinkWalkBudget);

    // An edit through the current state reaches the layers of the ergs; a reset drops it again.
    CVariant edited;
    if (IAttr* attribute = EditableValue(*current->GetModifiedTree(), edited)) {
        try {
            current->GetModifiedTree()->SetAttributeValue(attribute, edited);
        } catch (const std::runtime_error&) {
            // A visibility flag that is no bool: the documents are the input's.
        }
        LayerChecks edited;
        edited.Check(current);
        for (const StateGroup& group : manager.GetStateGroups()) edited.Check(group.state);
    }
    FUZZ_CHECK(manager.ResetStateTrees());
    for (const StateGroup& group : manager.GetStateGroups()) {
        if (group.state) FUZZ_CHECK(!group.state->IsNodeModified(nullptr));
        if (group.arguments) FUZZ_CHECK(!group.arguments->IsNodeModified(nullptr));
    }
    for (const ApiRange& erg : ergs) FUZZ_CHECK(manager.GetErgState(erg) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    SetDocuments(data + 1, size - 1);
    DeviceInformation device;
    device.feature_flags = std::uint32_t{data[0]} << 4;

    auto manager = std::make_shared<StateManager>(std::weak_ptr<IFrameFile>(SampleFrame()));
    manager->Initialize(&device);
    Fuzz::CheckNavigation(*manager->GetDefaultStateTree(), kLinkWalkBudget);
    Fuzz::CheckNavigation(manager->GetDefaultResourceTree(), kLinkWalkBudget);
    LayerChecks layers;
    for (const StateGroup& group : manager->GetStateGroups()) {
        layers.Check(group.state);
        layers.Check(group.resources);
        layers.Check(group.arguments);
    }
    CheckCurrentState(*manager);
    return 0;
}
