#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Tolk {

// A 16-byte tagged value: empty, or one value of any copyable type behind a
// virtual holder. A holder of at most 16 bytes (a vtable pointer and a value of
// up to 8 bytes) lives inside the variant; a larger one lives on the heap.
//
// Word 0 non-zero: the variant's bytes are the holder itself (word 0 is its
// vtable pointer, word 1 the value). Word 0 zero: word 1 points to a heap
// holder, or is zero for an empty variant.
//
// Variants cross module boundaries, so everything goes through the holder's
// virtual operations: a heap holder is freed by the module that made it, and
// types are also recognised by their run-time names.
class CVariantSimpleFlavor {
public:
    class IHolder {
    public:
        virtual void* GetValue() = 0;
        virtual const void* GetConstValue() const = 0;
        virtual const std::type_info& GetType() const = 0;
        // True for the held type, by identity or by run-time name.
        virtual bool IsType(const std::type_info& type) const = 0;
        virtual std::size_t GetValueSize() const = 0;
        // Below 17: stored inside the variant.
        virtual std::size_t GetHolderSize() const = 0;
        // Compares the values taking the other holder's value as this type;
        // callers check the types first.
        virtual bool Equals(const IHolder& other) const = 0;
        // Empties the target, then makes it hold a copy of this value.
        virtual void CopyTo(CVariantSimpleFlavor& target) const = 0;
        // Destroys and frees a heap holder in the module that made it.
        virtual void Delete() = 0;
        virtual ~IHolder() = default;
    };

    template <class T>
    class Holder;

    // A value getter of a binding row: a variant made from a raw field.
    using ValueGetter = CVariantSimpleFlavor (*)(const void* field);
    // A value setter of a binding row: the variant's value stored into a raw field.
    using ValueSetter = void (*)(void* field, const CVariantSimpleFlavor& value);

    constexpr CVariantSimpleFlavor() noexcept = default;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, CVariantSimpleFlavor>)
    explicit CVariantSimpleFlavor(T&& value) {
        Construct<std::decay_t<T>>(std::forward<T>(value));
    }

    CVariantSimpleFlavor(const CVariantSimpleFlavor& other) {
        if (const IHolder* holder = other.GetHolder()) holder->CopyTo(*this);
    }

    // Inline holders are moved through the holder; heap holders change owner.
    CVariantSimpleFlavor(CVariantSimpleFlavor&& other) noexcept { TakeOver(other); }

    CVariantSimpleFlavor& operator=(const CVariantSimpleFlavor& other) {
        if (this != &other) {
            // Copied aside first: the source may live inside this variant's value.
            CVariantSimpleFlavor copy(other);
            Reset();
            TakeOver(copy);
        }
        return *this;
    }

    CVariantSimpleFlavor& operator=(CVariantSimpleFlavor&& other) noexcept {
        if (this != &other) {
            CVariantSimpleFlavor taken(std::move(other));
            Reset();
            TakeOver(taken);
        }
        return *this;
    }

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, CVariantSimpleFlavor>)
    CVariantSimpleFlavor& operator=(T&& value) {
        return *this = CVariantSimpleFlavor(std::forward<T>(value));
    }

    ~CVariantSimpleFlavor() { Reset(); }

    // Destroys the value: in place when inline, through Delete() when on the heap.
    void Reset() noexcept {
        if (Word(0) != 0) {
            InlineHolder()->~IHolder();
        } else if (IHolder* holder = HeapHolder()) {
            holder->Delete();
        }
        std::memset(m_storage, 0, sizeof m_storage);
    }

    bool IsEmpty() const noexcept { return GetHolder() == nullptr; }

    const IHolder* GetHolder() const noexcept {
        return Word(0) != 0 ? InlineHolder() : HeapHolder();
    }

    // True when the held type has T's run-time name; an empty variant holds
    // std::nullptr_t for this test.
    template <class T>
    bool CompareType() const noexcept {
        const IHolder* holder = GetHolder();
        const std::type_info& held = holder ? holder->GetType() : typeid(std::nullptr_t);
        return std::strcmp(held.name(), typeid(T).name()) == 0;
    }

    // A copy of the held value; throws "Empty value is queried" or
    // "Type mismatch: '<T>' and '<held>'".
    template <class T>
    T Get() const {
        const IHolder* holder = GetHolder();
        if (!holder || !holder->IsType(typeid(T))) ThrowGetFailure<T>(holder);
        return *static_cast<const T*>(holder->GetConstValue());
    }

    // The held character pointer, read-only or mutable; throws the Get failure
    // for const char* otherwise.
    const char* GetCString() const;

    template <class T>
    [[noreturn]] static void ThrowGetFailure(const IHolder* holder) {
        ThrowGetFailure(typeid(T), holder);
    }
    [[noreturn]] static void ThrowGetFailure(const std::type_info& requested, const IHolder* holder);

    // Values of different types never compare equal.
    friend bool operator==(const CVariantSimpleFlavor& a, const CVariantSimpleFlavor& b);

    // The process-lifetime empty variant.
    static const CVariantSimpleFlavor& Empty() noexcept;

    // Field converters of the binding rows, one pair per field type (see FieldTraits).
    template <class Field>
    static CVariantSimpleFlavor& Make(CVariantSimpleFlavor& out, const void* field);
    template <class Field>
    static CVariantSimpleFlavor Make(const void* field);
    // Requires a variant of the field's value type; throws the Get failure and
    // leaves the field unchanged otherwise.
    template <class Field>
    static void Store(void* field, const CVariantSimpleFlavor& value);

