/*
 * Runs registered callbacks in ascending order at the frame, fixed and late ticks, with negative
 * orders and the rest held in separate linked lists. Adding a receiver makes sure that two
 * broadcaster components exist, files the callback in its list and, if that list was empty, points
 * a broadcaster field at the matching pass function; the broadcaster's tick then walks the list.
 * Lists, node pool and pass cursors are class-level state, so they can outlive the broadcasters.
 * An emptied node is reported to the running passes before it goes to the pool, which lets
 * receivers change the lists while they run.
 */
#include "framework/utils/OrderedUpdate.h"

#include <algorithm>
#include <cassert>

#include "engine/core/ClassState.h"
#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

void OrderedUpdateBroadcaster::Describe(engine::TypeBuilder<OrderedUpdateBroadcaster>& t) {
    t.Base<engine::Behaviour>();
}

void OrderedUpdatePreCallback::Describe(engine::TypeBuilder<OrderedUpdatePreCallback>& t) {
    // This end of the execution order serves the lists of negative orders; 32000 below serves the
    // lists of orders from 0 up.
    t.Base<OrderedUpdateBroadcaster>().ExecutionOrder(-32000);
}

void OrderedUpdatePostCallback::Describe(engine::TypeBuilder<OrderedUpdatePostCallback>& t) {
    t.Base<OrderedUpdateBroadcaster>().ExecutionOrder(32000);
}

// Broadcasters ----------------------------------------------------------------------------

// Each tick calls a copy: a receiver may clear the field (by emptying its list) mid-call.
void OrderedUpdateBroadcaster::Tick() {
    if (UpdateCallback call = OnUpdate) call();
}

void OrderedUpdateBroadcaster::FixedTick() {
    if (UpdateCallback call = OnFixedUpdate) call();
}

void OrderedUpdateBroadcaster::LateTick() {
    if (UpdateCallback call = OnLateUpdate) call();
}

// Nodes -----------------------------------------------------------------------------------

UpdateNode::UpdateNode(int order, const UpdateCallback& receiver, std::unique_ptr<UpdateNode> next)
    : order(order), receivers{receiver}, next(std::move(next)) {}

// Frees the rest of the list one node at a time, so a long list cannot exhaust the stack.
UpdateNode::~UpdateNode() {
    // The assignment detaches the rest of the list before it deletes the old node, so that node's
    // own destructor finds no `next` and the depth stays at one.
    while (next)
        next = std::move(next->next);
}

// Gives a pooled node new contents. The receiver list is replaced as a whole, so nothing from the
// node's earlier use can run again.
void UpdateNode::Populate(int order, const UpdateCallback& receiver,
                          std::unique_ptr<UpdateNode> next) {
    this->order = order;
    receivers = std::vector<UpdateCallback>{receiver};
    this->next = std::move(next);
}

// Class-level state -----------------------------------------------------------------------

// A pass in progress. When its running node leaves the list (its last receiver removed by a
// receiver), the pass stops on that node and goes on at the node that took its place, which
// later unlinks keep up to date; recycling has cleared the node's own `next` by then.
struct OrderedUpdate::PassCursor {
    // Once `runningUnlinked` is set this node may be freed or already back in a list with other
    // contents, so it must not be followed.
    UpdateNode* running = nullptr;
    // Read only while `runningUnlinked` is set; null then means that the pass ends after the
    // current receiver.
    UpdateNode* successor = nullptr;
    bool runningUnlinked = false;
    // The pass that was already running when this one began, or null. The cursors live on the
    // stack of ExecuteNodes and form a chain from the innermost outwards.
    PassCursor* outer = nullptr;
};

