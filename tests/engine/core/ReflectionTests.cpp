/*
 * Checks the type descriptions that components register through Reflect: which fields and hooks a
 * type lists, how a field is set from a loosely typed value, and how references to components are
 * resolved. The tests reach a component's fields by name through its type description, then read
 * the C++ members directly to see that the right memory changed. A setter reports refusal by
 * returning false and filling in an error text.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

enum class FireMode { Single = 0, Auto = 1, Burst = 2 };
// The names make it possible to set the field from text: "Burst" is stored as 2, while a name not
// listed here is refused.
DZ_REGISTER_ENUM(FireMode, {"Single", 0}, {"Auto", 1}, {"Burst", 2})

class Gun : public Component {
public:
    float damage = 25;
    int ammo = 30;
    bool laser = false;
    std::string title = "rifle";
    FireMode mode = FireMode::Single;
    glm::vec3 offset{0, 0, 0};
    Color tint;
    std::vector<float> spread{0.1f, 0.2f};
    Ref<Gun> backup;

    // The order of these calls is the order in which the fields are listed, and the tests rely on
    // "damage" being first and on there being nine.
    static void Reflect(TypeBuilder<Gun>& t) {
        t.Field("damage", &Gun::damage)
            .Field("ammo", &Gun::ammo)
            .Field("laser", &Gun::laser)
            .Field("title", &Gun::title)
            .Field("mode", &Gun::mode)
            .Field("offset", &Gun::offset)
            .Field("tint", &Gun::tint)
            .Field("spread", &Gun::spread)
            .Field("backup", &Gun::backup);
    }
    // Empty but needed: overriding it is what makes the type report an update hook, which the test
    // checks.
    void OnUpdate() override {}
};
DZ_REGISTER_COMPONENT(Gun)

TEST(ReflectionTest, TypesRegisterFieldsDefaultsAndHooks) {
    const TypeInfo* t = TypeRegistry::Get().Find("Gun");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fields.size(), 9u);
    EXPECT_EQ(t->fields[0].name, "damage") << "declaration order is kept";
    EXPECT_EQ(t->FindField("mode")->desc.type, FieldType::Enum);
    // A list field describes its elements separately, so code that handles it can learn their
    // type.
    EXPECT_EQ(t->FindField("spread")->desc.element->type, FieldType::Float);
    EXPECT_TRUE(t->hooks & HookUpdate);
    EXPECT_FALSE(t->hooks & HookFixedStep);
    ASSERT_NE(TypeRegistry::Get().Find("Transform"), nullptr);
    // GameObject can be looked up like a component type but is marked as pseudo.
    EXPECT_TRUE(TypeRegistry::Get().Find("GameObject")->pseudo);
}

TEST(ReflectionTest, SetAndGetConvertOrExplainTheMismatch) {
    World world;
    GameObject& o = world.CreateObject("G");
    Gun* gun = o.AddComponent<Gun>();
    const TypeInfo& t = gun->Type();
    // Setters and getters work on this untyped address, so it has to come from the type's own
    // target function.
    void* target = t.target(gun);
    std::string error;
    struct Case {
        const char* field;
        Value value;
        bool ok;
    };
    // All cases run in order on the same component. A refused value must leave the earlier one in
    // place, so "mode" still holds Burst and "offset" still holds (1, 2, 3) when they are checked
    // at the end.
    const Case cases[] = {
        {"damage", Value(int64_t(40)), true},
        {"ammo", Value(12.9), true}, // truncated
        {"laser", Value(true), true},
        {"mode", Value(std::string("Burst")), true},
        {"mode", Value(std::string("Laser")), false},
        {"offset", Value(ValueList{Value(1.0), Value(2.0), Value(3.0)}), true},
        {"offset", Value(ValueList{Value(1.0)}), false},
        {"tint", Value(std::string("#FF8000")), true},
        {"title", Value(int64_t(3)), false},
        {"spread", Value(ValueList{Value(0.5), Value(int64_t(1))}), true},
        {"damage", Value(std::string("lots")), false},
        {"ammo", Value(1e12), false}, // beyond an int: refused, not wrapped
    };
    for (const Case& c : cases) {
        // Emptied each time, so that an error text found below belongs to this case and not to an
        // earlier one.
        error.clear();
        EXPECT_EQ(t.FindField(c.field)->set(target, c.value, error), c.ok) << c.field << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.field;
        }
    }
    EXPECT_FLOAT_EQ(gun->damage, 40);
    EXPECT_EQ(gun->ammo, 12);
    EXPECT_EQ(gun->mode, FireMode::Burst);
    EXPECT_EQ(gun->offset, glm::vec3(1, 2, 3));
    // The green part of the colour is hex 80, which is 128 of 255, or about 0.502.
    EXPECT_NEAR(gun->tint.g, 128 / 255.0f, 1e-6);
    EXPECT_EQ(gun->spread, (std::vector<float>{0.5f, 1.0f}));
    // Reading an enum back gives its number wrapped in an EnumValue, not the name it was set by.
    EXPECT_EQ(std::get<EnumValue>(t.FindField("mode")->get(target).v).value, 2);
}

TEST(ReflectionTest, ComponentReferencesAcceptTheirObjectAndAddressASecondComponent) {
    World world;
    GameObject& a = world.CreateObject("A");
    Gun* first = a.AddComponent<Gun>();
    Gun* second = a.AddComponent<Gun>();
    GameObject& plain = world.CreateObject("Plain");
    const TypeInfo& t = first->Type();
    // The index counts only components of the given type, starting at 0; past the last one the
    // result is null.
    EXPECT_EQ(a.GetComponent(t, 1), second) << "Gun#1";
    EXPECT_EQ(a.GetComponent(t, 2), nullptr);
    std::string error;
    const FieldInfo* backup = t.FindField("backup");
    // The value holds the handle of the object, not of a component, and the setter has to find the
    // matching component on it.
    ASSERT_TRUE(backup->set(t.target(second), Value(RefValue{a.GetHandle()}), error)) << error;
    EXPECT_EQ(second->backup.Get(), first) << "an object stands for its first component of the type";
    // This object has no Gun, so the reference is refused and the error has to name the object.
    EXPECT_FALSE(backup->set(t.target(second), Value(RefValue{plain.GetHandle()}), error));
    EXPECT_NE(error.find("Plain"), std::string::npos);
    Component* c = nullptr;
    // The transform is a member of the object rather than an added component, so the address of
    // that member is expected.
    EXPECT_EQ(FieldTarget(a, *TypeRegistry::Get().Find("Transform"), 0, &c), &a.transform);
}

} // namespace
} // namespace dz
