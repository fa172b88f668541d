/*
 * Checks that symbol lookup asks an external resolver first and falls back to the library's own
 * export. The suite opens a test loader once, never closes it, and drives it through control
 * functions kept in s_controls. Through these a test sets the answer for a library and symbol,
 * switches the handing out of a resolver on or off, and reads how often the loader was asked. That
 * state is shared by all tests, so each one withdraws the answers it sets, and SetUp switches the
 * offering on again.
 */
#include "Utils/PAL/DynamicLibrary.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

using OS_UTILS::CDynamicLibrary;
using OS_UTILS::ExternalResolver;

namespace {

// The loader stand-in's controls.
struct LoaderControls {
    // The answer holds for this exact pair of names; a null address withdraws it.
    void (*setAnswer)(const char* library, const char* symbol, void* address) = nullptr;
    // With 0 the loader hands out no resolver when asked, with 1 it does.
    void (*setOffering)(int offering) = nullptr;
    // Grows when the loader is asked for a resolver, not with every symbol looked up through one
    // already obtained.
    int (*queryCount)() = nullptr;
    int (*resolveCount)() = nullptr;
};

// Every test here runs with the loader present, as the host's interception
// layer would have it: loaded before the module, and staying.
class ExternalResolverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        void* loader = dlopen(pal_test::LibraryPath(ExternalResolver::kLoaderName).c_str(), RTLD_NOW);
        ASSERT_NE(loader, nullptr) << dlerror();
        s_controls.setAnswer = pal_test::SymbolAs<decltype(s_controls.setAnswer)>(dlsym(loader, "QuillaneTestSetAnswer"));
        s_controls.setOffering =
            pal_test::SymbolAs<decltype(s_controls.setOffering)>(dlsym(loader, "QuillaneTestSetOffering"));
        s_controls.queryCount = pal_test::SymbolAs<decltype(s_controls.queryCount)>(dlsym(loader, "QuillaneTestQueryCount"));
        s_controls.resolveCount =
            pal_test::SymbolAs<decltype(s_controls.resolveCount)>(dlsym(loader, "QuillaneTestResolveCount"));
        ASSERT_TRUE(s_controls.setAnswer && s_controls.setOffering && s_controls.queryCount && s_controls.resolveCount);
    }

    // A test may end with the offering switched off, as the one on keeping a resolver does.
    void SetUp() override { s_controls.setOffering(1); }

    // Static because SetUpTestSuite fills it before any fixture object exists.
    static LoaderControls s_controls;
};
LoaderControls ExternalResolverTest::s_controls;

using ProbeFunction = int (*)();
int StandInAnswer() { return 99; }
void* const kStandIn = reinterpret_cast<void*>(&StandInAnswer);