// Each list is sorted by ascending order with one node per order; receivers of equal order share
// that node. The pre lists hold orders below 0, the post lists the others. The head owns the whole
// list through `next`.
std::unique_ptr<UpdateNode> OrderedUpdate::preUpdateNode;
std::unique_ptr<UpdateNode> OrderedUpdate::postUpdateNode;
std::unique_ptr<UpdateNode> OrderedUpdate::preFixedUpdateNode;
std::unique_ptr<UpdateNode> OrderedUpdate::postFixedUpdateNode;
std::unique_ptr<UpdateNode> OrderedUpdate::preLateUpdateNode;
std::unique_ptr<UpdateNode> OrderedUpdate::postLateUpdateNode;
std::array<std::unique_ptr<UpdateNode>, OrderedUpdate::UPDATE_NODE_POOL_MAX_SIZE>
    OrderedUpdate::updateNodesPool;
// Slots below this count hold a spare node and the slots from it upwards are empty; the pool is
// used as a stack.
int OrderedUpdate::updateNodesPoolCount = 0;
engine::Ref<OrderedUpdatePreCallback> OrderedUpdate::preCallbackBroadcaster;
engine::Ref<OrderedUpdatePostCallback> OrderedUpdate::postCallbackBroadcaster;
// Stays true when the broadcasters are destroyed, so that replacing them leaves the pool alone;
// only ResetClassState clears it.
bool OrderedUpdate::_initialised = false;
OrderedUpdate::PassCursor* OrderedUpdate::_runningPasses = nullptr;

// Uses the same add and remove functions as OnUpdate. Taken as an order, -2000 selects the pre
// list, while the 0 of the other events selects a post list.
const OrderedUpdateEvent OrderedUpdate::OnPreUpdate{&AddUpdateReceiver, &RemoveUpdateReceiver,
                                                    -2000};
const OrderedUpdateEvent OrderedUpdate::OnUpdate{&AddUpdateReceiver, &RemoveUpdateReceiver, 0};
const OrderedUpdateEvent OrderedUpdate::OnFixedUpdate{&AddFixedUpdateReceiver,
                                                      &RemoveFixedUpdateReceiver, 0};
const OrderedUpdateEvent OrderedUpdate::OnLateUpdate{&AddLateUpdateReceiver,
                                                     &RemoveLateUpdateReceiver, 0};

// The comma expression registers the reset during static initialisation and yields true; the
// variable exists only to make that happen.
const bool OrderedUpdate::_resetRegistered =
    (engine::ClassState::OnReset(&OrderedUpdate::ResetClassState), true);

// The world is gone by the time this runs: only class-level state is dropped, no object.
void OrderedUpdate::ResetClassState() {
    assert(!_runningPasses && "reset during a pass");
    for (TickKind tick : {TickKind::Frame, TickKind::Fixed, TickKind::Late}) {
        ListOf(tick, true).reset();
        ListOf(tick, false).reset();
    }
    for (auto& slot : updateNodesPool)
        slot.reset();
    updateNodesPoolCount = 0;
    preCallbackBroadcaster.Reset();
    postCallbackBroadcaster.Reset();
    _initialised = false;
}

// Also re-creates the broadcasters when their object has gone (destroyed, or a new world):
// lists that outlived them are handed to the new ones.
void OrderedUpdate::EnsureInitialised(engine::World& world) {
    if (_initialised && preCallbackBroadcaster && postCallbackBroadcaster) return;
    // After quitting no object is made. Callers still edit the lists, and SetBroadcasterField does
    // nothing for a broadcaster that is gone.
    if (world.HasQuit()) return;
    // One broadcaster left without the other would run its lists twice beside new ones.
    if (preCallbackBroadcaster) world.Destroy(&preCallbackBroadcaster->sceneObject());
    if (postCallbackBroadcaster) world.Destroy(&postCallbackBroadcaster->sceneObject());

    engine::SceneObject& object = world.CreateObject("OrderedUpdate");
    preCallbackBroadcaster = object.AddComponent<OrderedUpdatePreCallback>();
    postCallbackBroadcaster = object.AddComponent<OrderedUpdatePostCallback>();
    // Without this a scene load would take the broadcasters away and the passes would stop until
    // the next add or remove.
    world.KeepAcrossLoads(object);
    // Only the pool is emptied here. Lists that already hold receivers are kept and connected by
    // the loop below.
    if (!_initialised) {
        for (auto& slot : updateNodesPool)
            slot.reset();
        updateNodesPoolCount = 0;
        _initialised = true;
    }
    for (TickKind tick : {TickKind::Frame, TickKind::Fixed, TickKind::Late})
        for (bool pre : {true, false})
            if (ListOf(tick, pre)) SetBroadcasterField(tick, pre, true);
}

