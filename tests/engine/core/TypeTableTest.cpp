/*
 * Checks the rules of the type tables that Describe functions build and that the registry keeps by
 * name. Small Behaviour classes with clashing or inherited names are built directly through
 * BuildTypeInfo, and their refusals are compared as text. Other tests use RigidBody, which is
 * already registered, as the name to clash with. The last one looks fields up by name and by
 * address in a derived object and expects the same table entry from both.
 */
#include <gtest/gtest.h>

#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"
#include "engine/world/Component.h"
#include "engine/world/Transform.h"

using namespace engine;

namespace {

// Two different members share the table name "speed", which would leave a file no way to say which
// one it sets.
class TwiceField : public Behaviour {
public:
    int a = 0, b = 0;
    static void Describe(TypeBuilder<TwiceField>& type) {
        type.Base<Behaviour>().Field<&TwiceField::a>("speed").Field<&TwiceField::b>("speed");
    }
};

class TwiceOperation : public Behaviour {
public:
    void Go() {}
    void Stop() {}
    static void Describe(TypeBuilder<TwiceOperation>& type) {
        type.Base<Behaviour>()
            .Operation<&TwiceOperation::Go>("Go")
            .Operation<&TwiceOperation::Stop>("Go");
    }
};

class WithSpeed : public Behaviour {
public:
    int speed = 0;
    static void Describe(TypeBuilder<WithSpeed>& type) {
        type.Base<Behaviour>().Field<&WithSpeed::speed>("speed");
    }
};

// The C++ members have different names; the clash is in the table name, which the base already
// uses for its own field.
class ShadowsBase : public WithSpeed {
public:
    float mine = 0;
    static void Describe(TypeBuilder<ShadowsBase>& type) {
        type.Base<WithSpeed>().Field<&ShadowsBase::mine>("speed");
    }
};

class Held : public Behaviour {
public:
    Ref<Transform> anchor;
    float mass = 0;
    static void Describe(TypeBuilder<Held>& type) {
        type.Base<Behaviour>().RequiredField<&Held::anchor>("anchor").Field<&Held::mass>("mass");
    }
};

// The member is _spare and the table name "spare", so a lookup that mixed up the two would fail
// the tests below.
class HeldMore : public Held {
public:
    Ref<Transform> _spare;
    static void Describe(TypeBuilder<HeldMore>& type) {
        type.Base<Held>().Field<&HeldMore::_spare>("spare");
    }
};

// Turns a refusal into its message. A build that succeeds gives "(accepted)", which matches no
// expected message, and an exception of another kind passes through and fails the test.
std::string Refusal(const std::function<void()>& build) {
    try {
        build();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(TypeTables, ANameUsedTwiceInOneTableIsRefused) {
    EXPECT_EQ(Refusal([] { detail::BuildTypeInfo<TwiceField>(); }),
              "type TwiceField: field \"speed\" is described twice");
    EXPECT_EQ(Refusal([] { detail::BuildTypeInfo<TwiceOperation>(); }),
              "type TwiceOperation: operation \"Go\" is described twice");
    // A field a base already has could never be reached by files either.
    std::string shadow = Refusal([] { detail::BuildTypeInfo<ShadowsBase>(); });
    EXPECT_NE(shadow.find("field \"speed\" is described twice (also in its base WithSpeed)"),
              std::string::npos)
        << shadow;
}

TEST(TypeTables, ASecondTypeUnderATakenNameIsRefusedNamingBothPlaces) {
    const TypeInfo* body = TypeRegistry::Find("RigidBody");
    ASSERT_NE(body, nullptr);
    TypeInfo impostor;
    // Only the short name clashes; the full name is new. That shows a taken short name is enough
    // for a refusal.
    impostor.name = "RigidBody";
    impostor.fullName = "tests.RigidBody";
    std::string refusal = Refusal([&] { TypeRegistry::Register(impostor, "tests/here.cpp"); });
    EXPECT_NE(refusal.find("type name \"RigidBody\" is registered twice: at "), std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("engine/physics/PhysicsTypes.cpp and at tests/here.cpp"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(TypeRegistry::Find("RigidBody"), body);  // nothing was replaced
    // The refusal is whole: the full name, free until then, has not been added either.
    EXPECT_EQ(TypeRegistry::Find("tests.RigidBody"), nullptr);
}

// Several worlds, fixtures or programs may list a module again: nothing changes, and the
// place a type was first listed stays the one a refusal names.
TEST(TypeTables, ListingTypesAgainChangesNothing) {
    const TypeInfo* body = TypeRegistry::Find("RigidBody");
    ASSERT_NE(body, nullptr);
    // Repeats the registration in two ways, from the module itself and from another place name,
    // before checking that the table is still the same object.
    RegisterPhysicsTypes();
    TypeRegistry::Add<RigidBody>("tests/elsewhere.cpp");
    EXPECT_EQ(TypeRegistry::Find("RigidBody"), body);
    EXPECT_EQ(TypeRegistry::Find("engine.RigidBody"), body);
    TypeInfo impostor;
    impostor.name = "RigidBody";
    impostor.fullName = "tests.RigidBody";
    std::string refusal = Refusal([&] { TypeRegistry::Register(impostor, "tests/here.cpp"); });
    // The first place must still be PhysicsTypes.cpp; had the repeated Add overwritten it, the
    // message would name tests/elsewhere.cpp.
    EXPECT_NE(refusal.find("engine/physics/PhysicsTypes.cpp and at tests/here.cpp"),
              std::string::npos)
        << refusal;
}

// The table says which references a type needs, and finds a field from its place in an
// object, its own or its base's, under the table's name.
TEST(TypeTables, RequiredFieldsAreMarkedAndFieldsAreFoundByTheirPlace) {
    const TypeInfo& type = TypeOf<HeldMore>();
    EXPECT_TRUE(type.FindField("anchor")->required);
    EXPECT_FALSE(type.FindField("mass")->required);
    EXPECT_FALSE(type.FindField("spare")->required);
    HeldMore held;
    // The field is found from the object and the address of its member; anchor and mass belong to
    // the base Held, so the search has to cover base tables too.
    EXPECT_EQ(type.FieldAt(held, &held.anchor), type.FindField("anchor"));
    EXPECT_EQ(type.FieldAt(held, &held.mass), type.FindField("mass"));
    EXPECT_EQ(type.FieldAt(held, &held._spare), type.FindField("spare"));
    EXPECT_EQ(type.FieldAt(held, &held), nullptr);  // nothing described starts there
}

}  // namespace
