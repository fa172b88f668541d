/*
 * Builds small captures in memory and opens them for the state manager tests. A test fills a Frame
 * with pipelines, lists and ergs, builds its capture and passes it to Open, which registers it and
 * starts a state manager over it. The resulting Opened finds nodes by path in the default trees
 * and reads or sets their attributes through the view of a layer. Ids for lists and self objects
 * come from one counter in the Frame, and Alerts copies out what its logger has recorded.
 */
#include "tests/StateManager/CaptureFixture.h"

#include "Utils/VariantTree/PathIndex.h"

#include <gtest/gtest.h>

namespace StateManagerTest {
namespace {

// Indexes the tree by its id attribute on each call and expects exactly one match. No match fails
// the test and gives null; several fail it too but give the first. The check is an EXPECT because
// an ASSERT cannot be used in a function that returns a value.
INode* NodeAt(const Tolk::IVariantTreeNavigator& tree, const std::string& path) {
    Tolk::PathIndex index(&tree, Tolk::Names().id);
    std::vector<INode*> found;
    index.FindNodes(&found, nullptr, Tolk::PathSearcher(path));
    EXPECT_EQ(found.size(), 1u) << path;
    return found.empty() ? nullptr : found.front();
}

}  // namespace

Opened Open(const std::shared_ptr<const brevane::standin::Capture>& capture, const DeviceInformation* device) {
    // The counter gives each opening its own path, "statemanager-test:1" and then
    // "statemanager-test:2", so captures opened in one process do not replace each other.
    static int captures = 0;
    const std::string path = "statemanager-test:" + std::to_string(++captures);
    // Registration has to come first, because the frame file is given only the path and not the
    // capture.
    brevane::standin::RegisterCapture(path, capture);
    Opened opened;
    opened.frameFile = std::make_shared<ostrum::qel::FrameFile>(path, HostArgument{}, false, Engine());
    // The manager is handed a weak pointer, so the shared pointer in Opened is what keeps the
    // frame file alive for it.
    opened.manager = std::make_shared<StateManager>(std::weak_ptr<IFrameFile>(opened.frameFile));
    opened.manager->Initialize(device);
    return opened;
}

INode* Opened::StateNode(const std::string& path) const { return NodeAt(*manager->GetDefaultStateTree(), path); }

INode* Opened::ResourceNode(const std::string& path) const { return NodeAt(manager->GetDefaultResourceTree(), path); }

// The node is found in the default tree and then used as a handle in the layer's view, so the
// layer must be built over that default tree. ResourceValue does the same for the resource tree.
CVariant Opened::Value(const std::shared_ptr<Tolk::StateTree>& layer, const std::string& path,
                       const char* attribute) const {
    return layer->GetModifiedTree()->GetAttributeValue(StateNode(path), attribute);
}

CVariant Opened::ResourceValue(const std::shared_ptr<Tolk::StateTree>& layer, const std::string& path,
                               const char* attribute) const {
    return layer->GetModifiedTree()->GetAttributeValue(ResourceNode(path), attribute);
}

// Looks the path up in the state tree only, so it cannot reach nodes of the resource tree. The
// result is that of SetAttributeValue.
bool Opened::Set(const std::shared_ptr<Tolk::StateTree>& layer, const std::string& path, const CVariant& value,
                 const char* attribute) const {
    Tolk::IVariantTreeNavigator* view = layer->GetModifiedTree();
    return view->SetAttributeValue(view->GetAttributeByName(StateNode(path), attribute), value);
}

std::shared_ptr<GraphicsPipelineObject> Frame::Pipeline(std::uint64_t id) {
    auto pipeline = std::make_shared<GraphicsPipelineObject>();
    pipeline->id = id;
    pipeline->desc.SampleDesc = {1, 0};
    pipeline->desc.SampleMask = 0xFFFFFFFFu;
    // Each tuple holds the address of a pipeline member, through which the loop stores the new
    // shader.
    for (auto [slot, stage, offset] : {std::tuple{&pipeline->vertex, ShaderStage::Vertex, 1u},
                                       std::tuple{&pipeline->pixel, ShaderStage::Pixel, 2u}}) {
        auto shader = std::make_shared<ShaderObject>();
        // Pipeline 7 gets vertex shader 71 and pixel shader 72, and ComputePipeline adds 3, so
        // compute pipeline 9 gets shader 93. Offsets below ten keep the shader ids of different
        // pipelines apart.
        shader->id = id * 10 + offset;
        shader->stage = stage;
        shader->sourceGroups.push_back({1, {{"source of " + std::to_string(shader->id), "main.hlsl", false}}});
        *slot = shader;
    }
    // Finish comes after the description and shaders are filled in; a test that changes a field
    // later calls it again.
    pipeline->Finish();
    return pipeline;
}

std::shared_ptr<ComputePipelineObject> Frame::ComputePipeline(std::uint64_t id) {
    auto pipeline = std::make_shared<ComputePipelineObject>();
    pipeline->id = id;
    pipeline->compute = std::make_shared<ShaderObject>();
    pipeline->compute->id = id * 10 + 3;
    pipeline->compute->stage = ShaderStage::Compute;
    pipeline->compute->sourceGroups.push_back({1, {{"compute source", "cs.hlsl", false}}});
    pipeline->Finish();
    return pipeline;
}

std::shared_ptr<CommandListObject> Frame::List(std::shared_ptr<GraphicsPipelineObject> pipeline) {
    auto list = std::make_shared<CommandListObject>();
    // ComputeList and SetSelfObject draw from the same counter, so ids within one Frame do not
    // repeat.
    list->id = m_nextListId++;
    list->graphics = std::move(pipeline);
    list->viewports = {{0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f}};
    return list;
}

std::shared_ptr<CommandListObject> Frame::ComputeList(std::shared_ptr<ComputePipelineObject> pipeline) {
    auto list = std::make_shared<CommandListObject>();
    list->id = m_nextListId++;
    list->compute = std::move(pipeline);
    return list;
}

std::uint32_t Frame::Erg(std::uint32_t kind, const std::shared_ptr<CommandListObject>& list) {
    // Kind 2 is named "Dispatch" and any other kind "DrawInstanced", so tests that need another
    // name call the builder directly.
    return static_cast<std::uint32_t>(builder.Erg(kind, list, kind == 2 ? "Dispatch" : "DrawInstanced")->end);
}

void Frame::SetSelfObject(brevane::standin::ApiRangeObject& erg, const CVariant& self) {
    const std::uint64_t id = m_nextListId++;
    // Stores the variant in the capture's object table under a new id, then points the erg at that
    // id.
    builder.capture().objects->objects[id] = self;
    erg.objectKey = id;
}

std::vector<std::string> Alerts::Messages() const {
    std::vector<std::string> messages;
    for (const auto& entry : m_logger.Entries()) messages.push_back(entry.message);
    return messages;
}

// Walks the entries in the same order as Messages, so equal positions in both results describe the
// same alert.
std::vector<std::string> Alerts::Functions() const {
    std::vector<std::string> functions;
    for (const auto& entry : m_logger.Entries()) functions.push_back(entry.function);
    return functions;
}

}  // namespace StateManagerTest
