/*
 * Checks how event hooks and callback lists call their targets: in what order, with which
 * arguments, and what happens when a target, the list or the hook's owner changes during a call. A
 * hook holds bindings made by operation name, as data files make them, and listeners added from
 * code. Small behaviours append a line to one shared record when they are called, and the tests
 * compare that record with the expected sequence. The record must be cleared between invocations
 * that are compared separately.
 */
#include <gtest/gtest.h>

#include "engine/core/EventHook.h"
#include "support/WorldFixture.h"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

// Shared by the behaviours here because operations have no other way to report back. The fixture
// clears it before each test, and tests with several rounds clear it themselves.
std::vector<std::string> g_calls;

enum class Signal { Red, Amber, Green };

// Records each call as object name, operation and argument. Pong is left out of Describe, so it
// can be added as a code listener but not bound by name, which helps tell the two kinds apart.
class Listener : public Behaviour {
public:
    void Ping() { g_calls.push_back(sceneObject().Name() + ".Ping"); }
    void Pong() { g_calls.push_back(sceneObject().Name() + ".Pong"); }
    void Count(int n) { g_calls.push_back(sceneObject().Name() + ".Count " + std::to_string(n)); }
    void Scale(float f) {
        // Scaling by ten and cutting to an int keeps float formatting out of the record: 0.5 is
        // written as 5.
        g_calls.push_back(sceneObject().Name() + ".Scale " + std::to_string(int(f * 10)));
    }
    void Named(std::string text) { g_calls.push_back(sceneObject().Name() + ".Named " + text); }
    void Show(Signal signal) {
        g_calls.push_back(sceneObject().Name() + ".Show " + std::to_string(int(signal)));
    }
    void Pick(SceneObject* object) {
        g_calls.push_back(sceneObject().Name() + ".Pick " + (object ? object->Name() : "none"));
    }

    static void Describe(TypeBuilder<Listener>& type) {
        type.Base<Behaviour>()
            .Operation<&Listener::Ping>("Ping")
            .Operation<&Listener::Count>("Count")
            .Operation<&Listener::Scale>("Scale")
            .Operation<&Listener::Named>("Named")
            .Operation<&Listener::Show>("Show")
            .Operation<&Listener::Pick>("Pick");
    }
};

class Hooks : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_calls.clear();
    }
    Listener& Make(const char* name) { return *Create(name).AddComponent<Listener>(); }
};

TEST_F(Hooks, DataBindingsRunBeforeCodeListenersInOrderAdded) {
    auto& a = Make("A");
    auto& b = Make("B");
    EventHook<> hook;
    // Listeners and bindings are added alternately on purpose. The expected record shows both
    // bindings first and then both listeners, each group in its own order of adding.
    hook.AddListener<&Listener::Pong>(&b);
    ASSERT_TRUE(hook.AddBinding(a, a.Type(), "Ping"));
    hook.AddListener<&Listener::Pong>(&a);
    ASSERT_TRUE(hook.AddBinding(b, b.Type(), "Ping"));
    hook.Invoke();
    EXPECT_EQ(g_calls, (Strings{"A.Ping", "B.Ping", "B.Pong", "A.Pong"}));
}

TEST_F(Hooks, FixedArgumentsAndTheHooksOwnArgument) {
    auto& a = Make("A");
    auto& target = Create("Target");
    EventHook<int> hook;
    hook.AddBinding(a, a.Type(), "Count");               // takes the hook's argument
    hook.AddBinding(a, a.Type(), "Count", Argument(7));  // fixed
    hook.AddBinding(a, a.Type(), "Scale", Argument(0.5f));
    hook.AddBinding(a, a.Type(), "Named", Argument(std::string("go")));
    // The fixed object travels as a handle, and the operation receives it as a SceneObject
    // pointer.
    hook.AddBinding(a, a.Type(), "Pick", Argument(target.Handle()));
    hook.AddBinding(a, a.Type(), "Ping");  // ignores it
    hook.Invoke(3);
    EXPECT_EQ(g_calls, (Strings{"A.Count 3", "A.Count 7", "A.Scale 5", "A.Named go",
                                "A.Pick Target", "A.Ping"}));
}

TEST_F(Hooks, EnumArgumentsTravelAsWholeNumbers) {
    auto& a = Make("A");
    EXPECT_EQ(a.Type().FindOperation("Show")->argumentIndex, 1u);  // data files give an int
    EventHook<Signal> hook;
    hook.AddBinding(a, a.Type(), "Show");               // the hook's own argument
    // The fixed 2 arrives as Signal::Green, while the binding above passes on the hook's own
    // Amber, which is 1.
    hook.AddBinding(a, a.Type(), "Show", Argument(2));  // fixed, as a file would bind it
    hook.Invoke(Signal::Amber);
    EXPECT_EQ(g_calls, (Strings{"A.Show 1", "A.Show 2"}));
}

