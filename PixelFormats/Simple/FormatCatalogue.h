#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Simple/SimplePixelFormatBase.h"

// The uncompressed catalogue as data: one row per format (number, name, the
// class it is built as, flags), one table per API family. A row's class is
// chosen by a builder function, instantiated once per pixel struct (or per
// format class of its own), not once per format.
namespace Tolk {

// Room for one catalogue object: every catalogue class fits (ConstructIn
// checks), so each row's object lives in a static slot beside the row.
struct alignas(alignof(std::uint64_t)) FormatStorage {
    std::byte bytes[4 * sizeof(std::uint64_t)]{};
};

struct CatalogueRow;

// Constructs the row's object (which registers itself under `code`) in
// `storage` and returns it.
using BuildCatalogueFormat = const PixelFormat& (*)(FormatCode code, const CatalogueRow& row, FormatStorage& storage);

struct CatalogueRow {
    std::uint64_t number;  // the API's own enumeration value
    const char* name;
    BuildCatalogueFormat build;
    FormatFlags flags = FormatFlags::None;
};

// The home of one row's object: built once, it lives until the process ends
// (no destructor runs for it).
class CatalogueSlot {
public:
    // Builds the row's object unless an earlier call did. When the object's
    // registration throws, the slot stays empty for the next call.
    void Build(FormatApi api, const CatalogueRow& row) {
        if (m_format == nullptr) m_format = &row.build(MakeFormatCode(api, row.number), row, m_storage);
    }

private:
    FormatStorage m_storage;
    const PixelFormat* m_format = nullptr;
};

// A catalogue family: the rows of one API in catalogue order, a slot for each.
struct CatalogueTable {
    FormatApi api;
    std::span<const CatalogueRow> rows;
    std::span<CatalogueSlot> slots;
};

template <std::size_t N>
constexpr CatalogueTable MakeCatalogueTable(FormatApi api, const std::array<CatalogueRow, N>& rows,
                                            std::array<CatalogueSlot, N>& slots) {
    return {api, rows, slots};
}

namespace detail {

template <class F, class... Arguments>
F& ConstructIn(FormatStorage& storage, const Arguments&... arguments) {
    static_assert(sizeof(F) <= sizeof(FormatStorage) && alignof(F) <= alignof(FormatStorage));
    return *::new (static_cast<void*>(storage.bytes)) F(arguments...);
}

template <class P>
const PixelFormat& BuildOver(FormatCode code, const CatalogueRow& row, FormatStorage& storage) {
    return ConstructIn<CatalogueFormat<SimplePixelFormatBase<P>>>(storage, code, row.flags, row.name);
}

// F fixes its own code and flags; its row must name the same ones.
template <class F>
const PixelFormat& BuildOwnClass(FormatCode, const CatalogueRow& row, FormatStorage& storage) {
    return ConstructIn<F>(storage, row.name);
}

}  // namespace detail

// The row's format is the plain format over pixel struct P.
template <class P>
inline constexpr BuildCatalogueFormat Over = &detail::BuildOver<P>;

// The row's format has a class of its own, F, constructed from the name alone.
template <class F>
inline constexpr BuildCatalogueFormat OwnClass = &detail::BuildOwnClass<F>;

// Checks of a table, for static_assert beside its rows.
constexpr bool NumbersAscend(std::span<const CatalogueRow> rows) {
    return std::ranges::adjacent_find(rows, [](const CatalogueRow& a, const CatalogueRow& b) {
               return a.number >= b.number;
           }) == rows.end();
}

constexpr bool NumbersAreDistinct(std::span<const CatalogueRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].number == rows[j].number) return false;
    return true;
}

// The families, each defined beside its rows.
extern const CatalogueTable kDXGICatalogue;
extern const CatalogueTable kOpenGLPairCatalogue;
// The pairs of type HALF_FLOAT_OES, whose value only the OpenGL ES headers define.
extern const CatalogueTable kOpenGLESPairCatalogue;
extern const CatalogueTable kOpenGLInternalCatalogue;
extern const CatalogueTable kVulkanCatalogue;

}  // namespace Tolk
