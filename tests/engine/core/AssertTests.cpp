/*
 * Checks how a failed DZ_ASSERT behaves and that component registration, creation and cloning keep
 * their rules about types and references. A ScopedAssertHandler with ThrowOnAssert turns a failure
 * into an AssertionFailure that a test can catch, for as long as the guard is in scope.
 */
#include "engine/core/Assert.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Must stay without a DZ_REGISTER_COMPONENT line, or adding it would succeed and the test below
// would reach FAIL.
class NeverRegistered : public Component {};

TEST(Assert, AddingAnUnregisteredTypeStopsWithItsName) {
    World world;
    GameObject& o = world.CreateObject("o");
    ScopedAssertHandler catcher(ThrowOnAssert);
    try {
        o.AddComponent<NeverRegistered>();
        FAIL() << "no assert";
    } catch (const AssertionFailure& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("GameObject.h:"), std::string::npos) << what;
        EXPECT_NE(what.find("NeverRegistered"), std::string::npos) << what;
        EXPECT_NE(what.find("DZ_REGISTER_COMPONENT"), std::string::npos) << what;
    }
    // The refusal comes before anything is attached, so the object is left unchanged.
    EXPECT_TRUE(o.components().empty());
}

class FirstOfAName : public Component {};
class SecondOfTheName : public Component {};

TEST(Assert, TwoTypesUnderOneNameAreRefused) {
    RegisterComponentType<FirstOfAName>("SharedName");
    ScopedAssertHandler catcher(ThrowOnAssert);
    EXPECT_THROW(RegisterComponentType<SecondOfTheName>("SharedName"), AssertionFailure);
    // The refused second type has not replaced the first under the shared name.
    EXPECT_EQ(TypeRegistry::Get().Find("SharedName")->typeId, std::type_index(typeid(FirstOfAName)));
    // The same type registered again is the same registration.
    EXPECT_NO_THROW(RegisterComponentType<FirstOfAName>("SharedName"));
}

TEST(Assert, TheHandlerIsRestoredAndAReturningHandlerStillStops) {
    static int calls = 0;
    // Keeps the handler that was installed so it can be put back at the end; the scoped guards
    // below nest on top of the null one.
    const AssertHandler before = SetAssertHandler(nullptr);
    {
        ScopedAssertHandler outer(ThrowOnAssert);
        {
            ScopedAssertHandler inner([](const AssertInfo&) { ++calls; });
            // The inner handler returns instead of throwing, and the process must end all the
            // same. The death test runs the statement in a child process, and its pattern is a
            // regular expression, hence the escaped plus signs.
            EXPECT_DEATH(DZ_ASSERT(1 + 1 == 3, "arithmetic"), "assertion failed: 1 \\+ 1 == 3: arithmetic");
        }
        // The inner guard is gone, so the throwing handler is active again.
        EXPECT_THROW(DZ_ASSERT(false, "again"), AssertionFailure);
    }
    SetAssertHandler(before);
    int evaluated = 0;
    DZ_ASSERT(true, std::to_string(++evaluated));
    EXPECT_EQ(evaluated, 0) << "the message is built only on failure";
}

// A reference a clone would copy unchanged is refused when the type's first instance is made.
class HiddenRef : public Component {
public:
    Ref<GameObject> shown;
    // Left out of Reflect on purpose; this is the member that gets the type refused.
    Ref<GameObject> hidden;
    static void Reflect(TypeBuilder<HiddenRef>& t) { DZ_FIELDS(t, shown); }
};
DZ_REGISTER_COMPONENT(HiddenRef)

class CachedRef : public Component {
public:
    Ref<GameObject> shown;
    Ref<GameObject> cache; // found at run time; remapped on clone all the same
    struct Scratch {
        Ref<GameObject> lastHit;
    } scratch;
    static void Reflect(TypeBuilder<CachedRef>& t) {
        DZ_FIELDS(t, shown);
        // Declares the references that are not fields, one directly and one inside a struct. With
        // both named, the type passes the check that stops HiddenRef.
        t.InternalRef(&CachedRef::cache).ScratchRefs(&CachedRef::scratch);
    }
};
DZ_REGISTER_COMPONENT(CachedRef)

TEST(Assert, AnUnreflectedRefIsRefused) {
    World world;
    GameObject& o = world.CreateObject("o");
    ScopedAssertHandler catcher(ThrowOnAssert);
    try {
        o.AddComponent<HiddenRef>();
        FAIL() << "no assert";
    } catch (const AssertionFailure& e) {
        EXPECT_NE(std::string(e.what()).find("HiddenRef holds a Ref"), std::string::npos) << e.what();
    }
    // The throwing handler is still installed, so an assert here would fail the test.
    EXPECT_NO_THROW(o.AddComponent<CachedRef>());
}

TEST(Assert, AnInternalRefIsRemappedOnCloneButIsNoField) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& child = world.CreateObject("child", &root);
    GameObject& outside = world.CreateObject("outside");
    auto* c = root.AddComponent<CachedRef>();
    c->shown = &outside;
    c->cache = &child;
    GameObject& copy = world.Instantiate(root);
    Ref<CachedRef> cc = copy.GetComponent<CachedRef>();
    ASSERT_TRUE(cc);
    // The target lies outside the cloned tree, so the copy keeps pointing at the same object,
    // while cache moves from child to the copy's own child.
    EXPECT_EQ(cc->shown.Get(), &outside);
    ASSERT_TRUE(cc->cache);
    EXPECT_NE(cc->cache.Get(), &child);
    EXPECT_EQ(cc->cache->parent(), &copy);
    // InternalRef takes part in cloning without adding a field that can be looked up by name.
    EXPECT_EQ(c->Type().FindField("cache"), nullptr);
}

} // namespace
} // namespace dz
