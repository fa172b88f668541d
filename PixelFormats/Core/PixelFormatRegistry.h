#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"

namespace Tolk {

// The table from code to format object, ascending by code. It does not own the
// formats. Registrations are serialised; once sealed (at the end of the
// one-time fill) the table never changes again, so lookups read it without a lock.
class PixelFormatRegistry {
public:
    using Entry = std::pair<FormatCode, const PixelFormat*>;

    PixelFormatRegistry() = default;
    PixelFormatRegistry(const PixelFormatRegistry&) = delete;
    PixelFormatRegistry& operator=(const PixelFormatRegistry&) = delete;

    // Enters (code, format) unless the code is present (the first registration
    // wins) or the registry is sealed. True when the entry was added.
    bool Register(FormatCode code, const PixelFormat& format);
    // The format registered under exactly `code`, or null.
    const PixelFormat* Find(FormatCode code) const;
    // The entries in ascending code order.
    std::vector<Entry> Entries() const;
    std::size_t Size() const;

    // After this, Register refuses every entry.
    void Seal();
    bool IsSealed() const { return m_sealed.load(std::memory_order_acquire); }

private:
    const PixelFormat* FindUnlocked(FormatCode code) const;

    mutable std::mutex m_registration;
    std::vector<Entry> m_entries;
    std::atomic<bool> m_sealed{false};
};

// A builder constructs its format objects, each once per process; their
// constructors register them. Builders must not look formats up.
using PixelFormatBuilder = void (*)();

// The process-wide registry, created on first use holding the seven canonical formats.
PixelFormatRegistry& GetPixelFormatRegistry();

// Runs the builders in order, then seals the registry. An exception from a
// builder leaves the registry unsealed and reaches the caller.
void FillPixelFormatRegistry(PixelFormatRegistry& registry, std::span<const PixelFormatBuilder> builders);

// The process-wide registry after its one-time fill by the built-in builders.
// Concurrent first callers wait for the fill; afterwards it costs no lock.
const PixelFormatRegistry& GetInitializedPixelFormatRegistry();

// Never null: an unregistered code yields UNDEFINED.
const PixelFormat* GetPixelFormatByCode(FormatCode code);
const PixelFormat* GetPixelFormatByDXGIFormat(std::uint32_t dxgiFormat);

}  // namespace Tolk
