// The static part on its own: no tracing variable is set, so no collector is
// ever looked for.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Utils/Tracing/TraceScope.h"

// Traced operations named by their qualified names, as the module's are.
namespace tracing_names {
// A constructor has no return type, while Measure is const and takes a parameter, so the two cover
// different signatures. The expected task names hold neither return type, parameters nor const,
// for example tracing_names::Widget::Measure.
struct Widget {
    Widget() { TOLK_TRACE_FUNCTION(); }
    int Measure(int scale) const {
        TOLK_TRACE_FUNCTION();
        return scale;
    }
};
// The text becomes the task name as given, so it need not match the enclosing function or
// namespace.
void NamedExplicitly() { TOLK_TRACE_SCOPE("ostrum::qel::Factory::CreateDevice"); }
}  // namespace tracing_names

namespace {

using namespace TracingProbe;
using Tolk::Trace::Index;
using Tolk::Trace::kEntryCount;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs while the program's globals are initialised, before any test body, so whichever test makes
// the first traced call finds the variables unset.
const bool kEnvironmentSet = SetTracingEnvironment({});

// Sets variables for one case and unsets the four again afterwards, so that
// the binding, whenever it runs, finds none of them.
class ScopedVariables {
public:
    // SetTracingEnvironment unsets all four before it applies the list, so values inherited from
    // the caller's environment cannot leak into a case.
    explicit ScopedVariables(std::initializer_list<std::pair<const char*, const char*>> values) {
        SetTracingEnvironment(values);
    }
    ~ScopedVariables() { SetTracingEnvironment({}); }
};

// Null and empty are different inputs: an empty groups value gives 0xF00, while three unset
// variables give 0.
struct GroupCase {
    const char* groups;   // null: not set
    const char* profile;  // null: not set
    const char* check;    // null: not set
    std::uint32_t expected;
};

class GroupList : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupList, GivesTheMaskOfItsGroups) {
    const GroupCase& test = GetParam();
    ScopedVariables variables({});
    if (test.groups) setenv(Tolk::Trace::kGroupsVariable, test.groups, 1);
    if (test.profile) setenv(Tolk::Trace::kProfileVariable, test.profile, 1);
    if (test.check) setenv(Tolk::Trace::kCheckVariable, test.check, 1);
    EXPECT_EQ(__zeb_parse_groups(), test.expected);
}

// A groups value that is set starts from 0xF00, and each known name adds its bits: sync;mark gives
// 0xF00 | 0x10 | 0x08 = 0xF18. Names are case-sensitive, so Sync adds nothing; commas, semicolons
// and spaces separate them, alone or in runs. The overlong unknown name is skipped whole and
// arrays after it still counts, giving 0x4F00. Profile and check matter only when groups is unset,
// and profile then wins over check, so both together give 0x1E.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupList,
    testing::Values(GroupCase{"", nullptr, nullptr, 0xF00}, GroupCase{"sync;mark", nullptr, nullptr, 0xF18},
                    GroupCase{"all", nullptr, nullptr, 0xFFFFFFFF}, GroupCase{"Sync", nullptr, nullptr, 0xF00},
                    GroupCase{" ,;sync,, mark;", nullptr, nullptr, 0xF18},
                    GroupCase{"sync sync", nullptr, nullptr, 0xF10},
                    GroupCase{"all,structure", nullptr, nullptr, 0xFFFFFFFF},
                    GroupCase{"model,thread", nullptr, nullptr, 0xF84},
                    GroupCase{"structureandsomethingmuchlongerthananygroupnameatall,arrays", nullptr, nullptr, 0x4F00},
                    GroupCase{"jit", "1", "1", 0xF40}, GroupCase{nullptr, "1", nullptr, 0x1E},
                    GroupCase{nullptr, "", nullptr, 0x1E}, GroupCase{nullptr, nullptr, "1", 0x203E},
                    GroupCase{nullptr, "1", "1", 0x1E}, GroupCase{nullptr, nullptr, nullptr, 0}));

class ReadingVariables : public testing::Test {
protected:
    void SetUp() override { RecordErrors(); }
    // The variable belongs to the whole process, so it is removed here, where a failed ASSERT in
    // the test body cannot skip it.
    void TearDown() override { unsetenv(kName); }
    static constexpr const char* kName = "TOLK_TRACING_TEST_VALUE";
};

// setenv may replace the string that getenv handed out, so the reader has to return text of its
// own. The first pointer is compared after the change to show that it still reads first.
TEST_F(ReadingVariables, AValueIsKeptApartFromTheEnvironment) {
    setenv(kName, "first", 1);
    const char* kept = __zeb_read_env(kName);
    ASSERT_NE(kept, nullptr);
    setenv(kName, "second", 1);
    EXPECT_STREQ(kept, "first");
    EXPECT_STREQ(__zeb_read_env(kName), "second");
}

