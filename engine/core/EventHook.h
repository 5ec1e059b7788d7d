// An event hook: an ordered list of listeners invoked with zero or one argument. Listeners
// bound in data (a target object, an operation of its type by name, an optional fixed
// argument) run first, then listeners added by code, each in the order added. A data
// listener whose target is gone is skipped; code listeners are removed by target and
// operation. An empty hook costs one test.
//
// Listeners may change the hook while it runs (remove their own binding, rebind it, add or
// remove code listeners) or destroy the hook's owner: the running invocation walks both
// lists as they were when it started and never reads the hook again. Both lists are
// copy-on-write, so an invocation copies nothing unless someone changes a list under it.
//
// How a hook is copied, read and written as a described field is in TypeInfo.h, with the
// other kinds of field.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/OperationInfo.h"

namespace engine {

/// One listener bound in data. With a fixed argument the operation gets that; without one,
/// an operation that takes an argument gets the hook's own argument.
struct HookBinding {
    ObjectHandle target;
    const OperationInfo* operation = nullptr;
    Argument argument;

    void Invoke(const Argument& hookArgument) const {
        Object* object = detail::ResolveHandle(target);
        if (!object || !operation) return;
        bool fixed = argument.index() != 0;
        operation->invoke(*object, fixed ? argument : hookArgument);
    }
};

namespace detail {
template <class A>
Argument ToArgument(const A& value) {
    if constexpr (std::is_pointer_v<A>) {
        return value ? Argument(static_cast<const Object*>(value)->Handle()) : Argument();
    } else if constexpr (std::is_same_v<A, double>) {
        return Argument(float(value));
    } else if constexpr (std::is_enum_v<A>) {
        return Argument(int(value));
    } else if constexpr (std::is_constructible_v<Argument, A>) {
        return Argument(value);
    } else {
        return Argument();
    }
}
}  // namespace detail

template <class... Args>
class EventHook {
    static_assert(sizeof...(Args) <= 1, "an event hook carries zero or one argument");

public:
    /// Binds `operationName` of `target`'s type; returns false (binding nothing) when the
    /// type has no such operation.
    bool AddBinding(Object& target, const TypeInfo& targetType, const std::string& operationName,
                    Argument argument = {}) {
        const OperationInfo* operation = FindOperation(targetType, operationName);
        if (!operation) return false;
        EditBindings().push_back(HookBinding{target.Handle(), operation, std::move(argument)});
        return true;
    }
    const std::vector<HookBinding>& Bindings() const {
        static const std::vector<HookBinding> none;
        return _bindings ? *_bindings : none;
    }
    /// The bindings, to change in place (a fresh copy when an invocation is walking them).
    std::vector<HookBinding>& EditBindings() {
        if (!_bindings)
            _bindings = std::make_shared<std::vector<HookBinding>>();
        else if (_bindings.use_count() > 1)
            _bindings = std::make_shared<std::vector<HookBinding>>(*_bindings);
        return *_bindings;
    }
    void SetBindings(std::vector<HookBinding> bindings) {
        if (bindings.empty())
            _bindings.reset();
        else
            _bindings = std::make_shared<std::vector<HookBinding>>(std::move(bindings));
    }

    void AddListener(const Delegate<Args...>& listener) { _listeners.Subscribe(listener); }
    template <auto Method, class T>
    void AddListener(T* target) {
        _listeners.template Subscribe<Method>(target);
    }
    bool RemoveListener(const Delegate<Args...>& listener) {
        return _listeners.Unsubscribe(listener);
    }
    template <auto Method, class T>
    bool RemoveListener(T* target) {
        return _listeners.template Unsubscribe<Method>(target);
    }

    bool Empty() const { return (!_bindings || _bindings->empty()) && _listeners.Empty(); }

    void Invoke(Args... args) const {
        // Both taken before any listener runs: after that, `this` may be gone.
        std::shared_ptr<const std::vector<HookBinding>> bindings = _bindings;
        typename CallbackList<Args...>::Snapshot listeners = _listeners.Current();
        DispatchScope dispatch;  // a listener's target stays readable while it runs
        if (bindings) {
            Argument hookArgument = MakeArgument(args...);
            for (const HookBinding& binding : *bindings)
                binding.Invoke(hookArgument);
        }
        CallbackList<Args...>::Invoke(listeners, args...);
    }

private:
    static Argument MakeArgument() { return {}; }
    template <class A>
    static Argument MakeArgument(const A& value) {
        return detail::ToArgument(value);
    }

    std::shared_ptr<std::vector<HookBinding>> _bindings;  // none while there are none
    CallbackList<Args...> _listeners;
};

}  // namespace engine
