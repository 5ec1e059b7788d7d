// The class-level dispatcher of per-frame work in an explicit order. Any code registers a
// receiver (an operation without arguments) for the frame, fixed or late tick with an integer
// order. Negative orders run before the ticks of all ordinary behaviour components, orders 0
// and above after them, each group in ascending order; receivers of one order run most recently
// added first. Two broadcaster components on one persistent scene object, "OrderedUpdate", made
// on first use, turn the engine's ticks into these ordered passes.
//
//     OrderedUpdate::AddUpdateReceiver(world(), UpdateCallback::Bind<&Hud::Refresh>(this), 10);
//     OrderedUpdate::OnPreUpdate.Subscribe(world(), callback);  // AddUpdateReceiver(..., -2000)
//     OrderedUpdate::OnPreUpdate.Unsubscribe(world(), callback);
//
// A receiver whose object is destroyed stays registered (and is skipped) until it is removed.
// Passes allocate nothing; a receiver that throws ends its pass for that tick. Receivers may
// change the lists during a pass: one that removes itself leaves the receivers added before it
// to run, and when a removal empties the running node (which is recycled at once), the pass
// goes on at the node that took its place. If the broadcaster object is destroyed, the next
// use that leaves receivers to run makes it again, in the world that use names. Tests reset the
// lists through ClassState.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/world/Component.h"

/// A receiver: equal to another when bound to the same object and member function (or a copy
/// of the same function delegate), which is what removal matches. An unbound one is "none".
using UpdateCallback = engine::Delegate<>;

/// Shared shape of the two broadcasters: each tick invokes the matching field when it is set.
/// The dispatcher sets a field while its list has nodes and clears it when the list empties.
class OrderedUpdateBroadcaster : public engine::Behaviour {
public:
    engine::Delegate<> OnUpdate;
    engine::Delegate<> OnFixedUpdate;
    engine::Delegate<> OnLateUpdate;

    void Tick() override;
    void FixedTick() override;
    void LateTick() override;

    static void Describe(engine::TypeBuilder<OrderedUpdateBroadcaster>& t);

protected:
    OrderedUpdateBroadcaster() = default;
};

/// Runs the lists of negative orders; its type's execution order puts it before every other
/// component in each phase.
class OrderedUpdatePreCallback : public OrderedUpdateBroadcaster {
public:
    static void Describe(engine::TypeBuilder<OrderedUpdatePreCallback>& t);
};

/// Runs the lists of orders 0 and above, after every other component in each phase.
class OrderedUpdatePostCallback : public OrderedUpdateBroadcaster {
public:
    static void Describe(engine::TypeBuilder<OrderedUpdatePostCallback>& t);
};

/// One entry of a sorted list of the dispatcher: the receivers of one order. Used only by
/// OrderedUpdate; a list owns its nodes through `next`, the pool owns the recycled ones.
class UpdateNode {
public:
    UpdateNode(int order, const UpdateCallback& receiver, std::unique_ptr<UpdateNode> next);
    ~UpdateNode();
    UpdateNode(const UpdateNode&) = delete;
    UpdateNode& operator=(const UpdateNode&) = delete;

    /// Makes a recycled node ready again; its old receiver list is discarded, not reused.
    void Populate(int order, const UpdateCallback& receiver, std::unique_ptr<UpdateNode> next);

    int order;
    std::vector<UpdateCallback> receivers;  // in the order they were added
    std::unique_ptr<UpdateNode> next;       // the node with the next higher order
};

/// A subscribable shorthand for one tick at one fixed order (OrderedUpdate::OnUpdate...).
class OrderedUpdateEvent {
public:
    using Operation = void (*)(engine::World& world, const UpdateCallback& receiver, int order);
    constexpr OrderedUpdateEvent(Operation add, Operation remove, int order)
        : _add(add), _remove(remove), _order(order) {}