TEST_F(ExternalResolverTest, ResolverAnswerComesBeforeTheLibrarysExport) {
    CDynamicLibrary library;
    ASSERT_TRUE(library.Load("dynlib_probe", 0x9));
    // A handle of the test's own, so that the real export's address can be fetched without going
    // through the object under test.
    void* const probe = dlopen(pal_test::LibraryPath("dynlib_probe.so").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(probe, nullptr);
    void* const own = dlsym(probe, "ProbeAnswer");
    ASSERT_NE(own, nullptr);
    // The answer wins only where library and symbol both match, and then even for "Invented",
    // which the library need not export. The last row shows that the suffix counts: the object
    // asks as "dynlib_probe.so", so an answer for "dynlib_probe" is passed over.
    const struct {
        const char* answeredLibrary;
        const char* answeredSymbol;
        const char* askedSymbol;
        void* expected;
    } cases[] = {
        {"dynlib_probe.so", "ProbeAnswer", "ProbeAnswer", kStandIn},
        {"dynlib_probe.so", "Invented", "Invented", kStandIn},
        {"dynlib_probe.so", "Invented", "ProbeAnswer", own},
        {"dynlib_other.so", "ProbeAnswer", "ProbeAnswer", own},
        {"dynlib_probe", "ProbeAnswer", "ProbeAnswer", own},
    };
    for (const auto& c : cases) {
        s_controls.setAnswer(c.answeredLibrary, c.answeredSymbol, kStandIn);
        EXPECT_EQ(library.GetSymbol(c.askedSymbol), c.expected) << c.answeredLibrary << " " << c.answeredSymbol;
        s_controls.setAnswer(c.answeredLibrary, c.answeredSymbol, nullptr);
        // The real export is back as soon as the answer is withdrawn, so the object does not keep
        // earlier lookup results.
        EXPECT_EQ(library.GetSymbol("ProbeAnswer"), own);
    }
    EXPECT_EQ(pal_test::SymbolAs<ProbeFunction>(library.GetSymbol("ProbeAnswer"))(), 1);
    library.Unload();
    dlclose(probe);
}

TEST_F(ExternalResolverTest, ResolverIsAskedUnderTheFileName) {
    CDynamicLibrary library;
    ASSERT_TRUE(library.Load("plugins/dynlib_nested", 0x9));
    // Loaded as "plugins/dynlib_nested", but asked for without the directory and with the ".so"
    // that 0x8 added.
    s_controls.setAnswer("dynlib_nested.so", "ProbeAnswer", kStandIn);
    EXPECT_EQ(library.GetSymbol("ProbeAnswer"), kStandIn);
    s_controls.setAnswer("dynlib_nested.so", "ProbeAnswer", nullptr);
    EXPECT_EQ(pal_test::SymbolAs<ProbeFunction>(library.GetSymbol("ProbeAnswer"))(), 2);
    library.Unload();
}

TEST_F(ExternalResolverTest, EmptyObjectDoesNotAskTheLoader) {
    // The counters run on across tests, so they are compared with their values at the start.
    const int queries = s_controls.queryCount();
    const int resolutions = s_controls.resolveCount();
    const CDynamicLibrary library;
    EXPECT_EQ(library.GetSymbol("ProbeAnswer"), nullptr);
    EXPECT_EQ(s_controls.queryCount(), queries);
    EXPECT_EQ(s_controls.resolveCount(), resolutions);
}

TEST_F(ExternalResolverTest, AsksAgainUntilAResolverIsHandedOutThenKeepsIt) {
    ExternalResolver resolver;
    s_controls.setAnswer("a.so", "f", kStandIn);
    s_controls.setOffering(0);
    const int before = s_controls.queryCount();
    EXPECT_EQ(resolver.Find("a.so", "f"), nullptr);
    EXPECT_EQ(resolver.Find("a.so", "f"), nullptr);
    // Both failed lookups asked the loader: coming away without a resolver is not remembered.
    EXPECT_EQ(s_controls.queryCount(), before + 2);

    s_controls.setOffering(1);
    EXPECT_EQ(resolver.Find("a.so", "f"), kStandIn);
    s_controls.setOffering(0);
    // Still answered with the offering off, as the resolver obtained by the previous call is kept.
    EXPECT_EQ(resolver.Find("a.so", "f"), kStandIn);
    EXPECT_EQ(resolver.Find("a.so", "g"), nullptr);
    // Five Find calls made three queries: two in vain and one that got the resolver. The last two
    // used the kept one, and a null answer for "g" did not discard it.
    EXPECT_EQ(s_controls.queryCount(), before + 3);
    s_controls.setAnswer("a.so", "f", nullptr);
}

TEST_F(ExternalResolverTest, NoAnswerWithoutTheLoaderOrItsQueryExport) {
    // Loaded, but without a query export.
    void* dependency = dlopen(pal_test::LibraryPath("dynlib_dependency.so").c_str(), RTLD_NOW);
    ASSERT_NE(dependency, nullptr);
    s_controls.setAnswer("a.so", "f", kStandIn);
    // The argument replaces the default loader name, here with a library that is loaded but can't
    // hand out a resolver.
    ExternalResolver withoutExport("dynlib_dependency.so");
    EXPECT_EQ(withoutExport.Find("a.so", "f"), nullptr);
    ExternalResolver absent("dynlib_absent.so");
    EXPECT_EQ(absent.Find("a.so", "f"), nullptr);
    // The control case: the same answer is found through the default loader, so the two nulls
    // above come from the loader name and not from a missing answer.
    ExternalResolver present;
    EXPECT_EQ(present.Find("a.so", "f"), kStandIn);
    s_controls.setAnswer("a.so", "f", nullptr);
    dlclose(dependency);
}

}  // namespace
