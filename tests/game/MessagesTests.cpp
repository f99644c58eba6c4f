/*
 * Holds the declared game messages against the type registry, so that a message and its receivers
 * cannot drift apart unnoticed. The first test walks the message table in order, splits each
 * entry's receiver text into words and looks those words up as types, receivers and parameters, in
 * the way the entry's check kind asks for. The second goes the other way, from the registry, and
 * creates one instance of each real component type.
 */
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

// Splits on runs of whitespace, so an empty or blank text gives an empty list; the checks below
// use that to notice an entry that lists nothing.
std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The receiver's declared parameter takes what the senders pass (a number arrives in the
// receiver's own type); a receiver without a parameter is called without the argument (the
// glass that counts hits ignores the amount).
bool ParameterFits(MessageArgument sent, ArgKind param) {
    if (param == ArgKind::None)
        return true;
    switch (sent) {
    case MessageArgument::None:
        return param == ArgKind::None;
    case MessageArgument::Int:
    case MessageArgument::Float:
    case MessageArgument::Double:
    case MessageArgument::Number:
        // Kinds of number are interchangeable here: a message sent with an Int fits a receiver
        // taking a Float, and the reverse.
        return param == ArgKind::Int || param == ArgKind::Float || param == ArgKind::Double;
    case MessageArgument::FloatArray:
        return param == ArgKind::FloatArray;
    }
    return false;
}

TEST(GameMessages, EveryIdIsReceivedAsTheTableSays) {
    ASSERT_FALSE(GameMessage::All().empty());
    // Names seen so far. A message sent in several ways has several entries, so the order of the
    // table matters: the first one adds the name and the further ones must find it here.
    std::set<std::string> names;
    for (const GameMessage* m : GameMessage::All()) {
        SCOPED_TRACE(m->name);
        if (m->receivers.check != MessageReceivers::Check::SameAsFirstWay)
            EXPECT_TRUE(names.insert(std::string(m->name)).second) << "declared twice";
        else
            EXPECT_TRUE(names.count(std::string(m->name))) << "a further way follows its first declaration";
        EXPECT_EQ(MessageName(m->id), m->name);
        EXPECT_FALSE(m->meaning.empty());
        const std::vector<std::string> types = Words(std::string(m->receivers.text).c_str());
        switch (m->receivers.check) {
        case MessageReceivers::Check::Types:
            ASSERT_FALSE(types.empty()) << "a message with receivers names them";
            for (const std::string& t : types) {
                const TypeInfo* type = TypeRegistry::Get().Find(t);
                // An ASSERT rather than an EXPECT, because the next line dereferences the type; a
                // failure ends the whole test, leaving later messages unchecked.
                ASSERT_NE(type, nullptr) << t << " is not a registered type";
                const Receiver* r = type->FindReceiver(m->id);
                ASSERT_NE(r, nullptr) << t << " does not receive it";
                EXPECT_TRUE(ParameterFits(m->argument, r->param)) << t << "'s parameter";
            }
            break;
        case MessageReceivers::Check::NotBuilt:
            ASSERT_FALSE(types.empty());
            for (const std::string& t : types)
                EXPECT_EQ(TypeRegistry::Get().Find(t), nullptr)
                    << t << " is registered now: list the message with DZ_MESSAGE";
            break;
        // Here the text is a reason in plain words, so it is not looked up in the registry.
        case MessageReceivers::Check::Exempt:
            EXPECT_FALSE(types.empty()) << "an exempt message says why";
            break;
        case MessageReceivers::Check::SameAsFirstWay:
            EXPECT_EQ(m->receivers.text, m->name);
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
        // Turns a failed assertion into an exception, which EXPECT_NO_THROW reports under the
        // type's name before the loop goes on to the next type.
        ScopedAssertHandler catcher(ThrowOnAssert);
        // Declared after the handler and so destroyed before it: the component's destructor also
        // runs with the handler in place.
        std::unique_ptr<Component> made;
        EXPECT_NO_THROW(made.reset(type->create()));
    }
}

} // namespace
} // namespace dz
