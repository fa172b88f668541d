#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// The vtable entry of a virtual member function. Itanium C++ ABI: a pointer to
// a virtual member function holds 1 + the byte offset of its vtable entry in
// its first word. A virtual destructor takes two entries (complete and
// deleting), so a slot listed after a destructor sits one entry further on.
template <class Member>
std::size_t VtableEntry(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t first = 0;
    std::memcpy(&first, &member, sizeof first);
    EXPECT_EQ(first % sizeof(void*), 1u) << "not a virtual member function";
    return (first - 1) / sizeof(void*);
}

// One operation's vtable entry and the entry its callers expect.
struct SlotCase {
    const char* operation;
    std::size_t entry;
    std::size_t expected;
};

inline void ExpectSlots(const std::vector<SlotCase>& cases) {
    for (const SlotCase& c : cases) EXPECT_EQ(c.entry, c.expected) << c.operation;
}

}  // namespace testsupport
