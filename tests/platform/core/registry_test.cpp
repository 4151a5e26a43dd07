// Component type names: one type per name, checked in release builds too.
#include <gtest/gtest.h>

#include "platform/core/registry.h"

namespace core_test {

namespace {
struct Door : engine::Component {};
struct CopiedDoor : engine::Component {};
struct Lamp : engine::Component {};
} // namespace

// A name taken twice keeps its first type, and the record names both, once.
TEST(ComponentNames, ASecondTypeUnderATakenNameIsTurnedAwayAndRecorded) {
    engine::Registry r;
    engine::ComponentType& door = r.add("Door", typeid(Door));
    door.registered = true;
    r.add("Lamp", typeid(Lamp)).registered = true;
    EXPECT_TRUE(r.duplicate_error().empty());

    engine::ComponentType& copy = r.add("Door", typeid(CopiedDoor));
    EXPECT_NE(&copy, &door);
    EXPECT_EQ(r.find("Door"), &door) << "the first keeps the name";
    EXPECT_EQ(r.find(typeid(CopiedDoor)), nullptr) << "the copy is found by nobody";
    EXPECT_EQ(r.all().size(), 2u);
    ASSERT_EQ(r.duplicates().size(), 1u);
    EXPECT_EQ(r.duplicates()[0].name, "Door");
    EXPECT_EQ(r.duplicate_error(), "component type name \"Door\" is registered twice, by core_test::(anonymous "
                                   "namespace)::Door and by core_test::(anonymous namespace)::CopiedDoor; each type "
                                   "needs a name of its own");

    r.add("Lamp", typeid(Door)).registered = true;
    EXPECT_NE(r.duplicate_error().find("(and 1 more names taken twice)"), std::string::npos) << r.duplicate_error();
}

// The same type registered twice (one .cpp compiled into two targets) is a duplicate as well.
TEST(ComponentNames, TheSameTypeRegisteredTwiceIsADuplicate) {
    engine::Registry r;
    r.add("Door", typeid(Door)).registered = true;
    r.add("Door", typeid(Door));
    EXPECT_EQ(r.duplicates().size(), 1u);
}

// A type described on first use before its registration ran is not a
// duplicate: the registration takes the description over.
TEST(ComponentNames, RegistrationAfterFirstUseTakesTheDescriptionOver) {
    engine::Registry r;
    engine::ComponentType& first_use = r.add("Door", typeid(Door));
    first_use.fields.push_back({});
    engine::ComponentType& registered = r.add("Door", typeid(Door));
    EXPECT_EQ(&registered, &first_use);
    EXPECT_TRUE(registered.fields.empty());
    EXPECT_TRUE(r.duplicates().empty());
}

// The game and engine as linked into this program: every name is unique.
TEST(ComponentNames, EveryRegisteredNameInThisProgramIsUnique) {
    EXPECT_EQ(engine::Registry::global().duplicate_error(), "");
}

} // namespace core_test
