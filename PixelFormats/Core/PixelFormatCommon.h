#pragma once

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"

namespace Tolk {

// Marks a format object that is constant data: no constructor code runs for
// it and it is registered explicitly (the canonical formats).
struct ConstantFormatTag {};
inline constexpr ConstantFormatTag kConstantFormat{};

// The concrete class of every registered format: code and flags are template
// arguments, the name is the one data member. Base is the layout family
// (uncompressed pixel struct, block struct or several planes).
template <FormatCode Code, FormatFlags Flags, class Base>
class PixelFormatCommon : public Base {
public:
    // Registers the object; when the code is registered already (or the
    // registry is sealed) the object stays unregistered but works.
    explicit PixelFormatCommon(const char* name) : m_name(name) { GetPixelFormatRegistry().Register(Code, *this); }
    constexpr PixelFormatCommon(const char* name, ConstantFormatTag) noexcept : m_name(name) {}

    FormatCode GetCode() const override { return Code; }
    const char* GetName() const override { return m_name; }
    bool IsSRGB() const override { return Flags == FormatFlags::SRGB; }
    bool IsInteger() const override { return Flags == FormatFlags::Integer || Flags == FormatFlags::Scaled; }
    bool IsTypeless() const override { return Flags == FormatFlags::Typeless; }

private:
    const char* m_name;
};

}  // namespace Tolk
