#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A view of contiguous bytes with a shared owner that keeps them alive. Copies
// share the bytes; Clone makes bytes of its own. A range without an owner only
// points at bytes that somebody else keeps. As a position, a range stands for
// its begin.
class SharedByteRange {
public:
    using Owner = std::shared_ptr<std::vector<std::uint8_t>>;

    SharedByteRange() = default;
    SharedByteRange(const std::uint8_t* start, std::size_t size, Owner owner)
        : m_owner(std::move(owner)),
          m_begin(const_cast<std::uint8_t*>(start)),
          m_end(const_cast<std::uint8_t*>(start) + size) {}
    SharedByteRange(const SharedByteRange&) = default;
    SharedByteRange& operator=(const SharedByteRange&) = default;
    SharedByteRange(SharedByteRange&& other) noexcept
        : m_owner(std::move(other.m_owner)), m_begin(other.m_begin), m_end(other.m_end) {
        other.m_begin = other.m_end = nullptr;
    }
    SharedByteRange& operator=(SharedByteRange&& other) noexcept {
        if (this != &other) {
            m_owner = std::move(other.m_owner);
            m_begin = other.m_begin;
            m_end = other.m_end;
            other.Reset();
        }
        return *this;
    }
    ~SharedByteRange() = default;

    // A wrapper over bytes the caller owns and keeps alive.
    static SharedByteRange View(const void* start, std::size_t size) {
        return {static_cast<const std::uint8_t*>(start), size, Owner()};
    }
    // A range over a new vector of `size` zero bytes.
    static SharedByteRange Allocate(std::size_t size) {
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(size);
        std::uint8_t* start = bytes->data();
        return {start, size, std::move(bytes)};
    }

    SharedByteRange Copy() const { return *this; }
    void Reset() {
        m_owner.reset();
        m_begin = m_end = nullptr;
    }
    // A range over new bytes of its own; empty (no owner) when this one is empty.
    SharedByteRange Clone() const;

    // [begin + offset, begin + offset + length) over the same owner, clamped to
    // this range so that no offset or length can point outside it.
    SharedByteRange SubRange(std::uint64_t offset, std::uint64_t length) const {
        const std::uint64_t start = offset < size() ? offset : size();
        const std::uint64_t count = length < size() - start ? length : size() - start;
        return {m_begin + start, static_cast<std::size_t>(count), m_owner};
    }
    // [begin + n, end) over the same owner, clamped like SubRange.
    SharedByteRange DropFront(std::uint64_t n) const { return SubRange(n, size()); }
    // The empty range at this range's end, over the same owner: the end position of a byte walk.
    SharedByteRange End() const { return {m_end, 0, m_owner}; }

    std::uint8_t* begin() const { return m_begin; }
    std::uint8_t* end() const { return m_end; }
    std::uint8_t* data() const { return m_begin; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }
    const Owner& owner() const { return m_owner; }

    // Position semantics.
    std::uint8_t& operator*() const { return *m_begin; }
    SharedByteRange& operator++() {
        ++m_begin;
        return *this;
    }
    friend bool operator!=(const SharedByteRange& a, const SharedByteRange& b) {
        return a.m_begin != b.m_begin || a.m_end != b.m_end;
    }
    friend bool operator==(const SharedByteRange& a, const SharedByteRange& b) { return !(a != b); }

private:
    Owner m_owner;
    std::uint8_t* m_begin = nullptr;
    std::uint8_t* m_end = nullptr;
};

// Copies the bytes from `first` up to `last` to `destination`, which has room
// for them; returns the destination advanced past the last byte written.
SharedByteRange CopyBytes(SharedByteRange first, SharedByteRange last, SharedByteRange destination);