// Returns a reference to the owning head, so that callers can replace the head when a node is put
// in or taken out at the front.
std::unique_ptr<UpdateNode>& OrderedUpdate::ListOf(TickKind tick, bool pre) {
    switch (tick) {
        case TickKind::Frame:
            return pre ? preUpdateNode : postUpdateNode;
        case TickKind::Fixed:
            return pre ? preFixedUpdateNode : postFixedUpdateNode;
        case TickKind::Late:
            break;
    }
    return pre ? preLateUpdateNode : postLateUpdateNode;
}

// A field is set exactly while its list should run, so an empty list costs its broadcaster one
// test per tick.
void OrderedUpdate::SetBroadcasterField(TickKind tick, bool pre, bool set) {
    // Made once: setting a field copies a delegate and allocates nothing.
    static const UpdateCallback passes[3][2] = {
        {UpdateCallback::From(&OnPreUpdateCall), UpdateCallback::From(&OnPostUpdateCall)},
        {UpdateCallback::From(&OnPreFixedUpdateCall), UpdateCallback::From(&OnPostFixedUpdateCall)},
        {UpdateCallback::From(&OnPreLateUpdateCall), UpdateCallback::From(&OnPostLateUpdateCall)}};
    OrderedUpdateBroadcaster* broadcaster =
        pre ? static_cast<OrderedUpdateBroadcaster*>(preCallbackBroadcaster.Get())
            : static_cast<OrderedUpdateBroadcaster*>(postCallbackBroadcaster.Get());
    if (!broadcaster) return;
    // The table's rows stand in the order Frame, Fixed, Late, so TickKind must number them 0, 1,
    // 2; a reordered enum would run the wrong lists.
    int row = int(tick);
    UpdateCallback value = set ? passes[row][pre ? 0 : 1] : UpdateCallback();
    switch (tick) {
        case TickKind::Frame:
            broadcaster->OnUpdate = value;
            break;
        case TickKind::Fixed:
            broadcaster->OnFixedUpdate = value;
            break;
        case TickKind::Late:
            broadcaster->OnLateUpdate = value;
            break;
    }
}

// Public operations -----------------------------------------------------------------------

void OrderedUpdate::AddUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                      int order) {
    AddReceiver(world, TickKind::Frame, receiver, order);
}

void OrderedUpdate::AddFixedUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                           int order) {
    AddReceiver(world, TickKind::Fixed, receiver, order);
}

void OrderedUpdate::AddLateUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                          int order) {
    AddReceiver(world, TickKind::Late, receiver, order);
}

void OrderedUpdate::RemoveUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                         int order) {
    RemoveReceiver(world, TickKind::Frame, receiver, order);
}

void OrderedUpdate::RemoveFixedUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                              int order) {
    RemoveReceiver(world, TickKind::Fixed, receiver, order);
}

void OrderedUpdate::RemoveLateUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                             int order) {
    RemoveReceiver(world, TickKind::Late, receiver, order);
}

// The sign of the order picks the list: -1 goes to pre, 0 to post. Duplicates are not looked for,
// so a receiver added twice is called twice per pass and needs two removals.
void OrderedUpdate::AddReceiver(engine::World& world, TickKind tick, const UpdateCallback& receiver,
                                int order) {
    EnsureInitialised(world);
    bool pre = order < 0;
    std::unique_ptr<UpdateNode>& head = ListOf(tick, pre);
    if (!head) {
        head = FetchUpdateNode(receiver, order, nullptr);
        SetBroadcasterField(tick, pre, true);
    } else {
        head = AddReceiverInternal(receiver, order, std::move(head));
    }
}