TEST_F(Hooks, UnknownOperationBindsNothing) {
    auto& a = Make("A");
    EventHook<> hook;
    // A failed bind must leave no half-made entry behind, hence the check that the hook is still
    // empty.
    EXPECT_FALSE(hook.AddBinding(a, a.Type(), "NoSuchOperation"));
    EXPECT_TRUE(hook.Empty());
}

TEST_F(Hooks, DestroyedTargetsAreSkipped) {
    auto& a = Make("A");
    auto& b = Make("B");
    EventHook<> hook;
    hook.AddBinding(a, a.Type(), "Ping");
    hook.AddListener<&Listener::Pong>(&a);
    hook.AddBinding(b, b.Type(), "Ping");
    // Destroying A's object takes its component along. Both A's binding and its listener then have
    // a dead target, and only B is called.
    world().DestroyImmediate(&a.sceneObject());
    hook.Invoke();
    EXPECT_EQ(g_calls, (Strings{"B.Ping"}));
}

TEST_F(Hooks, RemovalMatchesTargetAndOperation) {
    auto& a = Make("A");
    auto& b = Make("B");
    EventHook<> hook;
    hook.AddListener<&Listener::Ping>(&a);
    hook.AddListener<&Listener::Pong>(&a);
    hook.AddListener<&Listener::Ping>(&b);
    // A has two listeners and Ping has two targets, so matching on only one of the two would
    // remove the wrong entry or too many.
    EXPECT_TRUE(hook.RemoveListener<&Listener::Ping>(&a));
    EXPECT_FALSE(hook.RemoveListener<&Listener::Ping>(&a));  // already gone
    hook.Invoke();
    EXPECT_EQ(g_calls, (Strings{"A.Pong", "B.Ping"}));
}

TEST_F(Hooks, ChangesDuringInvocationApplyToTheNextOne) {
    // Takes itself off the list and adds another callback while the list is being invoked. The
    // running pass must work from the entries it started with.
    struct Mutator : Behaviour {
        CallbackList<>* list = nullptr;
        Listener* other = nullptr;
        void Fire() {
            g_calls.push_back("Fire");
            list->Unsubscribe<&Mutator::Fire>(this);
            list->Subscribe<&Listener::Ping>(other);
        }
    };
    auto& other = Make("O");
    auto& mutator = *Create("M").AddComponent<Mutator>();
    CallbackList<> list;
    mutator.list = &list;
    mutator.other = &other;
    list.Subscribe<&Mutator::Fire>(&mutator);
    list.Subscribe<&Listener::Pong>(&other);
    list.Invoke();
    // The new Ping is not called yet, and removing Fire does not make the pass skip Pong, which
    // stood after it.
    EXPECT_EQ(g_calls, (Strings{"Fire", "O.Pong"}));
    g_calls.clear();
    list.Invoke();
    // Ping was subscribed during the first pass, so it comes last, after the Pong that was there
    // before.
    EXPECT_EQ(g_calls, (Strings{"O.Pong", "O.Ping"}));
}

// Changes a hook from inside one of its own data bindings.
class Rebinder : public Behaviour {
public:
    enum class Change { RemoveOwnBinding, Rebind, AddBinding };
    EventHook<>* hook = nullptr;
    Change change = Change::RemoveOwnBinding;
    Ref<Listener> other;
    void Fire() {
        g_calls.push_back("Fire");
        // Edits the hook's own binding list while the hook is walking through it, which is the
        // hard case for Invoke.
        std::vector<HookBinding>& bindings = hook->EditBindings();
        switch (change) {
            case Change::RemoveOwnBinding:
                // Matches by target alone, so it would remove every binding that points at this
                // component. Here there is only one.
                std::erase_if(bindings, [&](const HookBinding& b) { return b.target == Handle(); });
                break;
            case Change::Rebind:
                // Drops all the bindings, including the one now running, and puts two others in
                // their place. Code listeners stay, which is why B.Pong still appears in the next
                // invocation.
                hook->SetBindings({});
                hook->AddBinding(*other, other->Type(), "Count", Argument(1));
                hook->AddBinding(*other, other->Type(), "Count", Argument(2));
                break;
            case Change::AddBinding:
                hook->AddBinding(*other, other->Type(), "Count", Argument(3));
                break;
        }
    }
    static void Describe(TypeBuilder<Rebinder>& type) {
        type.Base<Behaviour>().Operation<&Rebinder::Fire>("Fire");
    }
};

