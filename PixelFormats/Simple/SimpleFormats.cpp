#include <array>
#include <cstddef>
#include <mutex>

#include "PixelFormats/Core/FormatBuilders.h"
#include "PixelFormats/Simple/FormatCatalogue.h"

namespace Tolk {
namespace {

// Catalogue order: DXGI, the OpenGL pairs (desktop, then ES), the OpenGL
// internal formats, Vulkan.
constexpr std::array<const CatalogueTable*, 5> kCatalogue = {
    &kDXGICatalogue, &kOpenGLPairCatalogue, &kOpenGLESPairCatalogue, &kOpenGLInternalCatalogue, &kVulkanCatalogue,
};

// Builds, in catalogue order, every row's object not built yet, so that after
// an exception a later call goes on from the row that threw.
void DoSimpleFormatsInternal() {
    static constinit std::mutex building;
    const std::lock_guard lock(building);
    for (const CatalogueTable* table : kCatalogue)
        for (std::size_t i = 0; i < table->rows.size(); ++i) table->slots[i].Build(table->api, table->rows[i]);
}

}  // namespace

void RegisterSimpleFormats() { DoSimpleFormatsInternal(); }

}  // namespace Tolk
