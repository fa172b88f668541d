/*
 * Turns environment variables into a mask of trace groups. Non-empty values are copied under the
 * API lock into a fixed buffer that is only appended to, so returned pointers stay valid, but
 * reading a variable again uses more space. The first variable found decides the mask: group list,
 * then profile, then check.
 */
#include "Utils/Tracing/TraceApi.h"
#include "Utils/Tracing/TraceLock.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

// Values of the variables read so far, kept for the rest of the process.
char g_values[4086];
std::size_t g_values_used = 0;

constexpr std::string_view kSeparators = ",; ";

std::uint32_t NamedGroups(std::string_view list) {
    std::uint32_t groups = 0;
    while (!list.empty()) {
        const std::size_t begin = list.find_first_not_of(kSeparators);
        if (begin == std::string_view::npos) break;
        list.remove_prefix(begin);
        // For the last word find_first_of gives npos, so substr takes the rest; unknown words add
        // no bits.
        const std::string_view word = list.substr(0, list.find_first_of(kSeparators));
        list.remove_prefix(word.size());
        for (const Tolk::Trace::GroupName& group : Tolk::Trace::kGroupNames)
            if (group.name == word) groups |= group.mask;
    }
    return groups;
}

}  // namespace

extern "C" {

const char* __zeb_read_env(const char* name) {
    if (!name) return nullptr;
    std::lock_guard lock(Tolk::Trace::g_api_lock);
    const char* value = std::getenv(name);
    if (!value) return nullptr;
    const std::size_t length = std::strlen(value);
    if (length == 0) return "";
    const std::size_t available = sizeof(g_values) - g_values_used;
    // The terminator needs a byte too: with 10 free, 9 characters fit and 10 are refused.
    if (length >= available) {
        __zeb_raise_error(__zeb_error_value_too_long, name, length, available == 0 ? std::size_t{0} : available - 1);
        return nullptr;
    }
    char* kept = g_values + g_values_used;
    std::memcpy(kept, value, length + 1);
    g_values_used += length + 1;
    return kept;
}

// Masks are combined with OR: "all" already holds every bit, and a group named
// twice counts once.
std::uint32_t __zeb_parse_groups() {
    using namespace Tolk::Trace;
    // An empty value is non-null, so an empty list still ends here with just AlwaysOnGroups().
    if (const char* list = __zeb_read_env(kGroupsVariable)) return NamedGroups(list) | AlwaysOnGroups();
    if (__zeb_read_env(kProfileVariable)) return 0x1E;
    if (__zeb_read_env(kCheckVariable)) return 0x203E;
    return 0;
}

}  // extern "C"
