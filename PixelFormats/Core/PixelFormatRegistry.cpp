/*
 * Keeps the format objects in a vector sorted by code and finds them by binary search. Loading the
 * library creates the registry with the canonical formats; the first lookup by code runs the
 * built-in builders, whose format constructors call Register, and then seals the table. Until the
 * seal Find takes the mutex, after it Find reads without one.
 */
#include "PixelFormats/Core/PixelFormatRegistry.h"

#include <algorithm>

#include "PixelFormats/Core/CanonicalFormats.h"
#include "PixelFormats/Core/FormatBuilders.h"

namespace Tolk {
namespace {

bool CodeLess(const PixelFormatRegistry::Entry& entry, FormatCode code) { return entry.first < code; }

PixelFormatRegistry& FillBuiltInRegistry() {
    PixelFormatRegistry& registry = GetPixelFormatRegistry();
    FillPixelFormatRegistry(registry, kBuiltInFormatBuilders);
    return registry;
}

// Loading the library creates the registry with its canonical formats.
[[maybe_unused]] const PixelFormatRegistry& g_registryAtStartup = GetPixelFormatRegistry();

}  // namespace

bool PixelFormatRegistry::Register(FormatCode code, const PixelFormat& format) {
    const std::lock_guard lock(m_registration);
    // A relaxed load is enough here because Seal stores the flag under this same mutex.
    if (m_sealed.load(std::memory_order_relaxed)) return false;
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), code, CodeLess);
    if (at != m_entries.end() && at->first == code) return false;
    // Inserting at the lower bound keeps the order both searches need: with codes 2 and 5 held, 3
    // goes in before 5.
    m_entries.insert(at, Entry{code, &format});
    return true;
}

const PixelFormat* PixelFormatRegistry::FindUnlocked(FormatCode code) const {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), code, CodeLess);
    return at != m_entries.end() && at->first == code ? at->second : nullptr;
}

const PixelFormat* PixelFormatRegistry::Find(FormatCode code) const {
    // The acquire load pairs with the release store in Seal, so a thread that sees the flag also
    // sees every entry.
    if (IsSealed()) return FindUnlocked(code);
    const std::lock_guard lock(m_registration);
    return FindUnlocked(code);
}

std::vector<PixelFormatRegistry::Entry> PixelFormatRegistry::Entries() const {
    const std::lock_guard lock(m_registration);
    return m_entries;
}

std::size_t PixelFormatRegistry::Size() const {
    const std::lock_guard lock(m_registration);
    return m_entries.size();
}

void PixelFormatRegistry::Seal() {
    const std::lock_guard lock(m_registration);
    m_sealed.store(true, std::memory_order_release);
}

PixelFormatRegistry& GetPixelFormatRegistry() {
    static PixelFormatRegistry registry;
    // Seeding inside the first use keeps the canonical formats first whatever
    // order the process runs its static initialisers in.
    [[maybe_unused]] static const bool seeded = (RegisterCanonicalFormats(registry), true);
    return registry;
}

void FillPixelFormatRegistry(PixelFormatRegistry& registry, std::span<const PixelFormatBuilder> builders) {
    for (const PixelFormatBuilder build : builders) build();
    registry.Seal();
}

// A builder that looked a format up through here would re-enter this initialisation. If a builder
// throws, the static stays unset and the next call runs the fill again.
const PixelFormatRegistry& GetInitializedPixelFormatRegistry() {
    static const PixelFormatRegistry& filled = FillBuiltInRegistry();
    return filled;
}

const PixelFormat* GetPixelFormatByCode(FormatCode code) {
    const PixelFormat* format = GetInitializedPixelFormatRegistry().Find(code);
    return format != nullptr ? format : PixelFormat::UNDEFINED;
}

const PixelFormat* GetPixelFormatByDXGIFormat(std::uint32_t dxgiFormat) {
    return GetPixelFormatByCode(MakeFormatCode(FormatApi::DXGI, dxgiFormat));
}

}  // namespace Tolk