TEST_F(Hooks, ABindingThatChangesTheBindingsAffectsOnlyLaterInvocations) {
    using Change = Rebinder::Change;
    struct Case {
        Change change;
        Strings second;  // what the next invocation runs
    };
    // The first invocation gives the same record in all three cases, so only the second is listed.
    // With AddBinding, Fire runs again in the second pass and adds yet another Count 3, which
    // again has to wait for the next pass.
    for (const Case& c : {Case{Change::RemoveOwnBinding, {"B.Ping", "B.Pong"}},
                          Case{Change::Rebind, {"B.Count 1", "B.Count 2", "B.Pong"}},
                          Case{Change::AddBinding, {"Fire", "B.Ping", "B.Count 3", "B.Pong"}}}) {
        SCOPED_TRACE(int(c.change));
        g_calls.clear();
        // The hook is new for each case, so bindings from one case do not carry over to the next.
        EventHook<> hook;
        auto& rebinder = *Create("R").AddComponent<Rebinder>();
        auto& b = Make("B");
        rebinder.hook = &hook;
        rebinder.change = c.change;
        rebinder.other = &b;
        hook.AddBinding(rebinder, rebinder.Type(), "Fire");
        hook.AddBinding(b, b.Type(), "Ping");
        hook.AddListener<&Listener::Pong>(&b);
        hook.Invoke();
        EXPECT_EQ(g_calls, (Strings{"Fire", "B.Ping", "B.Pong"}));
        g_calls.clear();
        hook.Invoke();
        EXPECT_EQ(g_calls, c.second);
    }
}

// A panel whose hook's listener closes the panel at once (a close button on it).
class Panel : public Behaviour {
public:
    EventHook<> OnClick;
};
class Closer : public Behaviour {
public:
    Ref<Panel> panel;
    void Close() {
        g_calls.push_back("Close");
        // Destroys the object whose component holds the hook being invoked, so the hook itself
        // dies before its Invoke has returned.
        world().DestroyImmediate(&panel->sceneObject());
    }
    static void Describe(TypeBuilder<Closer>& type) {
        type.Base<Behaviour>().Operation<&Closer::Close>("Close");
    }
};

TEST_F(Hooks, AListenerThatDestroysTheHooksOwnerLetsTheInvocationFinish) {
    auto& panel = *Create("Panel").AddComponent<Panel>();
    auto& closer = *Create("Closer").AddComponent<Closer>();
    auto& b = Make("B");
    closer.panel = &panel;
    // Runs once with Close bound by name and once with Close added from code, because bindings and
    // listeners are called in separate stages of the invocation.
    for (bool fromCode : {false, true}) {
        SCOPED_TRACE(fromCode);
        g_calls.clear();
        // The first round destroys the original panel, so the second needs a new one.
        Ref<Panel> current = fromCode ? Create("Panel").AddComponent<Panel>() : Ref<Panel>(&panel);
        closer.panel = current;
        if (fromCode)
            current->OnClick.AddListener<&Closer::Close>(&closer);
        else
            current->OnClick.AddBinding(closer, closer.Type(), "Close");
        current->OnClick.AddBinding(b, b.Type(), "Ping");
        current->OnClick.AddListener<&Listener::Pong>(&b);
        current->OnClick.Invoke();
        // The reference reads as empty once its component is destroyed, which proves that the
        // panel really closed during the call.
        EXPECT_FALSE(current);
        // Bindings go first. Bound by name, Close was added ahead of Ping and leads the record;
        // added from code, it waits until Ping has run. In both rounds B.Pong, which comes after
        // the destruction, is still called.
        EXPECT_EQ(g_calls, fromCode ? (Strings{"B.Ping", "Close", "B.Pong"})
                                    : (Strings{"Close", "B.Ping", "B.Pong"}));
    }
}

TEST_F(Hooks, CallbackListHoldsDuplicatesAndRemovesOneAtATime) {
    auto& a = Make("A");
    CallbackList<> list;
    list.Subscribe<&Listener::Ping>(&a);
    list.Subscribe<&Listener::Ping>(&a);
    list.Invoke();
    EXPECT_EQ(g_calls.size(), 2u);
    // Two equal entries were held, and one Unsubscribe takes away just one of them.
    list.Unsubscribe<&Listener::Ping>(&a);
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(Hooks, FunctionDelegatesCompareByIdentityOfTheirCopies) {
    int calls = 0;
    auto first = Delegate<>::From([&] { ++calls; });
    auto second = Delegate<>::From([&] { ++calls; });
    CallbackList<> list;
    list.Subscribe(first);
    list.Subscribe(second);
    // This lambda has the same body as the others but is a separate delegate, so nothing matches.
    // The copy of first held in the list does match first, which leaves only second to be called.
    EXPECT_FALSE(list.Unsubscribe(Delegate<>::From([&] { ++calls; })));
    EXPECT_TRUE(list.Unsubscribe(first));
    list.Invoke();
    EXPECT_EQ(calls, 1);
}

}  // namespace