// `order` must be the one given when adding: a receiver added with 5 and removed with 0 stays
// registered, and no error is reported.
void OrderedUpdate::RemoveReceiver(engine::World& world, TickKind tick,
                                   const UpdateCallback& receiver, int order) {
    if (!_initialised) EnsureInitialised(world);
    bool pre = order < 0;
    std::unique_ptr<UpdateNode>& head = ListOf(tick, pre);
    head = RemoveReceiverInternal(receiver, order, std::move(head));
    // Safe in the middle of a pass, since Tick calls its own copy of the field.
    if (!head) SetBroadcasterField(tick, pre, false);
    // Lost broadcasters come back only while receivers are left to run: destruction handlers
    // remove receivers while a world is torn down, and must not make objects in it.
    for (TickKind any : {TickKind::Frame, TickKind::Fixed, TickKind::Late}) {
        if (ListOf(any, true) || ListOf(any, false)) {
            EnsureInitialised(world);
            return;
        }
    }
}

// Lists -----------------------------------------------------------------------------------

std::unique_ptr<UpdateNode> OrderedUpdate::AddReceiverInternal(const UpdateCallback& receiver,
                                                               int order,
                                                               std::unique_ptr<UpdateNode> head) {
    // Stops at the last node whose order is not above the new one. With nodes 0, 5, 10, adding 7
    // stops at 5 and puts a node between 5 and 10; adding 10 stops at 10 and joins its receivers.
    if (head->order < order) {
        UpdateNode* node = head.get();
        while (node->next && node->next->order <= order)
            node = node->next.get();
        if (node->order == order)
            node->receivers.push_back(receiver);
        else
            node->next = FetchUpdateNode(receiver, order, std::move(node->next));
        return head;
    }
    if (head->order == order) {
        head->receivers.push_back(receiver);
        return head;
    }
    return FetchUpdateNode(receiver, order, std::move(head));
}

namespace {
// Takes out one entry, the earliest added of equal ones, and returns false when there is none.
bool RemoveFirstEqual(std::vector<UpdateCallback>& receivers, const UpdateCallback& receiver) {
    auto it = std::find(receivers.begin(), receivers.end(), receiver);
    if (it == receivers.end()) return false;
    receivers.erase(it);
    return true;
}
}  // namespace

std::unique_ptr<UpdateNode> OrderedUpdate::RemoveReceiverInternal(
    const UpdateCallback& receiver, int order, std::unique_ptr<UpdateNode> head) {
    if (!head) return nullptr;
    // The list is ascending, so an order below the head's cannot occur further on.
    if (order < head->order) return head;
    if (order == head->order) {
        // Goes on only when this removal emptied the node; a miss or a remaining receiver leaves
        // the list as it was linked.
        if (!RemoveFirstEqual(head->receivers, receiver) || !head->receivers.empty()) return head;
        std::unique_ptr<UpdateNode> next = std::move(head->next);
        NoteUnlinked(*head, next.get());
        PoolUpdateNode(std::move(head));
        return next;
    }
    UpdateNode* previous = head.get();
    while (previous->next && previous->next->order < order)
        previous = previous->next.get();
    UpdateNode* node = previous->next.get();
    // The removal happens inside this condition; the node is unlinked only if that left it empty.
    // An order that is not in the list ends the search at a higher node or at null.
    if (node && node->order == order && RemoveFirstEqual(node->receivers, receiver) &&
        node->receivers.empty()) {
        std::unique_ptr<UpdateNode> unlinked = std::move(previous->next);
        previous->next = std::move(unlinked->next);
        // Must come before pooling, which may free the node, and after relinking, so that the
        // reported successor is the node now in its place.
        NoteUnlinked(*unlinked, previous->next.get());
        PoolUpdateNode(std::move(unlinked));
    }
    return head;
}

std::unique_ptr<UpdateNode> OrderedUpdate::FetchUpdateNode(const UpdateCallback& receiver,
                                                           int order,
                                                           std::unique_ptr<UpdateNode> next) {
    if (updateNodesPoolCount == 0)
        return std::make_unique<UpdateNode>(order, receiver, std::move(next));
    // The last node put in comes out first. With a count of 3 the node in slot 2 is taken and the
    // count becomes 2.
    --updateNodesPoolCount;
    std::unique_ptr<UpdateNode> node = std::move(updateNodesPool[updateNodesPoolCount]);
    node->Populate(order, receiver, std::move(next));
    return node;
}

