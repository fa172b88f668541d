/*
 * Checks names that carry a text together with its 64-bit FNV-1a hash. Two tables drive
 * parameterised suites: one pairs texts with known hashes, the other pairs the members of the
 * shared token object with their spelling. The remaining tests fix the difference between a null
 * and an empty name, byte-exact equality and value semantics on copy and move. One token is copied
 * during static initialisation and examined later by the last test, which shows that the token
 * object is usable before main.
 */
#include "Utils/VariantTree/Name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Read by this unit's static initialiser, whatever the order in which the
// library's units are initialised.
const TName g_readDuringStaticInit = Tolk::Names().isVisible;

// A text here must hold no zero byte, because the test also passes it as a zero-terminated string,
// which would stop there and give another hash.
struct HashCase {
    std::string text;
    std::uint64_t hash;
};

class NameHash : public testing::TestWithParam<HashCase> {};

// The free function and both constructors have to agree, so a name built from either kind of
// string finds the same entry.
TEST_P(NameHash, MatchesFnv1a64) {
    const HashCase& c = GetParam();
    EXPECT_EQ(Fnv1a64(c.text), c.hash);
    EXPECT_EQ(TName(c.text).GetHash(), c.hash);
    EXPECT_EQ(TName(c.text.c_str()).GetHash(), c.hash);
    EXPECT_EQ(TName(c.text).GetText(), c.text);
}

// The hash starts from a fixed basis and, for each byte, XORs it in and then multiplies by the
// prime 0x100000001b3. With no bytes the basis itself remains, as the first vector shows. For "a"
// (0x61) the basis ending in 2325 becomes one ending in 2344, and the product is
// 0xaf63dc4c8601ec8c.
INSTANTIATE_TEST_SUITE_P(Vectors, NameHash,
                         testing::Values(HashCase{"", 0xcbf29ce484222325ull}, HashCase{"a", 0xaf63dc4c8601ec8cull},
                                         HashCase{"foobar", 0x85944171f73967e8ull},
                                         // Bytes of 0x80 and above enter unsigned, not sign-extended.
                                         HashCase{"\x80", 0xaf643d4c8602915full},
                                         HashCase{"\xff", 0xaf64724c8602eb6eull},
                                         HashCase{"\xc3\xa9t\xc3\xa9", 0x009a8f0e88b51857ull},
                                         HashCase{"id", 0x08b72e07b55c3ac0ull}));

// Both kinds have an empty text, so the text cannot tell them apart: a null name has hash 0, an
// empty one has the basis of the hash. A null pointer gives the null name, not the empty one.
TEST(Name, NullNameDiffersFromEmptyName) {
    const TName null;
    const TName fromNullPointer(static_cast<const char*>(nullptr));
    const TName empty("");
    EXPECT_EQ(null.GetHash(), 0u);
    EXPECT_TRUE(null.GetText().empty());
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null, fromNullPointer);
    EXPECT_EQ(empty.GetHash(), 0xcbf29ce484222325ull);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_NE(null, empty);
    EXPECT_EQ(empty, Tolk::Names().empty);
}

TEST(Name, EqualityIsExactBytes) {
    EXPECT_NE(TName("Id"), TName("id"));
    EXPECT_NE(TName("value"), TName("values"));
    EXPECT_EQ(TName("value"), TName(std::string("value")));
    // The length form keeps embedded zero bytes.
    EXPECT_NE(TName("a\0b", 3), TName("a"));
    EXPECT_EQ(TName("a\0b", 3).GetText().size(), 3u);
}

// The copy is taken before the original is reassigned; if the two shared storage, the copy would
// read "group" afterwards.
TEST(Name, CopiesAreIndependentValues) {
    TName original("state");
    TName copy = original;
    original = TName("group");
    EXPECT_EQ(copy, TName("state"));
    EXPECT_EQ(copy.GetHash(), Fnv1a64("state"));
    TName moved = std::move(copy);
    EXPECT_EQ(moved, TName("state"));
}

struct TokenCase {
    // A pointer to member lets the table name a token without touching the token object; the test
    // applies it to Tolk::Names() when it runs.
    const TName Tolk::NameTokens::*token;
    const char* text;
};

class NameToken : public testing::TestWithParam<TokenCase> {};

TEST_P(NameToken, EqualsNameFromZeroTerminatedText) {
    const TName& token = Tolk::Names().*GetParam().token;
    EXPECT_EQ(token, TName(GetParam().text));
    // The text is compared on its own as well, so that a token is shown to carry its spelling and
    // not just an equal hash.
    EXPECT_EQ(token.GetText(), GetParam().text);
}

// The spelling does not follow from the member name: valueType is "value-type", and isVisible has
// a leading underscore. A new token needs its own row here.
INSTANTIATE_TEST_SUITE_P(
    Vocabulary, NameToken,
    testing::Values(TokenCase{&Tolk::NameTokens::empty, ""}, TokenCase{&Tolk::NameTokens::id, "id"},
                    TokenCase{&Tolk::NameTokens::item, "item"}, TokenCase{&Tolk::NameTokens::value, "value"},
                    TokenCase{&Tolk::NameTokens::valueType, "value-type"},
                    TokenCase{&Tolk::NameTokens::index, "index"}, TokenCase{&Tolk::NameTokens::count, "count"},
                    TokenCase{&Tolk::NameTokens::group, "group"}, TokenCase{&Tolk::NameTokens::state, "state"},
                    TokenCase{&Tolk::NameTokens::states, "states"}, TokenCase{&Tolk::NameTokens::type, "type"},
                    TokenCase{&Tolk::NameTokens::typeId, "type-id"},
                    TokenCase{&Tolk::NameTokens::isVisible, "_is-visible"},
                    TokenCase{&Tolk::NameTokens::isEditable, "_is-editable"}));

// The token object must be built on first use or earlier; a plain global of another unit might not
// have been constructed when this unit's initialiser read it. The equal addresses show that
// references to tokens refer to one object.
TEST(Name, TokensAreReadableFromStaticInitialisers) {
    EXPECT_EQ(g_readDuringStaticInit, TName("_is-visible"));
    EXPECT_EQ(&Tolk::Names(), &Tolk::Names());
}

}  // namespace