TEST_F(ReadingVariables, EmptyAndUnsetValuesDiffer) {
    setenv(kName, "", 1);
    const char* empty = __zeb_read_env(kName);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    unsetenv(kName);
    // An unset variable and a null name both answer null, so callers tell unset from empty by the
    // pointer, not by the text.
    EXPECT_EQ(__zeb_read_env(kName), nullptr);
    EXPECT_EQ(__zeb_read_env(nullptr), nullptr);
}

std::vector<int> g_codes_seen;
void RecordCodeOnly(__zeb_error_code code, va_list) { g_codes_seen.push_back(code); }

// Installing a handler returns the one it replaces, which lets the test put the earlier one back
// at the end. With null installed the second raise reaches no handler, so only the first code is
// in the list.
TEST(ErrorHandler, ReceivesRaisedErrorsAndIsReplaceable) {
    const __zeb_error_handler earlier = __zeb_install_error_handler(&RecordCodeOnly);
    __zeb_raise_error(__zeb_error_entry_missing, "library", "entry");
    EXPECT_EQ(__zeb_install_error_handler(nullptr), &RecordCodeOnly);
    __zeb_raise_error(__zeb_error_library_not_loaded, "library", "message");
    EXPECT_THAT(g_codes_seen, ElementsAre(__zeb_error_entry_missing));
    __zeb_install_error_handler(earlier);
}

// Creation looks for an existing record first: the same text returns the same record, while a name
// that differs in case or character width gets its own. A record fills only the name field of its
// width and leaves the other null.
TEST(Domains, OneRecordPerNameAndWidth) {
    __zeb_domain* narrow = __zeb_domain_createA_ptr("tests.domains");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(__zeb_domain_createA_ptr("tests.domains"), narrow);
    EXPECT_EQ(narrow->flags, 1);
    EXPECT_EQ(narrow->nameW, nullptr);
    EXPECT_EQ(narrow->collector_word, 0);
    EXPECT_EQ(narrow->collector_quad, 0u);

    __zeb_domain* wide = __zeb_domain_createW_ptr(L"tests.domains");
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(wide, narrow);
    EXPECT_EQ(wide->nameA, nullptr);
    EXPECT_STREQ(wide->nameW, L"tests.domains");
    EXPECT_EQ(__zeb_domain_createW_ptr(L"tests.domains"), wide);
    EXPECT_NE(__zeb_domain_createA_ptr("tests.Domains"), narrow);

    EXPECT_EQ(__zeb_domain_createA_ptr(nullptr), nullptr);
    EXPECT_EQ(__zeb_domain_createW_ptr(nullptr), nullptr);
}

// Matching works as for domains: text and width together identify a record, and a null text
// answers null.
TEST(StringHandles, OneRecordPerTextAndWidth) {
    __zeb_string_handle* narrow = __zeb_string_handle_createA_ptr("tests.text");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(__zeb_string_handle_createA_ptr("tests.text"), narrow);
    EXPECT_STREQ(narrow->textA, "tests.text");
    EXPECT_EQ(narrow->textW, nullptr);
    __zeb_string_handle* wide = __zeb_string_handle_createW_ptr(L"tests.text");
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(wide, narrow);
    EXPECT_EQ(__zeb_string_handle_createW_ptr(L"tests.text"), wide);
    EXPECT_EQ(__zeb_string_handle_createA_ptr(nullptr), nullptr);
    EXPECT_THAT(StringHandleTexts(), Contains("tests.text"));
}

// Both texts must be new to the process, or the calls would return older records. The links hold
// only while no other handle is created between the two calls or before the checks.
TEST(StringHandles, NewRecordsGoToTheEndOfTheList) {
    __zeb_string_handle* first = __zeb_string_handle_createA_ptr("tests.order.first");
    __zeb_string_handle* second = __zeb_string_handle_createA_ptr("tests.order.second");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
}