private:
    template <class T>
    friend class Holder;

    static constexpr std::size_t kInlineLimit = 16;

    std::uint64_t Word(int index) const noexcept {
        std::uint64_t word;
        std::memcpy(&word, m_storage + 8 * index, sizeof word);
        return word;
    }
    IHolder* InlineHolder() const noexcept {
        return std::launder(reinterpret_cast<IHolder*>(const_cast<unsigned char*>(m_storage)));
    }
    IHolder* HeapHolder() const noexcept {
        IHolder* holder;
        std::memcpy(&holder, m_storage + 8, sizeof holder);
        return holder;
    }

    // Stores a new holder into this empty variant.
    template <class T, class... Args>
    void Construct(Args&&... args);

    // Moves the other variant's value into this empty one and empties it.
    void TakeOver(CVariantSimpleFlavor& other) noexcept {
        if (other.Word(0) != 0) {
            other.InlineHolder()->CopyTo(*this);
            other.Reset();
        } else {
            std::memcpy(m_storage, other.m_storage, sizeof m_storage);
            std::memset(other.m_storage, 0, sizeof other.m_storage);
        }
    }

    alignas(8) unsigned char m_storage[16]{};
};

using CVariant = CVariantSimpleFlavor;

static_assert(sizeof(CVariantSimpleFlavor) == 16);

template <class T>
class CVariantSimpleFlavor::Holder final : public CVariantSimpleFlavor::IHolder {
public:
    static constexpr bool kInline = sizeof(T) <= 8 && alignof(T) <= 8;

    template <class... Args>
    explicit Holder(Args&&... args) : m_value(std::forward<Args>(args)...) {
        // An empty marker's one byte is copied as it stands, which may be any
        // value; keep it zero, as the variant's unused bytes are.
        if constexpr (std::is_empty_v<T> && std::is_trivially_copyable_v<T>)
            std::memset(static_cast<void*>(&m_value), 0, sizeof(T));
    }

    void* GetValue() override { return &m_value; }
    const void* GetConstValue() const override { return &m_value; }
    const std::type_info& GetType() const override { return typeid(T); }
    bool IsType(const std::type_info& type) const override {
        return type == typeid(T) || std::strcmp(type.name(), typeid(T).name()) == 0;
    }
    std::size_t GetValueSize() const override { return sizeof(T); }
    std::size_t GetHolderSize() const override { return sizeof(Holder); }
    bool Equals(const IHolder& other) const override {
        if constexpr (std::is_empty_v<T>) {
            return true;
        } else {
            return m_value == *static_cast<const T*>(other.GetConstValue());
        }
    }
    void CopyTo(CVariantSimpleFlavor& target) const override {
        target.Reset();
        target.Construct<T>(m_value);
    }
    void Delete() override { delete this; }

private:
    T m_value;
};

template <class T, class... Args>
void CVariantSimpleFlavor::Construct(Args&&... args) {
    if constexpr (Holder<T>::kInline) {
        static_assert(sizeof(Holder<T>) <= kInlineLimit);
        ::new (static_cast<void*>(m_storage)) Holder<T>(std::forward<Args>(args)...);
    } else {
        IHolder* holder = new Holder<T>(std::forward<Args>(args)...);
        std::memcpy(m_storage + 8, &holder, sizeof holder);
    }
}

// How a raw field of a captured record becomes a variant and back: the
// variant type it is shown as, and how its bytes are read and written.
template <class Field>
struct FieldTraits {
    using Value = Field;
    static Value Read(const void* field) {
        Field raw;
        std::memcpy(static_cast<void*>(&raw), field, sizeof raw);
        return raw;
    }
    static void Write(void* field, const Value& value) {
        std::memcpy(field, static_cast<const void*>(&value), sizeof(Field));
    }
};

// Signed bytes are shown as int, sign-extended; the low 8 bits are stored back.
template <>
struct FieldTraits<std::int8_t> {
    using Value = int;
    static Value Read(const void* field) {
        std::int8_t raw;
        std::memcpy(&raw, field, sizeof raw);
        return raw;
    }
    static void Write(void* field, Value value) {
        const auto low = static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu);
        std::memcpy(field, &low, sizeof low);
    }
};

// A bool field is one byte: any non-zero byte reads as true (never copied as
// it stands, which could make an invalid bool); true is stored as 1.
template <>
struct FieldTraits<bool> {
    using Value = bool;
    static Value Read(const void* field) {
        unsigned char byte;
        std::memcpy(&byte, field, sizeof byte);
        return byte != 0;
    }
    static void Write(void* field, Value value) {
        const unsigned char byte = value ? 1 : 0;
        std::memcpy(field, &byte, sizeof byte);
    }
};

// A 32-bit Windows BOOL field, shown as bool: any non-zero value is true (a
// BOOL of 256 too); true is stored as 1 in all four bytes.
struct Bool32 {
    std::int32_t value;
};

template <>
struct FieldTraits<Bool32> {
    using Value = bool;
    static Value Read(const void* field) {
        std::int32_t raw;
        std::memcpy(&raw, field, sizeof raw);
        return raw != 0;
    }
    static void Write(void* field, Value value) {
        const std::int32_t raw = value ? 1 : 0;
        std::memcpy(field, &raw, sizeof raw);
    }
};

template <class Field>
CVariantSimpleFlavor& CVariantSimpleFlavor::Make(CVariantSimpleFlavor& out, const void* field) {
    out = CVariantSimpleFlavor(FieldTraits<Field>::Read(field));
    return out;
}

template <class Field>
CVariantSimpleFlavor CVariantSimpleFlavor::Make(const void* field) {
    return CVariantSimpleFlavor(FieldTraits<Field>::Read(field));
}

template <class Field>
void CVariantSimpleFlavor::Store(void* field, const CVariantSimpleFlavor& value) {
    FieldTraits<Field>::Write(field, value.Get<typename FieldTraits<Field>::Value>());
}

}  // namespace Tolk
