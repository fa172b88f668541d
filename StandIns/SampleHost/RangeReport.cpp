/*
 * Prints what the state manager knows about the resources bound to ergs, as indented text. One
 * entry point asks for the render-target sets of all ergs at once, the other for the geometry of a
 * single erg, and both start from the erg ranges of GetApiRanges. The helpers each print one level
 * of the nested descriptors, from buffer to attribute to index.
 */
#include "StandIns/SampleHost/RangeReport.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SampleHost {
namespace {

constexpr std::size_t kShownIndices = 12;

std::ostream& operator<<(std::ostream& out, const ApiRange& range) {
    return out << range.begin_api_index << ".." << range.end_api_index;
}

void PrintTarget(std::ostream& out, const RenderTargetDescriptor& target) {
    // Slices print as first plus count: "2+3" stands for slices 2, 3 and 4.
    out << "    target " << target.resourceId << " \"" << target.name << "\": usage " << target.usage << ", slot "
        << target.slotIndex << ", category " << target.category << ", type "
        << static_cast<std::uint32_t>(target.textureType) << ", mip " << target.mipSlice << ", slices "
        << target.firstSlice << "+" << target.sliceCount << (target.isFloatOrNorm ? ", float or norm" : "") << '\n';
}

void PrintAttribute(std::ostream& out, const VertexAttribute& attribute) {
    // Only an entry with neither name nor format is padding. A named attribute whose format is
    // unknown goes on below and is printed with a note instead.
    if (attribute.semanticName.empty() && !attribute.format) {
        out << "      filler of " << attribute.fillerSize << " bytes\n";
        return;
    }
    out << "      " << attribute.semanticName << attribute.semanticIndex << ' '
        << (attribute.format ? attribute.format->GetName() : "(format not registered)") << " at ";
    // All bits set is Direct3D's append-aligned marker, not an offset, so it is put into words.
    if (attribute.alignedByteOffset == 0xFFFFFFFFu) {
        out << "the end of the one before";
    } else {
        out << attribute.alignedByteOffset;
    }
    out << '\n';
}

void PrintBuffer(std::ostream& out, const char* what, const GeometryBuffer& buffer) {
    out << "  " << what << ": " << buffer.resourceId << " \"" << buffer.name << "\", " << buffer.data.size()
        << " bytes\n";
    for (const VertexAttribute& attribute : buffer.attributes) PrintAttribute(out, attribute);
}

void PrintIndices(std::ostream& out, const SharedByteRange& data) {
    // The bytes are read as 32-bit indices and an incomplete tail is not counted: 10 bytes give 2
    // indices.
    const std::size_t count = data.size() / 4;
    out << "    " << count << " indices:";
    for (std::size_t i = 0; i < std::min(count, kShownIndices); ++i) {
        std::uint32_t index = 0;
        // Copied rather than read through a cast pointer, because the byte range need not be
        // aligned for a 32-bit read.
        std::memcpy(&index, data.begin() + 4 * i, sizeof index);
        out << ' ' << index;
    }
    // The dots appear only when something was cut off: 13 indices print 12 and the dots, 12 print
    // without them.
    out << (count > kShownIndices ? " ...\n" : "\n");
}

}  // namespace

void PrintRenderTargetSets(std::ostream& out, np::IStateManager& stateManager) {
    std::vector<RenderTargetSet> sets;
    const auto& ergs = stateManager.GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    stateManager.GetRenderTargetsForRanges(&sets, ergs);
    out << "Render-target sets: " << sets.size() << '\n';
    for (const RenderTargetSet& set : sets) {
        out << "  set " << set.id << ": " << set.range << '\n';
        for (const RenderTargetDescriptor& target : set.targets) PrintTarget(out, target);
    }
}

void PrintErgGeometry(std::ostream& out, np::IStateManager& stateManager, std::size_t ergIndex) {
    const auto& ergs = stateManager.GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    if (ergs.empty()) return;
    // With 2 ergs, a request for erg 2 falls back to erg 0. The heading names the index really
    // used.
    const std::size_t index = ergIndex < ergs.size() ? ergIndex : 0;
    const GeometryInfo geometry = stateManager.GetGeometryForRange(ergs[index], true);
    out << "Geometry of erg " << index << ":\n";
    if (!geometry.valid) {
        out << "  none\n";
        return;
    }
    out << "  topology " << geometry.topology << ", " << geometry.vertexBuffers.size() << " vertex buffers\n";
    for (std::size_t slot = 0; slot < geometry.vertexBuffers.size(); ++slot) {
        // The temporary string lives until the call returns, which is as long as PrintBuffer needs
        // the pointer.
        PrintBuffer(out, ("vertex buffer " + std::to_string(slot)).c_str(), geometry.vertexBuffers[slot]);
    }
    // Resource id 0 stands for no index buffer, as in a draw without indices.
    if (geometry.indexBuffer.resourceId != 0) {
        PrintBuffer(out, "index buffer", geometry.indexBuffer);
        PrintIndices(out, geometry.indexBuffer.data);
    }
}

}  // namespace SampleHost
