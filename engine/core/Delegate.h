// Delegates bound to an object and a member function, and callback lists of them (multicast
// delegates). A delegate compares equal to another bound to the same object and member
// function, which is what unsubscribing matches. A delegate whose target object has been
// destroyed is skipped when invoked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SafePoint.h"

namespace engine {

namespace detail {
template <class>
struct BoundClass;
template <class C, class R, class... A>
struct BoundClass<R (C::*)(A...)> {
    using Type = C;
};
uint64_t NextDelegateId();
}  // namespace detail

template <class... Args>
class Delegate {
public:
    Delegate() = default;

    /// Calls `Method` on `target`. When the target is an engine object, the delegate is
    /// skipped once that object has been destroyed.
    template <auto Method, class T>
    static Delegate Bind(T* target) {
        using C = typename detail::BoundClass<decltype(Method)>::Type;
        static_assert(std::is_base_of_v<C, T>);
        Delegate d;
        d._target = static_cast<C*>(target);
        if constexpr (std::is_base_of_v<Object, T>)
            d._handle = target ? static_cast<const Object*>(target)->Handle() : ObjectHandle{};
        d._thunk = &Thunk<C, Method>;
        return d;
    }

    /// Calls a function object. Copies of the result compare equal to each other and to
    /// nothing else; `owner`, when given, makes it skipped after the owner is destroyed.
    static Delegate From(std::function<void(Args...)> function, const Object* owner = nullptr) {
        Delegate d;
        d._function = std::make_shared<std::function<void(Args...)>>(std::move(function));
        d._id = detail::NextDelegateId();
        if (owner) d._handle = owner->Handle();
        return d;
    }

    bool IsBound() const { return _thunk != nullptr || _function != nullptr; }
    explicit operator bool() const { return IsBound(); }

    /// False once the engine object the delegate is bound to has been destroyed.
    bool TargetAlive() const { return !_handle || detail::ResolveHandle(_handle) != nullptr; }

    /// Calls the bound operation unless it is unbound or its target was destroyed.
    void operator()(Args... args) const {
        if (!TargetAlive()) return;
        if (_thunk)
            _thunk(_target, args...);
        else if (_function)
            (*_function)(args...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a._target == b._target && a._thunk == b._thunk && a._id == b._id;
    }

private:
    template <class C, auto Method>
    static void Thunk(void* target, Args... args) {
        (static_cast<C*>(target)->*Method)(args...);
    }

    void* _target = nullptr;
    ObjectHandle _handle;
    void (*_thunk)(void*, Args...) = nullptr;
    // Shared so that copies of a function delegate stay cheap and compare by `_id`.
    std::shared_ptr<std::function<void(Args...)>> _function;
    uint64_t _id = 0;
};

/// An ordered list of delegates: subscribe, unsubscribe, invoke in subscription order.
/// Subscribing the same delegate twice holds it twice. The list may be changed while it is
/// being invoked: the running invocation walks the list as it was when it started
/// (copy-on-write, so an invocation copies nothing unless someone changes the list).
template <class... Args>
class CallbackList {
public:
    using DelegateType = Delegate<Args...>;

    void Subscribe(const DelegateType& delegate) {
        if (!delegate) return;
        Mutable().push_back(delegate);
    }
    template <auto Method, class T>
    void Subscribe(T* target) {
        Subscribe(DelegateType::template Bind<Method>(target));
    }

    /// Removes the most recently added delegate equal to `delegate`; returns whether one was.
    bool Unsubscribe(const DelegateType& delegate) {
        if (!_list) return false;
        auto it = std::find(_list->rbegin(), _list->rend(), delegate);
        if (it == _list->rend()) return false;
        auto index = std::distance(it, _list->rend()) - 1;
        auto& list = Mutable();
        list.erase(list.begin() + index);
        if (list.empty()) _list.reset();
        return true;
    }
    template <auto Method, class T>
    bool Unsubscribe(T* target) {
        return Unsubscribe(DelegateType::template Bind<Method>(target));
    }

    void Clear() { _list.reset(); }
    bool Empty() const { return !_list; }
    size_t Count() const { return _list ? _list->size() : 0; }

    /// The list as it is now; it stays as it is while held (changes make a new one).
    using Snapshot = std::shared_ptr<const std::vector<DelegateType>>;
    Snapshot Current() const { return _list; }
    /// Calls every delegate of `snapshot`, reading nothing of the list it came from.
    static void Invoke(const Snapshot& snapshot, const Args&... args) {
        if (!snapshot) return;
        DispatchScope dispatch;  // a delegate's target stays readable while it runs
        for (const DelegateType& delegate : *snapshot)
            delegate(args...);
    }

    void Invoke(const Args&... args) const {
        if (!_list) return;
        Snapshot snapshot = _list;
        DispatchScope dispatch;
        for (const DelegateType& delegate : *snapshot)
            delegate(args...);
    }

private:
    std::vector<DelegateType>& Mutable() {
        // Copy when an invocation still walks the current list.
        if (!_list)
            _list = std::make_shared<std::vector<DelegateType>>();
        else if (_list.use_count() > 1)
            _list = std::make_shared<std::vector<DelegateType>>(*_list);
        return *_list;
    }

    std::shared_ptr<std::vector<DelegateType>> _list;
};

}  // namespace engine
