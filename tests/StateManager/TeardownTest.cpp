// Trees the host keeps stay readable and editable whatever order it closes
// the device, the playback, the frame file and the state manager in.

#include "CapturePlayback/DX12/playback/skorne/playback/Device.h"
#include "tests/StateManager/CaptureFixture.h"

#include <gtest/gtest.h>

#include <IDevice.h>
#include <IPlayback.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace StateManagerTest {
namespace {

// Reads every node and attribute the view shows, without recursion.
std::size_t ReadAll(const Tolk::IVariantTreeNavigator& view) {
    std::size_t values = 0;
    // A null node stands for the root, so the first pass reads the root's own attributes and
    // queues the top-level nodes.
    std::vector<INode*> pending{nullptr};
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        for (IAttr* attribute = view.GetFirstAttribute(node); attribute; attribute = view.GetNext(attribute)) {
            // The name is dropped; the call is there to touch the memory behind it after the host
            // has closed something.
            view.GetAttributeName(attribute);
            values += view.GetAttributeValue(attribute).IsEmpty() ? 0 : 1;
        }
        for (INode* child = view.GetFirstChild(node); child; child = view.GetNext(child)) pending.push_back(child);
    }
    return values;
}

// Reads the tree and its diff, edits an editable attribute and resets it.
void Exercise(Tolk::StateTree& tree) {
    // Only the modified tree must hold at least one value. The diff and root trees are walked for
    // the reads alone, and their counts are ignored.
    EXPECT_GT(ReadAll(*tree.GetModifiedTree()), 0u);
    ReadAll(tree.GetDiffTree());
    ReadAll(*tree.GetRootTree());
    Tolk::IVariantTreeNavigator& view = *tree.GetModifiedTree();
    // Goes down through first children only and stops at the first node that has the attribute. A
    // tree without one on that path is read and reset but not edited.
    for (INode* node = view.GetFirstChild(nullptr); node; node = view.GetFirstChild(node)) {
        if (IAttr* editable = view.GetAttributeByName(node, "_is-editable")) {
            const bool was = view.GetAttributeValue(editable).Get<bool>();
            // Writing the opposite of the current value makes sure that the edit changes
            // something.
            EXPECT_TRUE(view.SetAttributeValue(editable, CVariant(!was)));
            EXPECT_EQ(view.GetAttributeValue(editable), CVariant(!was));
            break;
        }
    }
    tree.ResetNode(nullptr);
}

// What the host holds of one opened frame.
struct HostObjects {
    std::shared_ptr<IDevice> device;
    std::shared_ptr<IPlayback> playback;
    std::shared_ptr<IFrameFile> frameFile;
    std::shared_ptr<np::IStateManager> manager;

    // Drops the host's reference only; an object that something else still shares lives on. The
    // numbers 0 to 3 match the positions in kObjectNames.
    void Release(int which) {
        switch (which) {
            case 0: device.reset(); break;
            case 1: playback.reset(); break;
            case 2: frameFile.reset(); break;
            default: manager.reset(); break;
        }
    }
};

// Indexed by the same number that Release takes, so both must keep one order.
const char* const kObjectNames[] = {"device", "playback", "frame file", "state manager"};

// Runs all 4! = 24 orders. Each run opens the capture afresh, collects eight trees, then releases
// one object at a time and exercises every tree after each step, also after the last, when the
// host holds none of the four.
TEST(Teardown, HeldTreesOutliveEveryOrderOfClosing) {
    Frame frame;
    auto seven = frame.Pipeline(7);
    const auto count = [](std::uint64_t value) {
        return std::vector<ApiCallArgument>{{"UINT", "InstanceCount", "", ApiCallArgument::Unsigned, value, {}}};
    };
    const std::uint32_t call = frame.builder.Call("DrawInstanced", count(2));
    const std::uint32_t first = frame.Draw(frame.List(seven));
    const std::uint32_t second = frame.Draw(frame.List(frame.Pipeline(8)));
    const std::shared_ptr<const brevane::standin::Capture> capture = frame.builder.Build();

    const std::string path = "statemanager-test:teardown";
    // Registered once, before the loop, because each run opens its frame file by this path.
    brevane::standin::RegisterCapture(path, capture);

    // Must start sorted: next_permutation returns false after the descending order 3, 2, 1, 0, so
    // any other start would skip orders.
    std::array<int, 4> order{0, 1, 2, 3};
    do {
        std::string named;
        for (int which : order) named += std::string(kObjectNames[which]) + ", ";
        SCOPED_TRACE("closed in the order " + named);

        HostObjects host;
        host.frameFile = std::make_shared<ostrum::qel::FrameFile>(path, HostArgument{}, false, Engine());
        // The manager is handed a weak pointer, so the file must already exist, and this argument
        // does not keep it alive. The playback comes last because it takes both.
        host.manager = std::make_shared<StateManager>(std::weak_ptr<IFrameFile>(host.frameFile));
        host.device = std::make_shared<ostrum::qel::Device>(Engine());
        host.playback = host.device->CreatePlayback(host.frameFile, host.manager, PlaybackSettings{}, {});
        ASSERT_TRUE(host.playback);

        // Valid only until the manager is released, so all trees are fetched before the closing
        // loop.
        np::IStateManager& manager = *host.manager;
        const std::vector<ApiRange> ergs = manager.GetApiRanges(2);
        manager.SetCurrentStateTreeFromRanges(ergs);
        std::vector<std::shared_ptr<Tolk::StateTree>> held = {manager.GetCurrentStateTree(),
                                                              manager.GetArgumentsTree(call)};
        std::vector<std::shared_ptr<Tolk::IStateTree>> layers;
        std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>> resourceLayers;
        manager.CollectStateTrees({{2, first, second}}, &layers, &resourceLayers);
        for (const auto& [key, trees] : manager.GetCurrentResourceTrees()) held.push_back(trees);
        for (const auto& layer : layers) held.push_back(std::static_pointer_cast<Tolk::StateTree>(layer));
        for (const auto& [key, trees] : resourceLayers)
            for (const auto& layer : trees) held.push_back(std::static_pointer_cast<Tolk::StateTree>(layer));
        // Two trees fetched directly, then two each from the current resource trees, the layers
        // and the resource layers. A shortfall would let the closing loop pass while testing less.
        ASSERT_EQ(held.size(), 2u + 2u + 2u + 2u);
        for (const auto& tree : held) ASSERT_TRUE(tree);

        for (int which : order) {
            host.Release(which);
            for (const auto& tree : held) Exercise(*tree);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace StateManagerTest
