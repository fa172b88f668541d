#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "StandIns/TestHost/TestHost.h"
#include "brevane/standin/Capture.h"
#include "tests/StateManager/EngineFactory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace StateManagerTest {

using brevane::standin::CommandListObject;
using brevane::standin::ComputePipelineObject;
using brevane::standin::GraphicsPipelineObject;
using brevane::standin::ShaderObject;
using ostrum::qel::StateManager;
using Tolk::CVariant;
using INode = Tolk::IVariantTreeNavigator::INode;
using IAttr = Tolk::IVariantTreeNavigator::IAttr;


// A capture opened through a frame file of this module and a state manager
// initialised over it.
struct Opened {
    std::shared_ptr<ostrum::qel::FrameFile> frameFile;
    std::shared_ptr<StateManager> manager;

    // The node of the default state tree (or resource tree) at the path of ids.
    INode* StateNode(const std::string& path) const;
    INode* ResourceNode(const std::string& path) const;
    // The value of the node's attribute as a layer shows it.
    CVariant Value(const std::shared_ptr<Tolk::StateTree>& layer, const std::string& path,
                   const char* attribute = "value") const;
    CVariant ResourceValue(const std::shared_ptr<Tolk::StateTree>& layer, const std::string& path,
                           const char* attribute = "value") const;
    // Sets the attribute through the layer's modified view.
    bool Set(const std::shared_ptr<Tolk::StateTree>& layer, const std::string& path, const CVariant& value,
             const char* attribute = "value") const;
    const StateGroup& Group(std::uint64_t apiIndex) const { return manager->GetStateGroups().at(apiIndex); }
};

// Registers the capture under a path of its own and opens it.
Opened Open(const std::shared_ptr<const brevane::standin::Capture>& capture,
            const DeviceInformation* device = nullptr);

// Builds captures of ergs over command lists that each hold one erg's state.
class Frame {
public:
    // A graphics pipeline with a vertex and a pixel shader whose ids are
    // derived from the pipeline id.
    std::shared_ptr<GraphicsPipelineObject> Pipeline(std::uint64_t id);
    std::shared_ptr<ComputePipelineObject> ComputePipeline(std::uint64_t id);
    // A command list of its own, with one viewport.
    std::shared_ptr<CommandListObject> List(std::shared_ptr<GraphicsPipelineObject> pipeline);
    std::shared_ptr<CommandListObject> ComputeList(std::shared_ptr<ComputePipelineObject> pipeline);
    // Appends a call that ends an erg of the kind; its API index is returned.
    std::uint32_t Erg(std::uint32_t kind, const std::shared_ptr<CommandListObject>& list);
    std::uint32_t Draw(const std::shared_ptr<CommandListObject>& list) { return Erg(1, list); }
    std::uint32_t Call() { return builder.Call("SetPipelineState"); }
    // Makes the erg hand out the variant as its self object.
    void SetSelfObject(brevane::standin::ApiRangeObject& erg, const CVariant& self);

    brevane::standin::CaptureBuilder builder;

private:
    std::uint64_t m_nextListId = 5000;
};

// Keeps the alert messages written while it lives.
class Alerts {
public:
    Alerts() { TestHost::InstallConsoleLogger(m_logger); }
    ~Alerts() { TestHost::RemoveConsoleLoggers(); }
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    std::vector<std::string> Messages() const;
    // The function each alert names.
    std::vector<std::string> Functions() const;

private:
    TestHost::RecordingConsoleLogger m_logger;
};

}  // namespace StateManagerTest
