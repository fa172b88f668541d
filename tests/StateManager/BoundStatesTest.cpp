// The state tree of each distinct record shows exactly what binding that
// record alone shows, however the records before it were bound.

#include "tests/StateManager/CaptureFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <limits>
#include <string>
#include <vector>

namespace StateManagerTest {
namespace {

// Renders a variant as text for comparison. The fold tries the listed types in order and stops at
// the first match, giving the type's name, a colon and the value. A kind outside the list stays
// "?", so two different values of it would look equal; extend the list in DescribeValue when a new
// kind appears. The type name keeps a signed 3 apart from an unsigned 3.
template <class... Types>
std::string TextOf(const CVariant& value) {
    // An empty variant prints as "-", so a missing value differs from a value of an unlisted kind.
    std::string text = value.IsEmpty() ? "-" : "?";
    (void)((value.CompareType<Types>() ? (text = typeid(Types).name() + (":" + std::to_string(value.Get<Types>())),
                                          true)
                                       : false) ||
           ...);
    // Strings are handled apart from the fold because std::to_string has no overload for them.
    if (value.CompareType<std::string>()) text = "str:" + value.Get<std::string>();
    return text;
}

std::string DescribeValue(const CVariant& value) {
    return TextOf<bool, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, std::uint8_t, float, double>(value);
}

// Every node and attribute of a view as "ids/attribute=value" lines, in tree
// order; the ids are read through the names view.
std::vector<std::string> Lines(const Tolk::IVariantTreeNavigator& view, const Tolk::IVariantTreeNavigator& names) {
    std::vector<std::string> lines;
    // The vector serves as a stack of nodes still to visit, each with its path; the walk starts
    // from the null node with an empty path.
    std::vector<std::pair<INode*, std::string>> pending{{nullptr, ""}};
    while (!pending.empty()) {
        auto [node, path] = pending.back();
        pending.pop_back();
        for (IAttr* attribute = view.GetFirstAttribute(node); attribute; attribute = view.GetNext(attribute)) {
            lines.push_back(path + "@" + view.GetAttributeName(attribute).GetText() + "=" +
                            DescribeValue(view.GetAttributeValue(attribute)));
        }
        std::vector<std::pair<INode*, std::string>> children;
        for (INode* child = view.GetFirstChild(node); child; child = view.GetNext(child)) {
            // The same node handle is used on both views, so names must cover the nodes of view. A
            // child without a string id gets "-" as its path part.
            const CVariant& id = names.GetAttributeValue(child, "id");
            children.push_back({child, path + "/" + (id.CompareType<std::string>() ? id.Get<std::string>() : "-")});
        }
        // Children go on in reverse because the stack pops from the back: for A and B, B is pushed
        // first, so A and its whole subtree are listed before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return lines;
}

using ListChange = std::function<void(CommandListObject&)>;

// Draws all the records in one capture, then each list again in a capture of its own, and compares
// the two results as text lines. A value left over from an earlier record would show as a
// differing line.
TEST(BoundStates, EachDistinctRecordShowsWhatItsOwnBindingShows) {
    Frame frame;
    auto seven = frame.Pipeline(7);
    auto extended = frame.Pipeline(8);
    extended->creationKind = 12;
    extended->viewInstanceLocations = {{1, 2}};
    // Frame::Pipeline has already called Finish, so it is called again once the two fields have
    // changed.
    extended->Finish();
    // NaN is unequal even to itself, so a comparison by float value would never find this height
    // unchanged. The text lines can still match, since they compare the printed form.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each change is applied to a fresh list, so entries do not build on each other; only the
    // binding order links them. The viewport width, for example, runs 640, 17, 0 and then 640
    // again in the fourth entry, where the stencil reference is 3.
    const std::vector<std::pair<std::shared_ptr<GraphicsPipelineObject>, ListChange>> ergs = {
        {seven, [](CommandListObject&) {}},
        {seven, [](CommandListObject& list) { list.viewports[0].Width = 17; }},
        {seven, [](CommandListObject& list) { list.viewports[0].Width = 0; }},  // back to the default value
        {seven, [](CommandListObject& list) { list.stencilRef = 3; }},
        {seven, [](CommandListObject& list) { list.blendFactor = {0.5f, 1, 1, 0.25f}; }},
        {seven, [&](CommandListObject& list) { list.viewports[0].Height = nan; }},
        {seven, [](CommandListObject& list) { list.viewports.push_back({1, 2, 3, 4, 0, 1}); }},
        {seven, [](CommandListObject& list) { list.viewports = {{1, 2, 30, 4, 0, 1}, {5, 6, 7, 8, 0, 1}}; }},
        {seven, [](CommandListObject& list) { list.scissorRects = {{0, 0, 8, 8}}; }},
        {seven, [](CommandListObject& list) { list.scissorRects = {{0, 1, 8, 8}}; }},
        {frame.Pipeline(9), [](CommandListObject& list) { list.scissorRects = {{0, 1, 8, 8}}; }},
        {extended, [](CommandListObject& list) { list.depthBounds = {0.25f, 0.5f}; }},
        {extended, [](CommandListObject& list) { list.depthBounds = {0.25f, 0.75f}; }},
        {extended, [](CommandListObject& list) { list.viewInstanceMask = 6; }},
        // Sample positions take no part in telling records apart.
        {seven, [](CommandListObject& list) { list.samplePositions = {{1, -1}}, list.stencilRef = 11; }},
        {seven, [](CommandListObject& list) { list.samplePositions = {{2, -1}}, list.stencilRef = 12; }},
        {seven, [](CommandListObject& list) { list.shadingRate = {4, {1, 2}}; }},
    };
    DeviceInformation device;
    // Sets bits 4 and 6, which is 0x50. Both openings get the same device, so it cannot cause a
    // difference between them.
    device.feature_flags = (1u << 4) | (1u << 6);
    std::vector<std::uint32_t> ends;
    std::vector<std::shared_ptr<CommandListObject>> lists;
    for (const auto& [pipeline, change] : ergs) {
        auto list = frame.List(pipeline);
        change(*list);
        // The lists are kept so that the second loop draws the very same objects, with equal ids
        // and state.
        lists.push_back(list);
        ends.push_back(frame.Draw(list));
    }
    const Opened together = Open(frame.builder.Build(), &device);

    for (std::size_t i = 0; i < ergs.size(); ++i) {
        SCOPED_TRACE(i);
        Frame alone;
        // The index belongs to the small capture and usually differs from ends[i], so each
        // capture's groups are looked up with its own index.
        const std::uint32_t end = alone.Draw(lists[i]);
        const Opened single = Open(alone.builder.Build(), &device);
        // The comparison is made on the parent layer of the group's state, not on the group's own
        // layer.
        const auto& boundTogether = together.Group(ends[i]).state->GetParent();
        const auto& boundAlone = single.Group(end).state->GetParent();
        const Tolk::IVariantTreeNavigator& viewTogether = *boundTogether->GetModifiedTree();
        const Tolk::IVariantTreeNavigator& viewAlone = *boundAlone->GetModifiedTree();
        // The diff tree is listed with ids taken from the modified view, so its lines carry the
        // same paths as the full listing below.
        EXPECT_EQ(Lines(boundTogether->GetDiffTree(), viewTogether), Lines(boundAlone->GetDiffTree(), viewAlone));
        EXPECT_EQ(Lines(viewTogether, viewTogether), Lines(viewAlone, viewAlone));
    }
}

}  // namespace
}  // namespace StateManagerTest
