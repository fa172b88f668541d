#pragma once

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"

namespace Tolk {

// What a format's flags answer; the scaled formats count as integer.
constexpr bool FlagsSaySRGB(FormatFlags flags) noexcept { return flags == FormatFlags::SRGB; }
constexpr bool FlagsSayInteger(FormatFlags flags) noexcept {
    return flags == FormatFlags::Integer || flags == FormatFlags::Scaled;
}
constexpr bool FlagsSayTypeless(FormatFlags flags) noexcept { return flags == FormatFlags::Typeless; }

// Marks a format object that is constant data: no constructor code runs for
// it and it is registered explicitly (the canonical formats).
struct ConstantFormatTag {};
inline constexpr ConstantFormatTag kConstantFormat{};

// The concrete class of a registered format whose code and flags are template
// arguments, the name its one data member. Base is the layout family
// (uncompressed pixel struct, block struct or several planes).
template <FormatCode Code, FormatFlags Flags, class Base>
class PixelFormatCommon : public Base {
public:
    static constexpr FormatCode kCode = Code;
    static constexpr FormatFlags kFlags = Flags;

    // Registers the object; when the code is registered already (or the
    // registry is sealed) the object stays unregistered but works.
    explicit PixelFormatCommon(const char* name) : m_name(name) { GetPixelFormatRegistry().Register(Code, *this); }
    constexpr PixelFormatCommon(const char* name, ConstantFormatTag) noexcept : m_name(name) {}

    FormatCode GetCode() const override { return Code; }
    const char* GetName() const override { return m_name; }
    bool IsSRGB() const override { return FlagsSaySRGB(Flags); }
    bool IsInteger() const override { return FlagsSayInteger(Flags); }
    bool IsTypeless() const override { return FlagsSayTypeless(Flags); }

private:
    const char* m_name;
};

// A registered format whose code and flags are data, so that one class serves
// every format over one layout (the uncompressed catalogue). It registers as
// PixelFormatCommon does.
template <class Base>
class CatalogueFormat final : public Base {
public:
    CatalogueFormat(FormatCode code, FormatFlags flags, const char* name) : m_code(code), m_name(name), m_flags(flags) {
        GetPixelFormatRegistry().Register(code, *this);
    }

    FormatCode GetCode() const override { return m_code; }
    const char* GetName() const override { return m_name; }
    bool IsSRGB() const override { return FlagsSaySRGB(m_flags); }
    bool IsInteger() const override { return FlagsSayInteger(m_flags); }
    bool IsTypeless() const override { return FlagsSayTypeless(m_flags); }

private:
    FormatCode m_code;
    const char* m_name;
    FormatFlags m_flags;
};

}  // namespace Tolk
