/*
 * Keeps a list of error records for each thread and hands out results that point into it. Record
 * either starts the list afresh or links a new record to the last one as its cause. A container
 * copies such a chain out of the list and can later replay it into the list of whichever thread
 * asks.
 */
#include "Utils/Errors/Errors.h"

#include "Utils/Errors/ThreadStorage.h"
#include "Utils/Log/Alert.h"

#include <algorithm>

namespace error {

namespace {

constexpr failed_to_table failed_to_check{1};
constexpr is_not_table is_not_check{0};
// 1 | 6 << 2 | 7 << 9 | 34 << 18 is 0x19 + 0xE00 + 0x880000. The next check has no verb and low
// bits 0: 8 << 9 | 34 << 18.
static_assert(failed_to_check.Connect.To.Player.value == 0x880E19);
static_assert(is_not_check.Valid.Player.value == 0x881000);
static_assert(failed_to_check.Verb23.Qualifier65.Noun56.value == (1u | 23u << 2 | 65u << 9 | 56u << 18));

// Raw values 0 and 1 are plain states; a greater one is the address of a record.
bool is_record(result_t r) { return r.value() > 1; }

constexpr std::uint32_t kComparedBits = 0x07FFFFFF;

}  // namespace

constinit const failed_to_table FailedTo{1};
constinit const is_not_table IsNot{0};

// Distinct records are equal when the low 27 bits of their codes agree, whatever their place or
// cause. Both must still be alive, since their codes are read.
bool operator==(result_t a, result_t b) {
    if (a.m_value == b.m_value) return true;
    if (!is_record(a) || !is_record(b)) return false;
    return (a.record()->code & kComparedBits) == (b.record()->code & kComparedBits);
}

error_list_t& GetThreadErrors() {
    static const std::string key = "error_codes";
    auto* storage = Tolk::TLS::GetThreadStorage(true);
    if (auto* list = Tolk::TLS::GetValue<error_list_t>(storage, key)) return *list;
    return *Tolk::TLS::SetValue(storage, key, error_list_t{});
}

// A result that is no record empties the list. The handle returned points at the list's last
// element, so it lasts only until the list is next cleared.
result_t Record(const code_accessor_t* record, bool append, const char* function, const char* file,
                std::uint32_t line) {
    error_list_t& list = GetThreadErrors();
    if (!is_record(result_t(record))) {
        list.clear();
        return Ok;
    }
    // The record may live in this very list (a handle re-recorded), so copy it first.
    code_accessor_t copy = *record;
    if (append) {
        copy.cause = list.empty() ? nullptr : &list.back();
    } else {
        // A cause inside the list would dangle once the list is emptied.
        if (std::any_of(list.begin(), list.end(), [&](const code_accessor_t& kept) { return &kept == copy.cause; }))
            copy.cause = nullptr;
        list.clear();
    }
    copy.function = function ? function : "";
    copy.file = file ? file : "";
    copy.line = line;
    list.push_back(std::move(copy));
    return result_t(&list.back());
}

result_t Raise(const code_accessor_t& record, const char* function, const char* file, std::uint32_t line) {
    return Record(&record, false, function, file, line);
}

void container_t::set(result_t result) { m_snapshot = std::make_shared<internal_container_t>(result); }

// This is more than a read: with a snapshot that holds records, it replaces the calling thread's
// errors.
result_t container_t::get() { return m_snapshot ? m_snapshot->get() : Ok; }

bool container_t::empty() const { return !m_snapshot || m_snapshot->empty(); }

internal_container_t::internal_container_t(result_t result) {
    for (const code_accessor_t* r = result.record(); r; r = r->cause) {
        m_records.push_back(*r);
        // The cause points into the source thread's list; replay builds a new chain.
        m_records.back().cause = nullptr;
    }
}

void internal_container_t::set(result_t) {
    static int mute_token = 0;
    ::internal::alert("Tolk", "ERROR", "internal_container_t::set", __FILE__, __LINE__,
                      "::internal::unconditional_alert(): must not be called ever", &mute_token);
}

result_t internal_container_t::get() {
    result_t newest = Ok;
    bool append = false;
    // Records are stored newest first, so the walk runs backwards: for C caused by B caused by A,
    // A clears the list, then B and C are appended, each linked to the one before, and C's handle
    // is returned.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        newest = Record(&*it, append, nullptr, nullptr, 0);
        append = true;
    }
    return newest;
}

bool internal_container_t::empty() const { return m_records.empty(); }

}  // namespace error