// A counter is found again only if name, domain, type and character width all agree. The four
// records made first serve as references for the lookups and comparisons below.
TEST(Counters, MatchByNameTypeAndDomain) {
    __zeb_counter* plain = __zeb_counter_createA_ptr("tests.counter", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type, __zeb_counter_untyped);
    EXPECT_EQ(plain->domainA, nullptr);
    __zeb_counter* in_domain = __zeb_counter_createA_ptr("tests.counter", "tests.domain");
    ASSERT_NE(in_domain, nullptr);
    EXPECT_STREQ(in_domain->domainA, "tests.domain");
    __zeb_counter* typed = __zeb_counter_create_typedA_ptr("tests.counter", nullptr, 3);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type, 3);
    __zeb_counter* wide = __zeb_counter_createW_ptr(L"tests.counter", L"tests.domain");
    ASSERT_NE(wide, nullptr);

    struct Case {
        __zeb_counter* found;
        __zeb_counter* expected;
    };
    // The calls repeat earlier keys. A create call without a type and a typed one given
    // __zeb_counter_untyped must meet in the same record.
    const Case cases[] = {
        {__zeb_counter_createA_ptr("tests.counter", nullptr), plain},
        {__zeb_counter_create_typedA_ptr("tests.counter", nullptr, __zeb_counter_untyped), plain},
        {__zeb_counter_createA_ptr("tests.counter", "tests.domain"), in_domain},
        {__zeb_counter_create_typedA_ptr("tests.counter", nullptr, 3), typed},
        {__zeb_counter_createW_ptr(L"tests.counter", L"tests.domain"), wide},
        {__zeb_counter_create_typedW_ptr(L"tests.counter", L"tests.domain", __zeb_counter_untyped), wide},
    };
    for (const Case& test : cases) EXPECT_EQ(test.found, test.expected);

    // Two further keys join the four: another domain, and type 3 combined with a domain. The loops
    // compare each of the 15 pairs once.
    const __zeb_counter* distinct[] = {plain, in_domain, typed, wide,
                                       __zeb_counter_createA_ptr("tests.counter", "tests.other"),
                                       __zeb_counter_create_typedA_ptr("tests.counter", "tests.domain", 3)};
    for (std::size_t i = 0; i < std::size(distinct); ++i)
        for (std::size_t j = i + 1; j < std::size(distinct); ++j) EXPECT_NE(distinct[i], distinct[j]) << i << " " << j;
    EXPECT_EQ(__zeb_counter_createA_ptr(nullptr, "tests.domain"), nullptr);
}

TEST(StateRecord, HoldsItsIdentityAndTheTable) {
    const __zeb_api_state& state = __zeb_api_state_record;
    const unsigned char magic[] = {0xED, 0xAB, 0xAB, 0xEC, 0x0D, 0xEE, 0xDA, 0x30};
    EXPECT_EQ(std::memcmp(state.magic, magic, sizeof(magic)), 0);
    EXPECT_EQ(state.version_major, 3);
    EXPECT_EQ(state.version_minor, 0);
    EXPECT_EQ(state.build_date, 20151119);
    EXPECT_EQ(state.table, __zeb_api_table);
    // null_value is itself a valid address; it is the pointer stored there that is null.
    ASSERT_NE(state.null_value, nullptr);
    EXPECT_EQ(*static_cast<const void* const*>(state.null_value), nullptr);
}

TEST(BindingTable, RowsPointAtTheirOwnVariablesAndEndWithANullName) {
    // Index kEntryCount is one past the last real row, and its null name lets a reader stop
    // without knowing the count.
    EXPECT_EQ(Row(kEntryCount).name, nullptr);
    EXPECT_EQ(Row(Entry::__zeb_task_begin).pointer_variable, static_cast<void*>(&__zeb_task_begin_ptr));
    EXPECT_EQ(Row(Entry::__zeb_task_begin).initial_function, Any(&__zeb_task_begin_stub));
    EXPECT_EQ(Row(Entry::__zeb_pause).initial_function, Any(&__zeb_pause_local));
    EXPECT_EQ(Row(Entry::__zeb_fsync_prepare).pointer_variable, static_cast<void*>(&__zeb_fsync_prepare_ptr));
    // Two rows carry this name, so a name alone does not identify a row. Their masks, 0x20 and
    // 0x10, decide which of the two pointer variables a group binds to the export.
    EXPECT_STREQ(Row(Entry::__zeb_fsync_prepare).name, "__zeb_sync_prepare");
    EXPECT_EQ(Row(Entry::__zeb_fsync_prepare).group_mask, 0x20u);
    EXPECT_EQ(Row(Entry::__zeb_sync_prepare).group_mask, 0x10u);
    // This mask has every bit but the lowest, so a group mask with any higher bit selects the row.
    // A mask of 0, as in the next check, is selected by none.
    EXPECT_EQ(Row(Entry::__zeb_api_version).group_mask, 0xFFFFFFFEu);
    EXPECT_EQ(Row(Entry::__zeb_module_loadW).group_mask, 0u);
    for (std::size_t index = 0; index < kEntryCount; ++index) {
        const __zeb_api_entry& row = Row(index);
        EXPECT_NE(row.initial_function, nullptr) << row.name;
        // Rows 0 to 16 fall back to their initial function when no export is bound, so their
        // pointers stay callable. From row 17 on the fallback is null, and callers have to test
        // the pointer first.
        EXPECT_EQ(row.null_function, index < 17 ? row.initial_function : nullptr) << row.name;
        for (std::size_t other = index + 1; other < kEntryCount; ++other)
            EXPECT_NE(row.pointer_variable, Row(other).pointer_variable) << row.name;
    }
}

