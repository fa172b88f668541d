#pragma once

#include "Utils/Errors/ErrorWords.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace error {

// A failure record: the code, its text, where it was raised and the older
// record it was appended to. The code comes first, so a record's address is
// also the address of its code.
struct code_accessor_t {
    std::uint32_t code = 0;
    std::string text;
    std::string function;
    std::string file;
    std::uint32_t line = 0;
    const code_accessor_t* cause = nullptr;

    code_accessor_t() = default;
    code_accessor_t(std::uint32_t code_value, std::string record_text)
        : code(code_value), text(std::move(record_text)) {}
};

// Field layout of a 32-bit code: kind | verb << 2 | qualifier << 9 | noun << 18.
struct code_field {
    unsigned shift;
    std::uint32_t mask;
};
inline constexpr code_field kind_field{0, 0x3};
inline constexpr code_field verb_field{2, 0x7F};
inline constexpr code_field qualifier_field{9, 0x1FF};
inline constexpr code_field noun_field{18, 0x1FF};

constexpr std::uint32_t with_field(std::uint32_t seed, code_field field, std::uint32_t position) {
    return (seed & ~(field.mask << field.shift)) | ((position & field.mask) << field.shift);
}

// One code of a table. Used as a call with a text it yields a record with that
// text; used as it stands it converts to a record with an empty text.
struct code_t {
    std::uint32_t value = 0;

    code_accessor_t operator()(std::string text) const { return {value, std::move(text)}; }
    operator code_accessor_t() const { return {value, std::string()}; }
};

namespace detail {

template <class Member>
struct level_counter;

struct noun_level {
#define TOLK_DECLARE_MEMBER(name, position) code_t name{};
    TOLK_ERROR_NOUNS(TOLK_DECLARE_MEMBER)
#undef TOLK_DECLARE_MEMBER

    constexpr explicit noun_level(std::uint32_t seed) {
#define TOLK_SET_MEMBER(name, position) name = code_t{with_field(seed, noun_field, position)};
        TOLK_ERROR_NOUNS(TOLK_SET_MEMBER)
#undef TOLK_SET_MEMBER
    }
};

struct qualifier_level {
#define TOLK_DECLARE_MEMBER(name, position) noun_level name{0};
    TOLK_ERROR_QUALIFIERS(TOLK_DECLARE_MEMBER)
#undef TOLK_DECLARE_MEMBER

    constexpr explicit qualifier_level(std::uint32_t seed) {
#define TOLK_SET_MEMBER(name, position) name = noun_level{with_field(seed, qualifier_field, position)};
        TOLK_ERROR_QUALIFIERS(TOLK_SET_MEMBER)
#undef TOLK_SET_MEMBER
    }
};

struct verb_level {
#define TOLK_DECLARE_MEMBER(name, position) qualifier_level name{0};
    TOLK_ERROR_VERBS(TOLK_DECLARE_MEMBER)
#undef TOLK_DECLARE_MEMBER

    constexpr explicit verb_level(std::uint32_t seed) {
#define TOLK_SET_MEMBER(name, position) name = qualifier_level{with_field(seed, verb_field, position)};
        TOLK_ERROR_VERBS(TOLK_SET_MEMBER)
#undef TOLK_SET_MEMBER
    }
};

#define TOLK_COUNT_MEMBER(name, position) +1
inline constexpr std::size_t verb_count = 0 TOLK_ERROR_VERBS(TOLK_COUNT_MEMBER);
inline constexpr std::size_t qualifier_count = 0 TOLK_ERROR_QUALIFIERS(TOLK_COUNT_MEMBER);
inline constexpr std::size_t noun_count = 0 TOLK_ERROR_NOUNS(TOLK_COUNT_MEMBER);
#undef TOLK_COUNT_MEMBER

static_assert(verb_count == 24 && qualifier_count == 66 && noun_count == 57);
static_assert(sizeof(noun_level) == noun_count * sizeof(code_t));
static_assert(sizeof(qualifier_level) == qualifier_count * sizeof(noun_level));
static_assert(sizeof(verb_level) == verb_count * sizeof(qualifier_level));

}  // namespace detail

using failed_to_table = detail::verb_level;
using is_not_table = detail::qualifier_level;

// Process-lifetime code tables, constant-initialised at load.
extern const failed_to_table FailedTo;
extern const is_not_table IsNot;

// The 8-byte result of every fallible operation: null for success, 1 for a
// failure without a record, otherwise the address of the newest record in the
// error list of the thread that produced it.
class result_t {
public:
    constexpr result_t() = default;
    constexpr explicit result_t(std::uintptr_t value) : m_value(value) {}
    explicit result_t(const code_accessor_t* record) : m_value(reinterpret_cast<std::uintptr_t>(record)) {}

    // The record behind the handle; null for Ok and Fail.
    const code_accessor_t* record() const {
        return m_value > 1 ? reinterpret_cast<const code_accessor_t*>(m_value) : nullptr;
    }
    constexpr std::uintptr_t value() const { return m_value; }

    // Identical handles are equal; otherwise two records are equal when their codes agree.
    friend bool operator==(result_t a, result_t b);

private:
    std::uintptr_t m_value = 0;
};
static_assert(sizeof(result_t) == 8);

inline constexpr result_t Ok{std::uintptr_t{0}};
inline constexpr result_t Fail{std::uintptr_t{1}};

using error_list_t = std::list<code_accessor_t>;

// The calling thread's error list, created empty on first use.
error_list_t& GetThreadErrors();

// Records a copy of the record as the thread's only error and returns its handle.
result_t Raise(const code_accessor_t& record, const char* function, const char* file, std::uint32_t line);

// Records a copy of the record (null or Fail empties the list and yields Ok);
// with append the copy's cause becomes the list's previous last record.
result_t Record(const code_accessor_t* record, bool append, const char* function, const char* file,
                std::uint32_t line);
inline result_t Record(result_t handle, bool append, const char* function, const char* file,
                       std::uint32_t line) {
    return Record(handle.record(), append, function, file, line);
}

class internal_container_t;

// A shared snapshot of an error chain, carried by per-item results and replayed
// into whichever thread reads the item.
class container_t {
public:
    container_t() = default;
    container_t(const container_t&) = default;
    container_t& operator=(const container_t&) = default;
    virtual ~container_t() = default;

    virtual void set(result_t result);
    virtual result_t get();
    virtual bool empty() const;

private:
    std::shared_ptr<internal_container_t> m_snapshot;
};

// The snapshot itself: record copies, newest first.
class internal_container_t : public container_t {
public:
    explicit internal_container_t(result_t result);

    void set(result_t result) override;
    result_t get() override;
    bool empty() const override;

    const std::list<code_accessor_t>& records() const { return m_records; }

private:
    std::list<code_accessor_t> m_records;
};

}  // namespace error
