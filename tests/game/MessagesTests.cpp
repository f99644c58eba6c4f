#include "game/Messages.h"

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

namespace dz {
namespace {

std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TEST(GameMessages, EveryIdIsReceivedAsTheTableSays) {
    ASSERT_FALSE(GameMessage::All().empty());
    std::set<std::string> names;
    for (const GameMessage* m : GameMessage::All()) {
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(names.insert(m->name).second) << "declared twice";
        EXPECT_EQ(MessageName(m->id), m->name);
        const std::vector<std::string> types = Words(m->receivers);
        switch (m->check) {
        case GameMessage::Check::Receivers:
            ASSERT_FALSE(types.empty()) << "a message with receivers names them";
            for (const std::string& t : types) {
                const TypeInfo* type = TypeRegistry::Get().Find(t);
                ASSERT_NE(type, nullptr) << t << " is not a registered type";
                const Receiver* r = type->FindReceiver(m->id);
                ASSERT_NE(r, nullptr) << t << " does not receive it";
                // A number receiver takes whole numbers and fractions alike; the table says
                // which one the receiver declares.
                EXPECT_EQ(static_cast<int>(r->param), static_cast<int>(m->arg)) << t << "'s argument";
            }
            break;
        case GameMessage::Check::NotBuilt:
            ASSERT_FALSE(types.empty());
            for (const std::string& t : types)
                EXPECT_EQ(TypeRegistry::Get().Find(t), nullptr)
                    << t << " is registered now: list the message with DZ_MESSAGE";
            break;
        case GameMessage::Check::Exempt:
            EXPECT_FALSE(types.empty()) << "an exempt message says why";
            break;
        }
    }
}

// Making one instance of a type checks its references (see CheckRefsReflected); doing it for
// every type here finds a fault before any scene meets it.
TEST(GameRegistry, EveryComponentTypeReflectsItsReferences) {
    for (const TypeInfo* type : TypeRegistry::Get().All()) {
        if (type->pseudo || !type->create)
            continue;
        SCOPED_TRACE(type->name);
        ScopedAssertHandler catcher(ThrowOnAssert);
        std::unique_ptr<Component> made;
        EXPECT_NO_THROW(made.reset(type->create()));
    }
}

} // namespace
} // namespace dz