    void Subscribe(engine::World& world, const UpdateCallback& receiver) const {
        _add(world, receiver, _order);
    }
    void Unsubscribe(engine::World& world, const UpdateCallback& receiver) const {
        _remove(world, receiver, _order);
    }
    int Order() const { return _order; }

private:
    Operation _add;
    Operation _remove;
    int _order;
};

class OrderedUpdate {
public:
    OrderedUpdate() = delete;

    static constexpr int UPDATE_NODE_POOL_MAX_SIZE = 8;

    /// Registers `receiver` at `order`; the same receiver added twice runs twice per pass. The
    /// world is where the broadcaster object is made when there is none.
    static void AddUpdateReceiver(engine::World& world, const UpdateCallback& receiver, int order);
    static void AddFixedUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                       int order);
    static void AddLateUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                      int order);
    /// Removes the first entry equal to `receiver` at exactly `order`; anything else is a no-op.
    static void RemoveUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                     int order);
    static void RemoveFixedUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                          int order);
    static void RemoveLateUpdateReceiver(engine::World& world, const UpdateCallback& receiver,
                                         int order);

    static const OrderedUpdateEvent OnPreUpdate;    // frame tick, order -2000
    static const OrderedUpdateEvent OnUpdate;       // frame tick, order 0
    static const OrderedUpdateEvent OnFixedUpdate;  // fixed tick, order 0
    static const OrderedUpdateEvent OnLateUpdate;   // late tick, order 0

private:
    friend struct OrderedUpdateTestAccess;  // tests read the lists and the pool

    enum class TickKind { Frame, Fixed, Late };
    struct PassCursor;

    static void OnPreUpdateCall();
    static void OnPostUpdateCall();
    static void OnPreFixedUpdateCall();
    static void OnPostFixedUpdateCall();
    static void OnPreLateUpdateCall();
    static void OnPostLateUpdateCall();
    static void ExecuteNodes(UpdateNode* head);

    static void AddReceiver(engine::World& world, TickKind tick, const UpdateCallback& receiver,
                            int order);
    static void RemoveReceiver(engine::World& world, TickKind tick, const UpdateCallback& receiver,
                               int order);
    static std::unique_ptr<UpdateNode> AddReceiverInternal(const UpdateCallback& receiver,
                                                           int order,
                                                           std::unique_ptr<UpdateNode> head);
    static std::unique_ptr<UpdateNode> RemoveReceiverInternal(const UpdateCallback& receiver,
                                                              int order,
                                                              std::unique_ptr<UpdateNode> head);
    static std::unique_ptr<UpdateNode> FetchUpdateNode(const UpdateCallback& receiver, int order,
                                                       std::unique_ptr<UpdateNode> next);
    static void PoolUpdateNode(std::unique_ptr<UpdateNode> node);
    /// Tells running passes that `node` has left its list and `successor` took its place.
    static void NoteUnlinked(const UpdateNode& node, UpdateNode* successor);

    static void EnsureInitialised(engine::World& world);
    static std::unique_ptr<UpdateNode>& ListOf(TickKind tick, bool pre);
    static void SetBroadcasterField(TickKind tick, bool pre, bool set);
    static void ResetClassState();

    static std::unique_ptr<UpdateNode> preUpdateNode;
    static std::unique_ptr<UpdateNode> postUpdateNode;
    static std::unique_ptr<UpdateNode> preFixedUpdateNode;
    static std::unique_ptr<UpdateNode> postFixedUpdateNode;
    static std::unique_ptr<UpdateNode> preLateUpdateNode;
    static std::unique_ptr<UpdateNode> postLateUpdateNode;
    static std::array<std::unique_ptr<UpdateNode>, UPDATE_NODE_POOL_MAX_SIZE> updateNodesPool;
    static int updateNodesPoolCount;
    static engine::Ref<OrderedUpdatePreCallback> preCallbackBroadcaster;
    static engine::Ref<OrderedUpdatePostCallback> postCallbackBroadcaster;
    static bool _initialised;
    static PassCursor* _runningPasses;  // innermost first
    static const bool _resetRegistered;
};