void OrderedUpdate::PoolUpdateNode(std::unique_ptr<UpdateNode> node) {
    // Callers have handed the successor on already: letting a node go must not free the list.
    assert(!node->next);
    // With a full pool the node is destroyed on return; its `next` is null, so nothing else goes
    // with it.
    if (updateNodesPoolCount > UPDATE_NODE_POOL_MAX_SIZE - 1) return;  // let go
    updateNodesPool[updateNodesPoolCount] = std::move(node);
    ++updateNodesPoolCount;
}

// Covers nested passes too, by visiting every cursor on the chain. With nodes 0, 5, 10, if the
// receiver of 0 removes itself the pass is to go on at 5; if it then removes the last receiver of
// 5 as well, the pass goes on at 10.
void OrderedUpdate::NoteUnlinked(const UpdateNode& node, UpdateNode* successor) {
    for (PassCursor* pass = _runningPasses; pass; pass = pass->outer) {
        if (pass->runningUnlinked) {
            if (pass->successor == &node) pass->successor = successor;
        } else if (pass->running == &node) {
            pass->runningUnlinked = true;
            pass->successor = successor;
        }
    }
}

// Passes ----------------------------------------------------------------------------------

void OrderedUpdate::OnPreUpdateCall() {
    // The head is read once, when the pass starts; a node put in front of it by a receiver waits
    // for the next tick.
    ExecuteNodes(preUpdateNode.get());
}
void OrderedUpdate::OnPostUpdateCall() {
    ExecuteNodes(postUpdateNode.get());
}
void OrderedUpdate::OnPreFixedUpdateCall() {
    ExecuteNodes(preFixedUpdateNode.get());
}
void OrderedUpdate::OnPostFixedUpdateCall() {
    ExecuteNodes(postFixedUpdateNode.get());
}
void OrderedUpdate::OnPreLateUpdateCall() {
    ExecuteNodes(preLateUpdateNode.get());
}
void OrderedUpdate::OnPostLateUpdateCall() {
    ExecuteNodes(postLateUpdateNode.get());
}

// Calls the receivers node by node in ascending order, and within a node the latest added first. A
// receiver added to the running node lands behind the index and waits for the next pass.
void OrderedUpdate::ExecuteNodes(UpdateNode* head) {
    PassCursor pass;
    pass.outer = _runningPasses;
    _runningPasses = &pass;
    // Also when a receiver throws: the failure ends the pass and goes on to the engine.
    struct Leave {
        PassCursor& pass;
        ~Leave() { _runningPasses = pass.outer; }
    } leave{pass};

    for (UpdateNode* node = head; node;) {
        pass.running = node;
        pass.runningUnlinked = false;
        // Last to first by index: a receiver that removes itself only shifts the entries
        // after it, so those added before it still run.
        for (size_t remaining = node->receivers.size();;) {
            // One call may remove several entries. With A, B, C, if C removes itself and B, the
            // index 2 is cut to the new size 1 and A runs next.
            remaining = std::min(remaining, node->receivers.size());
            if (remaining == 0) break;
            --remaining;
            // Empty callbacks are dropped here instead of called. A node emptied this way stays
            // linked, and a later add of the same order fills it again.
            if (!node->receivers[remaining]) {
                node->receivers.erase(node->receivers.begin() + std::ptrdiff_t(remaining));
                continue;
            }
            // A copy: the call may remove its own entry (or the whole node) from the list.
            UpdateCallback receiver = node->receivers[remaining];
            receiver();
            if (pass.runningUnlinked) break;  // the node may be freed: touch it no more
        }
        // `next` is read only after the receivers have run, so changes behind the node count at
        // once: while 5 runs, a newly added 7 is still called in this pass, a newly added 3 is
        // not.
        node = pass.runningUnlinked ? pass.successor : node->next.get();
    }
}