TEST(WithoutCollector, TheFirstTracedCallSwitchesTheStubsOffWithoutLoadingAnything) {
    StartTracing();
    EXPECT_TRUE(Tolk::Trace::Initialised());
    EXPECT_EQ(LoadedCollector(), nullptr);
    // RTLD_NOLOAD gives a handle only for a library already in the process, so null shows that
    // binding did not load the default collector.
    EXPECT_EQ(dlopen(Tolk::Trace::kDefaultLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr);
    // The error list is shared by all tests of the process and may hold earlier entries. A failed
    // load or a missing entry would show up here as a different code.
    for (const RaisedError& error : RaisedErrors()) EXPECT_EQ(error.code, __zeb_error_value_too_long);
    EXPECT_EQ(__zeb_task_begin_ptr, nullptr);
    EXPECT_EQ(__zeb_task_end_ptr, nullptr);
    // Group mask 0 selects no row, so each pointer variable is expected to hold its row's null
    // function.
    EXPECT_THAT(RowsNotBoundByGroups(0), IsEmpty());
    EXPECT_EQ(__zeb_collector_init(nullptr, Tolk::Trace::kAllEntries), 0);
}

// Domain creation keeps its local function after binding, so a traced operation registers its
// names even though no task begins. The throwing operation's name is in the list although an
// exception ended it.
TEST(WithoutCollector, TracedOperationsStillGetTheirDomainAndNameHandle) {
    StartTracing();
    TracedOperation();
    EXPECT_THAT(DomainNames(), Contains("tolk.internal.low-level"));
    EXPECT_THAT(StringHandleTexts(), Contains(kTracedOperationName));
    EXPECT_THROW(ThrowingTracedOperation(), std::runtime_error);
    EXPECT_THAT(StringHandleTexts(), Contains(kThrowingOperationName));
    EXPECT_EQ(__zeb_domain_createA_ptr, &__zeb_domain_createA_local);
}

TEST(WithoutCollector, TaskNamesAreQualifiedFunctionNamesOrTheGivenText) {
    StartTracing();
    const tracing_names::Widget widget;
    EXPECT_EQ(widget.Measure(2), 2);
    tracing_names::NamedExplicitly();
    const std::vector<std::string> texts = StringHandleTexts();
    EXPECT_THAT(texts, Contains("tracing_names::Widget::Widget"));
    EXPECT_THAT(texts, Contains("tracing_names::Widget::Measure"));
    EXPECT_THAT(texts, Contains("ostrum::qel::Factory::CreateDevice"));
}

// Holds whether this call does the binding or an earlier test already has: either way the local
// pause sets the flag in the state record. Resume clears it again for later tests.
TEST(WithoutCollector, PauseBindsFirstThenPausesLocally) {
    __zeb_pause_ptr();
    EXPECT_TRUE(Tolk::Trace::Initialised());
    EXPECT_EQ(__zeb_api_state_record.paused, 1);
    __zeb_resume_ptr();
    EXPECT_EQ(__zeb_api_state_record.paused, 0);
}

// These pointers stay callable without a collector, so the calls need no null check. Run on its
// own, the test also shows that such calls are enough to bind.
TEST(WithoutCollector, ThreadNamingDoesNothingAndNameSettersAnswerZero) {
    __zeb_thread_set_nameA_ptr("worker");
    __zeb_thread_set_nameW_ptr(L"worker");
    __zeb_thread_ignore_ptr();
    __zeb_thr_ignore_ptr();
    __zeb_enable_attach_ptr();
    EXPECT_EQ(__zeb_thr_name_setA_ptr("worker", 6), 0);
    EXPECT_EQ(__zeb_thr_name_setW_ptr(L"worker", 6), 0);
    EXPECT_TRUE(Tolk::Trace::Initialised());
}

// The stubs are called by name because binding has switched their entries off. A caller that still
// holds a stub's address gets zero or null.
TEST(WithoutCollector, StubsOfSwitchedOffEntriesAnswerZero) {
    StartTracing();
    EXPECT_EQ(__zeb_get_timestamp_stub(), 0u);
    EXPECT_EQ(__zeb_frame_createA_stub("frame"), nullptr);
    EXPECT_EQ(__zeb_event_start_stub(3), 0);
    __zeb_task_end_stub(nullptr);
}

}  // namespace
