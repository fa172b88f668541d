/*
 * Checks how error codes are composed, how records are kept per thread, how they move between
 * threads and how alerts name their function. Raising an error replaces the calling thread's list
 * with one record and returns a handle into that list, while Record with its flag set adds to the
 * list and links the older record as cause. A container copies such a chain out, so it can be
 * replayed later or on another thread. A handle is good only as long as its thread's list keeps
 * the record, and several tests turn on that.
 */
#include "Utils/Errors/Errors.h"
#include "Utils/Log/Alert.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct CodeCase {
    const char* name;
    std::uint32_t code;
    std::uint32_t expected;
};

TEST(ErrorCodes, TablesComposeKindAndWordPositions) {
    // A code packs four numbers: the kind in bits 0 and 1, the verb from bit 2, the qualifier from
    // bit 9 and the noun from bit 18. 0x880E19 is 1 | 6 << 2 | 7 << 9 | 34 << 18. IsNot is kind 0
    // and has no verb, so 0x881000 is 8 << 9 | 34 << 18, with the same noun 34.
    const CodeCase cases[] = {
        {"FailedTo.Connect.To.Player", error::FailedTo.Connect.To.Player.value, 0x880E19},
        {"IsNot.Valid.Player", error::IsNot.Valid.Player.value, 0x881000},
        {"FailedTo.Load.The.Library", error::FailedTo.Load.The.Library.value, 1u | 13u << 2 | 6u << 9 | 26u << 18},
        {"FailedTo.Verb5.The.Noun44", error::FailedTo.Verb5.The.Noun44.value, 1u | 5u << 2 | 6u << 9 | 44u << 18},
        {"FailedTo.Get.Qualifier30.Noun52", error::FailedTo.Get.Qualifier30.Noun52.value,
         1u | 11u << 2 | 30u << 9 | 52u << 18},
        {"IsNot.Initialized.Pointer", error::IsNot.Initialized.Pointer.value, 3u << 9 | 36u << 18},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.name;
}

TEST(ErrorCodes, CallWithTextMakesRecordWithThatText) {
    const error::code_accessor_t with_text = error::FailedTo.Load.The.Library("brevane");
    EXPECT_EQ(with_text.text, "brevane");
    // A code used without a call converts to a record too, with empty text and no cause.
    const error::code_accessor_t without = error::IsNot.Valid.Player;
    EXPECT_EQ(without.text, "");
    EXPECT_EQ(without.code, 0x881000u);
    EXPECT_EQ(without.cause, nullptr);
}

TEST(Raise, StoresOneRecordWithLocation) {
    auto r = error::Raise(error::FailedTo.Load.The.Library("brevane"), "f", "file.cpp", 12);
    ASSERT_NE(r.record(), nullptr);
    EXPECT_EQ(r.record()->text, "brevane");
    EXPECT_EQ(r.record()->function, "f");
    EXPECT_EQ(r.record()->file, "file.cpp");
    EXPECT_EQ(r.record()->line, 12u);
    // Takes the place of the first record, so only the second handle is read from here on. Null
    // function and file names are stored as empty strings.
    auto second = error::Raise(error::IsNot.Valid.Player, nullptr, nullptr, 0);
    ASSERT_EQ(error::GetThreadErrors().size(), 1u);
    EXPECT_EQ(second.record()->function, "");
    EXPECT_EQ(second.record()->file, "");
    EXPECT_EQ(second.record()->line, 0u);
    EXPECT_EQ(second.record()->cause, nullptr);
}

TEST(Raise, RecordingFailOrNullEmptiesTheList) {
    error::Raise(error::IsNot.Valid.Player, nullptr, nullptr, 0);
    // Fail carries no record, so there is nothing to store: the list is emptied and the result is
    // Ok, not Fail. The null record below does the same even with the keep flag set.
    EXPECT_EQ(error::Record(error::Fail, false, nullptr, nullptr, 0), error::Ok);
    EXPECT_TRUE(error::GetThreadErrors().empty());
    error::Raise(error::IsNot.Valid.Player, nullptr, nullptr, 0);
    EXPECT_EQ(error::Record(static_cast<const error::code_accessor_t*>(nullptr), true, nullptr, nullptr, 0),
              error::Ok);
    EXPECT_TRUE(error::GetThreadErrors().empty());
}

TEST(Raise, ReRecordingTheThreadsOwnRecordIsSafe) {
    auto r = error::Raise(error::IsNot.Valid.Player("x"), "f", nullptr, 1);
    // The source record lives in the very list that is emptied here, so it has to be copied first.
    // Text survives, while the location is replaced by the new one.
    auto again = error::Record(r, false, "g", nullptr, 2);
    ASSERT_NE(again.record(), nullptr);
    EXPECT_EQ(again.record()->text, "x");
    EXPECT_EQ(again.record()->function, "g");
}

TEST(Raise, RaisingARecordOfTheThreadsOwnChainLeavesNoLinkIntoTheEmptiedList) {
    error::container_t chain;
    error::Raise(error::IsNot.Valid.Erg("older"), nullptr, nullptr, 0);
    const error::code_accessor_t newer = error::IsNot.Valid.Data("newer");
    // The flag keeps the older record and makes it the cause of the newer one.
    chain.set(error::Record(&newer, true, nullptr, nullptr, 0));
    const error::result_t replayed = chain.get();
    ASSERT_NE(replayed.record()->cause, nullptr);
    // Passes a record from inside the list whose cause points at its neighbour. Raising drops that
    // neighbour, so the stored copy must lose its cause or it would point at a destroyed record.
    const auto raised = error::Raise(*replayed.record(), "f", nullptr, 1);
    ASSERT_EQ(error::GetThreadErrors().size(), 1u);
    EXPECT_EQ(raised.record()->text, "newer");
    EXPECT_EQ(raised.record()->cause, nullptr);
}

TEST(ResultEquality, ComparesCodesOfRecords) {
    EXPECT_EQ(error::Ok, error::Ok);
    EXPECT_EQ(error::Fail, error::Fail);
    EXPECT_FALSE(error::Ok == error::Fail);
    auto mine = error::Raise(error::IsNot.Valid.Player("a"), nullptr, nullptr, 0);
    EXPECT_FALSE(mine == error::Ok);
    EXPECT_FALSE(mine == error::Fail);
    error::result_t theirs;
    std::thread([&] {
        theirs = error::Raise(error::IsNot.Valid.Player("b"), nullptr, nullptr, 0);
        // Equality goes by code, so the texts a and b make no difference. The comparison stays
        // inside the thread because the handle points into that thread's list, which is gone after
        // the join.
        EXPECT_TRUE(mine == theirs);
        EXPECT_FALSE(error::Raise(error::IsNot.Valid.Erg, nullptr, nullptr, 0) == mine);
    }).join();
}

TEST(Container, EmptyContainersReplayOk) {
    error::container_t plain;
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(plain.get(), error::Ok);
    // Neither handle has a record, so a stored Fail replays as Ok.
    for (auto handle : {error::Ok, error::Fail}) {
        error::container_t c;
        c.set(handle);
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(c.get(), error::Ok);
    }
}

TEST(Container, ReplayOnAnotherThreadKeepsCodeAndTextWithoutLocation) {
    error::container_t c;
    c.set(error::Raise(error::FailedTo.Load.The.Library("brevane"), "f", "file", 3));
    EXPECT_FALSE(c.empty());
    std::thread([&] {
        // The new thread starts with an empty list, and get rebuilds the record there from the
        // container's copy. Code and text travel along; function, file and line do not.
        auto r = c.get();
        ASSERT_NE(r.record(), nullptr);
        EXPECT_EQ(r.record()->code, error::FailedTo.Load.The.Library.value);
        EXPECT_EQ(r.record()->text, "brevane");
        EXPECT_EQ(r.record()->function, "");
        EXPECT_EQ(r.record()->line, 0u);
    }).join();
}

TEST(Container, ReplayOfAChainRebuildsCausesOldestFirst) {
    error::container_t three;
    {
        error::Raise(error::IsNot.Valid.Erg("1"), nullptr, nullptr, 0);
        const error::code_accessor_t second = error::IsNot.Valid.Data("2");
        const error::code_accessor_t third = error::IsNot.Valid.Result("3");
        error::Record(&second, true, nullptr, nullptr, 0);
        three.set(error::Record(&third, true, nullptr, nullptr, 0));
    }
    // Replaces the list that held the original chain, so what get returns can only come from the
    // container's own copy.
    error::Raise(error::IsNot.Valid.Player, nullptr, nullptr, 0);
    auto newest = three.get();
    const auto& list = error::GetThreadErrors();
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    // The causes are plain pointers to neighbours in this list, so they are checked by address,
    // from the oldest at the front to the newest at the back.
    const error::code_accessor_t* oldest = &*it;
    EXPECT_EQ(oldest->text, "1");
    EXPECT_EQ(oldest->cause, nullptr);
    const error::code_accessor_t* middle = &*++it;
    EXPECT_EQ(middle->text, "2");
    EXPECT_EQ(middle->cause, oldest);
    EXPECT_EQ(newest.record()->text, "3");
    EXPECT_EQ(newest.record()->cause, middle);
}

TEST(Container, SnapshotSetOnItselfChangesNothing) {
    error::internal_container_t snapshot(error::Raise(error::IsNot.Valid.Erg("1"), nullptr, nullptr, 0));
    // Setting Ok does not clear a snapshot that already holds an error.
    snapshot.set(error::Ok);
    EXPECT_FALSE(snapshot.empty());
}

TEST(Alert, QualifiedFunctionNames) {
    // Return type, parameters and trailing qualifiers are cut off, but template arguments in the
    // name stay. Spaces and brackets alone cannot mark the ends: map<int, int> has a space inside
    // the return type, and operator bool and operator() have them in the name. Lambdas are
    // reported as the function around them.
    const std::pair<const char*, const char*> cases[] = {
        {"void error::internal_container_t::set(error::result_t)", "error::internal_container_t::set"},
        {"const char* ns::A<int>::f(int (*)(int)) const", "ns::A<int>::f"},
        {"std::map<int, int> g() [with T = int]", "g"},
        {"int main()", "main"},
        {"ns::G()::<lambda(int)>", "ns::G"},
        {"ns::F<int>(int)::<lambda(int)>::<lambda()>", "ns::F<int>"},
        {"ns::C::operator bool() const", "ns::C::operator bool"},
        {"bool ns::operator==(const ns::A&, const ns::A&)", "ns::operator=="},
        {"void ns::C::operator()()", "ns::C::operator()"},
    };
    for (auto [pretty, name] : cases) EXPECT_EQ(internal::qualified_function_name(pretty), name);
}

error::result_t CheckedCall(const void* player) {
    TOLK_CHECK_RETURN(player, error::IsNot.Valid.Player);
    return error::Ok;
}

TEST(Alert, CheckRaisesWithLocation) {
    // The address serves only as some non-null pointer; the check does not look at what it points
    // to.
    EXPECT_EQ(CheckedCall(&error::Ok), error::Ok);
    auto r = CheckedCall(nullptr);
    ASSERT_NE(r.record(), nullptr);
    EXPECT_EQ(r.record()->code, error::IsNot.Valid.Player.value);
    // {anonymous} is how GCC spells an unnamed namespace in its function names, so this
    // expectation is tied to that spelling.
    EXPECT_EQ(r.record()->function, "{anonymous}::CheckedCall");
    EXPECT_GT(r.record()->line, 0u);
}

}  // namespace
