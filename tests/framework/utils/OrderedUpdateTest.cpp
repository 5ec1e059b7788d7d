/*
 * Drives the ordered update dispatcher inside a test world and checks which receivers run, in what
 * order and on which tick. Receivers write "R.<name>" into a journal that component recorders also
 * use; Pass clears it, steps one frame and returns the receivers' names, so most expectations are
 * plain lists of names. The dispatcher keeps its lists and node pool in static members, so tests
 * that walk a table call RestartWorld before each row. The access struct looks at those lists and
 * the pool directly, for effects that the journal cannot show, such as which node was reused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "framework/utils/OrderedUpdate.h"
#include "support/WorldFixture.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it): called on every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

using namespace engine;
using testing_support::Journal;
using testing_support::JournalOf;
using testing_support::OrderedRecorder;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

// Read access to the dispatcher's lists and pool.
struct OrderedUpdateTestAccess {
    // Head of the frame tick's list for orders of zero and above, or null when that list is empty.
    // The list keeps ownership, so the raw pointer is good only while the node lives.
    static UpdateNode* PostUpdate() { return OrderedUpdate::postUpdateNode.get(); }
    static int PoolCount() { return OrderedUpdate::updateNodesPoolCount; }
    // Null for a slot whose node has been handed out. The slot is not range checked; callers stay
    // within 0 to 7.
    static UpdateNode* Pooled(int slot) { return OrderedUpdate::updateNodesPool[slot].get(); }

    // Walks the list as linked, so a comparison with the result checks both which nodes exist and
    // that they are sorted. A null head gives an empty vector.
    static std::vector<int> Orders(const UpdateNode* head) {
        std::vector<int> orders;
        for (; head; head = head->next.get())
            orders.push_back(head->order);
        return orders;
    }
    // Returns the first node of that order, or null. Tests also compare the returned address with
    // an earlier one to tell a reused node from a new one.
    static UpdateNode* Find(UpdateNode* head, int order) {
        for (; head; head = head->next.get())
            if (head->order == order) return head;
        return nullptr;
    }
};

namespace {

using Access = OrderedUpdateTestAccess;

// A receiver that writes "R.<name>" into the journal. Delegates bound to the same Label are
// equal, so a case can rebuild the receiver it wants to remove.
struct Label {
    std::string name;
    void Run() { Journal().push_back("R." + name); }
    // The delegate holds this label's address, so the label has to stay alive and in place for as
    // long as it is registered. A vector of labels must be filled before any callback is taken
    // from it.
    UpdateCallback Callback() { return UpdateCallback::Bind<&Label::Run>(this); }
};

// The journal entries that receivers wrote, in order.
Strings Received() {
    // rfind with position 0 can match only at the start, which makes it a prefix test. Component
    // entries have the form "<object>.<handler>", so an object named "R" would be mistaken for a
    // receiver.
    Strings out;
    for (const std::string& entry : Journal())
        if (entry.rfind("R.", 0) == 0) out.push_back(entry.substr(2));
    return out;
}

using AddOperation = void (*)(World&, const UpdateCallback&, int);

// One row per tick, so that a test can run the same steps on all three. The functions share one
// signature and the field is a member pointer, applied as broadcaster->*tick.field.
struct TickCase {
    const char* handler;  // the behaviour tick that the receivers run beside
    AddOperation add;
    AddOperation remove;
    Delegate<> OrderedUpdateBroadcaster::*field;  // the broadcaster field that runs its lists
};
// The handler names must equal those that the recorders write, because the tests match them
// against journal entries.
const TickCase TICKS[] = {
    {"Tick", &OrderedUpdate::AddUpdateReceiver, &OrderedUpdate::RemoveUpdateReceiver,
     &OrderedUpdateBroadcaster::OnUpdate},
    {"FixedTick", &OrderedUpdate::AddFixedUpdateReceiver, &OrderedUpdate::RemoveFixedUpdateReceiver,
     &OrderedUpdateBroadcaster::OnFixedUpdate},
    {"LateTick", &OrderedUpdate::AddLateUpdateReceiver, &OrderedUpdate::RemoveLateUpdateReceiver,
     &OrderedUpdateBroadcaster::OnLateUpdate},
};

class OrderedUpdateTest : public testing_support::WorldFixture {
protected:
    // Finds the object by name among the persistent scene's objects. Null means that it has not
    // been made yet or has been destroyed, and tests rely on telling that apart.
    SceneObject* BroadcasterObject() {
        for (SceneObject* object : world().scenes().PersistentScene().Objects())
            if (object->Name() == "OrderedUpdate") return object;
        return nullptr;
    }
    OrderedUpdatePostCallback* Post() {
        SceneObject* object = BroadcasterObject();
        return object ? object->GetComponent<OrderedUpdatePostCallback>() : nullptr;
    }
    OrderedUpdatePreCallback* Pre() {
        SceneObject* object = BroadcasterObject();
        return object ? object->GetComponent<OrderedUpdatePreCallback>() : nullptr;
    }
    // The two components are different types, so the cast gives both branches the common base
    // pointer. The result is null while the object is missing, and callers that dereference it
    // must have registered something first.
    OrderedUpdateBroadcaster* Broadcaster(bool pre) {
        return pre ? static_cast<OrderedUpdateBroadcaster*>(Pre()) : Post();
    }

    /// Runs one frame and returns what the receivers wrote in it.
    Strings Pass() {
        // Clearing first limits the result to this frame. The result mixes all ticks of the frame:
        // a receiver on both the frame tick and the late tick shows up twice.
        Journal().clear();
        Step();
        return Received();
    }
};

TEST_F(OrderedUpdateTest, FirstUseMakesOnePersistentObjectWithBothBroadcasters) {
    Label a{"A"};
    // Starting a world must not make the object; the first registration does.
    EXPECT_EQ(BroadcasterObject(), nullptr);
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 1);
    SceneObject* object = BroadcasterObject();
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetComponent<OrderedUpdatePreCallback>(), nullptr);
    EXPECT_NE(object->GetComponent<OrderedUpdatePostCallback>(), nullptr);

    // A different tick and a negative order, so this goes to another list, yet it has to share the
    // object already made. The scene load after it must neither destroy nor duplicate that object.
    OrderedUpdate::AddLateUpdateReceiver(world(), a.Callback(), -1);
    SetBuildList({"Level"});
    world().scenes().LoadSceneNow(0);
    EXPECT_EQ(BroadcasterObject(), object);
    int count = 0;
    for (SceneObject* o : world().scenes().PersistentScene().Objects())
        count += o->Name() == "OrderedUpdate";
    EXPECT_EQ(count, 1);
    // One "A" comes from the frame tick and one from the late tick, which shows that both
    // registrations survived the load.
    EXPECT_EQ(Pass(), (Strings{"A", "A"}));
}

TEST_F(OrderedUpdateTest, NegativeOrdersRunBeforeEveryComponentAndTheOthersAfterInEveryTick) {
    for (const TickCase& tick : TICKS) {
        SCOPED_TRACE(tick.handler);
        // Without a fresh world, receivers of the previous tick would still write their entries
        // into this round's journal.
        RestartWorld();
        Create("Early").AddComponent<OrderedRecorder<-1000>>();
        Create("Plain").AddComponent<Recorder>();
        Create("Late").AddComponent<OrderedRecorder<1000>>();
        // Each name doubles as the order, through stoi below. They are added unsorted, so the
        // sorted result has to come from the dispatcher.
        Label labels[] = {{"5"}, {"-3"}, {"0"}, {"-2000"}};
        for (Label& label : labels)
            tick.add(world(), label.Callback(), std::stoi(label.name));
        Journal().clear();
        // Three entries are one per component. Waiting for them avoids assuming that the first
        // frame already runs the tick under test.
        ASSERT_TRUE(StepUntil([&] { return JournalOf({tick.handler}).size() >= 3; }, 10));

        // The first pass of the tick, wherever the journal's other handlers fall.
        Strings seen;
        // The leading dot matters: "Early.FixedTick" ends with "Tick" but not with ".Tick", so the
        // frame tick does not pick up entries of the other two.
        std::string prefix = std::string(".") + tick.handler;
        for (const std::string& entry : Journal()) {
            // The size check comes first because the subtraction is unsigned and would wrap for an
            // entry shorter than the suffix.
            bool tickEntry = entry.size() > prefix.size() &&
                             entry.substr(entry.size() - prefix.size()) == prefix;
            if (tickEntry || entry.rfind("R.", 0) == 0) seen.push_back(entry);
            // Three components and four receivers make seven entries; stopping there keeps a
            // second pass out of the comparison.
            if (seen.size() == 7) break;
        }
        // The sign alone picks the side: -3 still runs before Early, whose own order is -1000, and
        // 0 runs after Late at 1000. Values are compared only among receivers.
        EXPECT_EQ(seen, (Strings{"R.-2000", "R.-3", "Early" + prefix, "Plain" + prefix,
                                 "Late" + prefix, "R.0", "R.5"}));
    }
}

TEST_F(OrderedUpdateTest, ReceiversOfOneOrderRunMostRecentFirstAndDuplicatesRunTwice) {
    Label a{"A"}, b{"B"}, c{"C"};
    // Registered as A, B, C, A and run backwards as A, C, B, A. The repeated A is kept as a second
    // entry.
    for (Label* label : {&a, &b, &c, &a})
        OrderedUpdate::AddUpdateReceiver(world(), label->Callback(), 7);
    EXPECT_EQ(Pass(), (Strings{"A", "C", "B", "A"}));
    // Four receivers of one order share a single node.
    EXPECT_EQ(Access::Orders(Access::PostUpdate()), (std::vector<int>{7}));
}

TEST_F(OrderedUpdateTest, RemovalMatchesReceiverAndOrderExactly) {
    Label a{"A"}, b{"B"}, c{"C"};
    struct Case {
        const char* name;
        std::function<void()> act;
        Strings runs;
        std::vector<int> orders;  // of the frame tick's post list
        // Whether the post broadcaster's OnUpdate is bound afterwards. In each row this agrees
        // with orders being non-empty, since an emptied list must clear its field.
        bool postFieldSet;
    };
    // world() is asked for on each call, so the table can be built once and its actions still
    // reach the world that RestartWorld has made.
    auto add = [this](Label& l, int order) {
        OrderedUpdate::AddUpdateReceiver(world(), l.Callback(), order);
    };
    auto remove = [this](Label& l, int order) {
        OrderedUpdate::RemoveUpdateReceiver(world(), l.Callback(), order);
    };
    const Case cases[] = {
        {"another order of the same list",
         [&] {
             add(a, 3);
             remove(a, 4);
         },
         {"A"},
         {3},
         true},
        {"an order of the other list",
         [&] {
             // The sign of the order selects the list as well as the position, so -3 searches the
             // list that runs before components and leaves the entry at 3 alone.
             add(a, 3);
             remove(a, -3);
         },
         {"A"},
         {3},
         true},
        {"a receiver never added",
         [&] {
             add(a, 3);
             remove(b, 3);
         },
         {"A"},
         {3},
         true},
        {"from an empty list", [&] { remove(a, 3); }, {}, {}, false},
        {"the only receiver",
         [&] {
             // Taking out the last receiver removes the node, which empties the list and must also
             // unbind the broadcaster field.
             add(a, 3);
             remove(a, 3);
         },
         {},
         {},
         false},
        {"the only receiver, then added again",
         [&] {
             // Adding after the list has emptied must bind the field again; otherwise B would be
             // listed but never run.
             add(a, 3);
             remove(a, 3);
             add(b, 8);
         },
         {"B"},
         {8},
         true},
        {"one of two copies",
         [&] {
             // One removal takes one copy, so the other still runs.
             add(a, 3);
             add(a, 3);
             remove(a, 3);
         },
         {"A"},
         {3},
         true},
        {"the first of two copies",
         [&] {
             // These run as A, B, A, with the newest first. The result A, B shows that the oldest
             // copy went; dropping the newest would leave B, A.
             add(a, 3);
             add(b, 3);
             add(a, 3);
             remove(a, 3);
         },
         {"A", "B"},
         {3},
         true},
        {"by an equal delegate made anew",
         [&] {
             add(a, 3);
             add(b, 3);
             // Delegates compare by what they are bound to, so a caller need not keep the one it
             // registered with.
             OrderedUpdate::RemoveUpdateReceiver(world(), UpdateCallback::Bind<&Label::Run>(&a), 3);
         },
         {"B"},
         {3},
         true},
        {"the last receiver of the head",
         [&] {
             // The list head itself has to move on to the node of order 2.
             add(a, 1);
             add(b, 2);
             add(c, 3);
             remove(a, 1);
         },
         {"B", "C"},
         {2, 3},
         true},
        {"the last receiver of a middle node",
         [&] {
             // The node of order 1 must be linked to the node of order 3, or C would be lost with
             // B.
             add(a, 1);
             add(b, 2);
             add(c, 3);
             remove(b, 2);
         },
         {"A", "C"},
         {1, 3},
         true},
        {"the last receiver of the tail",
         [&] {
             add(a, 1);
             add(b, 2);
             add(c, 3);
             remove(c, 3);
         },
         {"A", "B"},
         {1, 2},
         true},
        {"one of the receivers of a node",
         [&] {
             // The node runs C, B, A. With B gone it keeps its other two receivers and its place
             // in the list.
             add(a, 2);
             add(b, 2);
             add(c, 2);
             remove(b, 2);
         },
         {"C", "A"},
         {2},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Label other{"other"};
        // This one sits in the pre list, so it makes the object even for the row that only
        // removes, without adding to the post list under test.
        OrderedUpdate::AddUpdateReceiver(world(), other.Callback(),
                                         -1);  // keeps the broadcasters made
        c.act();
        Strings runs = Pass();
        // Order -1 puts "other" ahead of anything in the post list. The erase needs a non-empty
        // result, which this receiver provides in each row.
        runs.erase(runs.begin());  // "other", at -1
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(Access::Orders(Access::PostUpdate()), c.orders);
        ASSERT_NE(Post(), nullptr);
        EXPECT_EQ(bool(Post()->OnUpdate), c.postFieldSet);
        // The neighbouring lists must be untouched: the pre field is still bound for "other", and
        // the other ticks were never used.
        EXPECT_TRUE(Pre()->OnUpdate);
        EXPECT_FALSE(Post()->OnFixedUpdate);
        EXPECT_FALSE(Post()->OnLateUpdate);
    }
}

TEST_F(OrderedUpdateTest, EachListSetsAndClearsOnlyItsOwnBroadcasterField) {
    Label a{"A"};
    // Counts over six fields, two broadcasters times three ticks, so a field bound by mistake
    // anywhere shows up. Both broadcasters must exist when it is called.
    auto fieldsSet = [&] {
        int count = 0;
        for (OrderedUpdateBroadcaster* broadcaster : {Broadcaster(true), Broadcaster(false)})
            for (const TickCase& tick : TICKS)
                count += bool(broadcaster->*tick.field);
        return count;
    };
    for (const TickCase& tick : TICKS) {
        for (bool pre : {true, false}) {
            SCOPED_TRACE(std::string(tick.handler) + (pre ? ", pre" : ", post"));
            RestartWorld();
            // The values on either side of the boundary: -1 is the last order before components
            // and 0 the first after them.
            int order = pre ? -1 : 0;
            tick.add(world(), a.Callback(), order);
            EXPECT_TRUE(Broadcaster(pre)->*tick.field);
            EXPECT_EQ(fieldsSet(), 1);
            tick.remove(world(), a.Callback(), order);
            // The broadcaster object stays after its last receiver has gone; only the field is
            // cleared.
            EXPECT_EQ(fieldsSet(), 0);
            // A second addition has to bind the field again, although the object already exists
            // and is not made anew.
            tick.add(world(), a.Callback(), order);
            EXPECT_TRUE(Broadcaster(pre)->*tick.field);
        }
    }
}

TEST_F(OrderedUpdateTest, ANoneReceiverIsDroppedByThePassAndItsNodeStaysForLaterOnes) {
    Label a{"A"}, b{"B"};
    // An empty delegate is accepted like any other and gets a node of its own; it is dropped only
    // when a pass reaches it.
    OrderedUpdate::AddUpdateReceiver(world(), UpdateCallback(), 4);
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 2);
    UpdateNode* node = Access::Find(Access::PostUpdate(), 4);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Pass(), (Strings{"A"}));
    // The pass removes the entry but not the node, unlike a removal of the last receiver, so the
    // pointer is still good here.
    EXPECT_TRUE(node->receivers.empty());
    EXPECT_EQ(Access::Orders(Access::PostUpdate()), (std::vector<int>{2, 4}));

    OrderedUpdate::AddUpdateReceiver(world(), b.Callback(), 4);
    // The empty node is found by its order and filled again. A second node for order 4 would break
    // the rule of one node per order.
    EXPECT_EQ(Access::Find(Access::PostUpdate(), 4), node);
    OrderedUpdate::AddUpdateReceiver(world(), UpdateCallback(),
                                     4);  // dropped among live receivers too
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 4);
    // Order 2 gives the first A. Order 4 then runs A, the empty entry and B, newest first, and
    // dropping the middle one must not skip B.
    EXPECT_EQ(Pass(), (Strings{"A", "A", "B"}));
    EXPECT_EQ(node->receivers.size(), 2u);
}

TEST_F(OrderedUpdateTest, ThePoolKeepsEightNodesAndHandsBackTheLastPooledFirst) {
    // All labels go in before the first callback is taken, because growing the vector would move
    // them away from the addresses that delegates hold.
    std::vector<Label> labels;
    for (int order = 1; order <= 9; ++order)
        labels.push_back({std::to_string(order)});
    for (int order = 1; order <= 9; ++order)
        OrderedUpdate::AddUpdateReceiver(world(), labels[order - 1].Callback(), order);
    std::vector<UpdateNode*> nodes;
    for (int order = 1; order <= 9; ++order)
        nodes.push_back(Access::Find(Access::PostUpdate(), order));
    // The pool starts empty, so all nine nodes were newly allocated.
    EXPECT_EQ(Access::PoolCount(), 0);

    // Removing in ascending order puts the nodes of orders 1 to 8 into slots 0 to 7. The ninth
    // finds the pool full and is freed, so nodes[8] dangles from here on and is not used again.
    for (int order = 1; order <= 9; ++order)
        OrderedUpdate::RemoveUpdateReceiver(world(), labels[order - 1].Callback(), order);
    EXPECT_EQ(Access::PoolCount(), 8);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(Access::Pooled(slot), nodes[slot]);
    EXPECT_FALSE(Post()->OnUpdate);

    Label a{"A"}, b{"B"};
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 50);
    EXPECT_EQ(Access::PostUpdate(), nodes[7]);  // the node of order 8, pooled last
    EXPECT_EQ(Access::PoolCount(), 7);
    EXPECT_EQ(Access::Pooled(7), nullptr);
    EXPECT_EQ(Access::PostUpdate()->receivers.size(), 1u);  // a new list, not the old one

    OrderedUpdate::AddUpdateReceiver(world(), b.Callback(), 50);  // an existing order takes no node
    EXPECT_EQ(Access::PoolCount(), 7);
    OrderedUpdate::AddFixedUpdateReceiver(world(), b.Callback(), -5);  // the pool serves every list
    EXPECT_EQ(Access::PoolCount(), 6);
    // The fixed tick gives the first B. The frame tick then runs order 50, where B was added after
    // A and so goes first.
    EXPECT_EQ(Pass(), (Strings{"B", "B", "A"}));
}

// A receiver that removes itself (and, if asked, others) when it runs, then may add one.
struct SelfRemover {
    World& world;
    std::string name;
    int order;
    // Pairs of a receiver and the order it was registered at; removal needs both to match.
    std::vector<std::pair<UpdateCallback, int>> alsoRemove;
    std::vector<std::pair<UpdateCallback, int>> thenAdd;
    void Run() {
        // The entry is written before anything is changed, so the journal shows that this receiver
        // ran whatever the removal does to the list.
        Journal().push_back("R." + name);
        OrderedUpdate::RemoveUpdateReceiver(world, Callback(), order);
        for (auto& [receiver, at] : alsoRemove)
            OrderedUpdate::RemoveUpdateReceiver(world, receiver, at);
        // Additions come after the removals, so the node that has just been pooled is available
        // and is taken back while the pass is still on it.
        for (auto& [receiver, at] : thenAdd)
            OrderedUpdate::AddUpdateReceiver(world, receiver, at);
    }
    // Bound to this object's address, so Run can rebuild an equal delegate to remove itself. The
    // object must not be copied or moved once registered.
    UpdateCallback Callback() { return UpdateCallback::Bind<&SelfRemover::Run>(this); }
};

TEST_F(OrderedUpdateTest, AReceiverRemovingItselfLetsTheOthersOfItsOrderRunInThatPass) {
    Label a{"A"}, b{"B"}, d{"D"};
    SelfRemover self{world(), "Self", 0, {}, {}};
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 0);
    OrderedUpdate::AddUpdateReceiver(world(), b.Callback(), 0);
    // Registered last at order 0, so it runs first and takes itself out of the receiver list while
    // B and A are still to come.
    OrderedUpdate::AddUpdateReceiver(world(), self.Callback(), 0);
    OrderedUpdate::AddUpdateReceiver(world(), d.Callback(), 5);
    EXPECT_EQ(Pass(), (Strings{"Self", "B", "A", "D"}));
    // The second pass shows that the removal lasted and cost no other receiver.
    EXPECT_EQ(Pass(), (Strings{"B", "A", "D"}));
}

// The running node loses its last receiver during the pass, so it is recycled and its link
// cleared; the pass must still reach the nodes after it.
TEST_F(OrderedUpdateTest, APassGoesOnPastARunningNodeThatWasRecycled) {
    struct Case {
        const char* name;
        int selfOrder;  // 0 is the head of the list; 3 sits between 0 and 5
        bool fillPool;  // with a full pool the node is freed, not pooled
        // Also removes D at order 5, the node that the pass would step to next. D must not run
        // even in the first pass.
        bool removeNext;
        // Registers N at order 100 right after the removal, so the recycled running node becomes
        // the tail of the same list. The pass still has to reach D and E and then N.
        bool reuseAtOnce;
        Strings firstPass, secondPass;
    };
    // The first pass lists "Self" and whatever remains after its changes; the second has the same
    // names without "Self".
    const Case cases[] = {
        {"head, pooled", 0, false, false, false, {"Self", "D", "E"}, {"D", "E"}},
        {"head, freed", 0, true, false, false, {"Self", "D", "E"}, {"D", "E"}},
        {"middle, pooled", 3, false, false, false, {"Z", "Self", "D", "E"}, {"Z", "D", "E"}},
        {"middle, freed", 3, true, false, false, {"Z", "Self", "D", "E"}, {"Z", "D", "E"}},
        {"head, and it removes the next node too", 0, false, true, false, {"Self", "E"}, {"E"}},
        {"middle, freed, and it removes the next node too",
         3,
         true,
         true,
         false,
         {"Z", "Self", "E"},
         {"Z", "E"}},
        {"head, its node taken back at once for a new order",
         0,
         false,
         false,
         true,
         {"Self", "D", "E", "N"},
         {"D", "E", "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Label z{"Z"}, d{"D"}, e{"E"}, n{"N"};
        SelfRemover self{world(), "Self", c.selfOrder, {}, {}};
        if (c.removeNext) self.alsoRemove.push_back({d.Callback(), 5});
        if (c.reuseAtOnce) self.thenAdd.push_back({n.Callback(), 100});
        // With Z at order 0 in front, the node of the self-removing receiver at order 3 sits in
        // the middle. Without Z it is the head.
        if (c.selfOrder != 0) OrderedUpdate::AddUpdateReceiver(world(), z.Callback(), 0);
        OrderedUpdate::AddUpdateReceiver(world(), self.Callback(), c.selfOrder);
        OrderedUpdate::AddUpdateReceiver(world(), d.Callback(), 5);
        OrderedUpdate::AddUpdateReceiver(world(), e.Callback(), 9);
        // Filled after the list above took its nodes, so the pool is full during the pass.
        std::vector<Label> filler(8, Label{"filler"});
        // Eight orders on the late tick take eight nodes and give them all back, which fills the
        // pool. The late list ends up empty, so no filler ever runs.
        if (c.fillPool) {
            for (int i = 0; i < 8; ++i)
                OrderedUpdate::AddLateUpdateReceiver(world(), filler[i].Callback(), i);
            for (int i = 0; i < 8; ++i)
                OrderedUpdate::RemoveLateUpdateReceiver(world(), filler[i].Callback(), i);
            ASSERT_EQ(Access::PoolCount(), 8);
        }
        EXPECT_EQ(Pass(), c.firstPass);
        EXPECT_EQ(Pass(), c.secondPass);
        // The node must have left the list for good; an empty leftover of that order would be
        // found here.
        EXPECT_EQ(Access::Find(Access::PostUpdate(), c.selfOrder), nullptr);
    }
}

TEST_F(OrderedUpdateTest, AReceiverThatThrowsEndsThePassForThatTickOnly) {
    struct Thrower {
        int throwsLeft = 1;
        void Run() {
            Journal().push_back("R.Thrower");
            // The post-decrement makes only the first run throw: it sees 1 and leaves 0, and later
            // runs see 0 or less. The journal entry comes before it, so the failed run is recorded
            // too.
            if (throwsLeft-- > 0) throw std::runtime_error("receiver failed");
        }
    } thrower;
    Label a{"A"}, d{"D"}, late{"Late"};
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 0);
    // Added after A at the same order, so it runs first. The exception therefore cuts off both the
    // rest of its own node, A, and the next node, D.
    OrderedUpdate::AddUpdateReceiver(world(), UpdateCallback::Bind<&Thrower::Run>(&thrower), 0);
    OrderedUpdate::AddUpdateReceiver(world(), d.Callback(), 5);
    OrderedUpdate::AddLateUpdateReceiver(world(), late.Callback(), 0);
    // The late tick is a separate call and runs as usual in the same frame.
    EXPECT_EQ(Pass(), (Strings{"Thrower", "Late"}));
    // The exception does not reach the test; it ends as a logged error that names the broadcaster
    // component.
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Tick of OrderedUpdatePostCallback on "
                               "\"OrderedUpdate\" failed: receiver failed"));
    EXPECT_EQ(Pass(), (Strings{"Thrower", "A", "D", "Late"}));

    // The failed pass left nothing behind that later changes trip over.
    OrderedUpdate::RemoveUpdateReceiver(world(), a.Callback(), 0);
    EXPECT_EQ(Pass(), (Strings{"Thrower", "D", "Late"}));
}

TEST_F(OrderedUpdateTest, ShorthandEventsRegisterAtTheirTickAndOrder) {
    struct Case {
        const char* name;
        // Refers to the event that the dispatcher itself offers, so the subscription goes through
        // the same object that users of the shorthand have.
        const OrderedUpdateEvent& event;
        AddOperation add;
        int order;
    };
    const Case cases[] = {
        {"OnPreUpdate", OrderedUpdate::OnPreUpdate, &OrderedUpdate::AddUpdateReceiver, -2000},
        {"OnUpdate", OrderedUpdate::OnUpdate, &OrderedUpdate::AddUpdateReceiver, 0},
        {"OnFixedUpdate", OrderedUpdate::OnFixedUpdate, &OrderedUpdate::AddFixedUpdateReceiver, 0},
        {"OnLateUpdate", OrderedUpdate::OnLateUpdate, &OrderedUpdate::AddLateUpdateReceiver, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Label before{"Before"}, event{"Event"}, after{"After"};
        // Neighbours one order below and above pin the event to its exact place. For order 0 they
        // are -1 and 1, so the first one is in the list that runs before components.
        c.add(world(), before.Callback(), c.order - 1);
        c.add(world(), after.Callback(), c.order + 1);
        c.event.Subscribe(world(), event.Callback());
        // One pass of the tick: a frame runs exactly one fixed step at these deltas.
        EXPECT_EQ(Pass(), (Strings{"Before", "Event", "After"}));
        // Unsubscribing has to use the same tick and order as subscribing, or the removal would
        // match nothing and "Event" would run again.
        c.event.Unsubscribe(world(), event.Callback());
        EXPECT_EQ(Pass(), (Strings{"Before", "After"}));
    }
}

TEST_F(OrderedUpdateTest, LostBroadcastersAreMadeAgainWhenThereIsSomethingToRun) {
    Label a{"A"}, b{"B"};
    struct Case {
        const char* name;
        bool lateB;                 // a second list with a receiver
        std::function<void()> use;  // the first use after the broadcaster object has gone
        // Whether that first use has to bring the object back. It should do so only if some list
        // still holds a receiver.
        bool madeAgain;
        Strings runs;
    };
    const Case cases[] = {
        {"an addition",
         false,
         [&] { OrderedUpdate::AddUpdateReceiver(world(), b.Callback(), 1); },
         true,
         {"A", "B"}},
        {"a removal that leaves receivers",
         true,
         [&] { OrderedUpdate::RemoveUpdateReceiver(world(), a.Callback(), -4); },
         true,
         {"B"}},
        // As when destruction handlers remove receivers while a world is torn down.
        {"a removal that leaves none",
         false,
         [&] { OrderedUpdate::RemoveUpdateReceiver(world(), a.Callback(), -4); },
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), -4);
        // This receiver lives on another tick. It is what makes the removal row rebuild the
        // object, although the list that was changed is empty by then.
        if (c.lateB) OrderedUpdate::AddLateUpdateReceiver(world(), b.Callback(), 2);
        world().DestroyImmediate(BroadcasterObject());
        // The lists still hold A at this point, but nothing calls them without the broadcasters.
        EXPECT_EQ(Pass(), Strings{});

        c.use();
        EXPECT_EQ(BroadcasterObject() != nullptr, c.madeAgain);
        // For the addition, A comes back along with B: the rebuilt object serves receivers
        // registered before it was lost.
        EXPECT_EQ(Pass(), c.runs);
    }
}

TEST_F(OrderedUpdateTest, ClassStateIsClearedBetweenWorlds) {
    Label a{"A"}, b{"B"};
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 3);
    OrderedUpdate::AddUpdateReceiver(world(), a.Callback(), 4);
    // Leaves one node in the pool, from order 3, and one in the list, at order 4, so the restart
    // has both kinds of state to clear.
    OrderedUpdate::RemoveUpdateReceiver(world(), a.Callback(), 3);
    ASSERT_EQ(Access::PoolCount(), 1);

    RestartWorld();
    EXPECT_EQ(Access::PostUpdate(), nullptr);
    EXPECT_EQ(Access::PoolCount(), 0);
    OrderedUpdate::AddUpdateReceiver(world(), b.Callback(), 3);
    ASSERT_NE(BroadcasterObject(), nullptr);
    // Only B runs. An A surviving from the old world would appear after it, from order 4.
    EXPECT_EQ(Pass(), (Strings{"B"}));
}

#if defined(__SANITIZE_ADDRESS__)
int g_allocations = 0;
// Limits counting to the stretch under test, since the hook sees allocations of the whole process,
// including those of the test framework.
bool g_counting = false;
// Runs inside the allocator, so it must not allocate; it touches nothing but the two globals.
void CountAllocation(const volatile void*, size_t) {
    if (g_counting) ++g_allocations;
}
// The hooks are installed as a pair, and frees do not matter to this count.
void IgnoreFree(const volatile void*) {}
#endif

TEST_F(OrderedUpdateTest, PassesAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
    // Static, so that the hooks are installed once per process even when the test is repeated; a
    // second pair would count each allocation twice. A zero return means that installation failed.
    static bool hooked = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree);
    ASSERT_TRUE(hooked);
    // Counts in an integer and leaves the journal alone, because adding journal entries would
    // itself allocate.
    struct Counter {
        int runs = 0;
        void Run() { ++runs; }
    } counter;
    UpdateCallback receiver = UpdateCallback::Bind<&Counter::Run>(&counter);
    // Covers both lists of all three ticks, with two copies at order 4 so that one node holds
    // several receivers.
    for (const TickCase& tick : TICKS)
        for (int order : {-9, -1, 0, 4, 4})
            tick.add(world(), receiver, order);
    OrderedUpdate::AddUpdateReceiver(world(), UpdateCallback::From([] {}), 4);
    OrderedUpdate::AddUpdateReceiver(world(), UpdateCallback(), 4);  // dropped by the counted pass
    // Collected before counting starts, because the lookups and the vector may allocate.
    std::vector<OrderedUpdateBroadcaster*> broadcasters{Broadcaster(true), Broadcaster(false)};

    // The broadcasters' ticks, as the frame calls them; the frame's own work is not counted.
    g_allocations = 0;
    g_counting = true;
    for (OrderedUpdateBroadcaster* broadcaster : broadcasters) {
        broadcaster->Tick();
        broadcaster->FixedTick();
        broadcaster->LateTick();
    }
    // Counting stops before the expectations, which may allocate on their own.
    g_counting = false;

    // Five registrations on each of three ticks, each run once.
    EXPECT_EQ(counter.runs, 15);
    // Order 4 held two counters, the lambda and the empty delegate; the pass dropped the last
    // without allocating.
    EXPECT_EQ(Access::Find(Access::PostUpdate(), 4)->receivers.size(), 3u);
    EXPECT_EQ(g_allocations, 0);
#else
    GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
#endif
}

}  // namespace
