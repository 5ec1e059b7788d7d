// The per-type description: one table beside each component or data-asset class, built
// through member pointers. It names the type, its base, its fields (what `Instantiate` copies
// and what data files set), its bindable operations (what event hooks call by name) and its
// execution order. Types describe themselves with a static `Describe(TypeBuilder<T>&)` beside
// their class. Each module lists its types once, in its registration function
// (`RegisterPhysicsTypes`, `RegisterFrameworkTypes`, ...: `TypeRegistry::Add<...>`), and every
// program calls those functions at start, lowest layer first, before any file is read.
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/EventHook.h"
#include "engine/core/FieldIO.h"
#include "engine/core/FieldShape.h"
#include "engine/core/Object.h"
#include "engine/core/OperationInfo.h"

namespace engine {

class Component;
class TypeInfo;

/// Maps objects of a copied hierarchy to their copies; objects outside it map to themselves.
class RefRemap {
public:
    void Add(const Object* original, Object* copy) { _map[original] = copy; }
    Object* Map(Object* original) const {
        auto it = _map.find(original);
        return it == _map.end() ? original : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> _map;
};

class TypeInfo;
template <class T>
const TypeInfo& TypeOf();

namespace detail {
/// `object` itself when it is what `isTarget` wants, else the matching component of a scene
/// object, or the scene object of a component; nullptr when none fits.
Object* AdaptReference(Object& object, bool (*isTarget)(const Object&));
template <class>
inline constexpr bool ALWAYS_FALSE = false;
template <class>
inline constexpr bool IS_REFERENCE = false;
template <class T>
inline constexpr bool IS_REFERENCE<Ref<T>> = true;
}  // namespace detail

/// How a field is copied from one instance to another and read from / written to a data
/// file. Plain values are assigned. References (remapped), lists and event hooks specialise
/// this below; other value types beside their own definition.
template <class T>
struct FieldOps {
    static void Copy(const T& from, T& to, const RefRemap&) { to = from; }

    static void Read(T& value, FieldReader& in) {
        if constexpr (std::is_same_v<T, bool>)
            value = in.ReadBool();
        else if constexpr (std::is_same_v<T, int>)
            value = in.ReadInt();
        else if constexpr (std::is_same_v<T, float>)
            value = in.ReadFloat();
        else if constexpr (std::is_same_v<T, std::string>)
            value = in.ReadString();
        else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                           std::is_same_v<T, Vector4>)
            in.ReadNumbers(&value[0], T::length());
        else if constexpr (std::is_same_v<T, Quaternion>) {
            float xyzw[4];
            in.ReadNumbers(xyzw, 4);
            Quaternion read(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
            // A zero (or overflowing) length has no direction: normalising it gives NaN.
            float length = glm::length(read);
            if (!(length > 0.0f) || !std::isfinite(length))
                in.Fail("a rotation [x, y, z, w] of non-zero length");
            value = read / length;
        } else if constexpr (std::is_enum_v<T>) {
            value = EnumNames<T>::names[in.ReadEnum(NamesOf())].first;
        } else {
            static_assert(detail::ALWAYS_FALSE<T>, "this field type has no data-file form");
        }
    }

    static void Write(const T& value, FieldWriter& out) {
        if constexpr (std::is_same_v<T, bool>)
            out.WriteBool(value);
        else if constexpr (std::is_same_v<T, int>)
            out.WriteInt(value);
        else if constexpr (std::is_same_v<T, float>)
            out.WriteFloat(value);
        else if constexpr (std::is_same_v<T, std::string>)
            out.WriteString(value);
        else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                           std::is_same_v<T, Vector4>)
            out.WriteNumbers(&value[0], T::length());
        else if constexpr (std::is_same_v<T, Quaternion>) {
            const float xyzw[4] = {value.x, value.y, value.z, value.w};
            out.WriteNumbers(xyzw, 4);
        } else if constexpr (std::is_enum_v<T>) {
            for (auto& [enumValue, name] : EnumNames<T>::names)
                if (enumValue == value) return out.WriteEnum(name);
            out.WriteEnum("");
        } else {
            static_assert(detail::ALWAYS_FALSE<T>, "this field type has no data-file form");
        }
    }

private:
    static std::vector<std::string_view> NamesOf() {
        std::vector<std::string_view> names;
        for (auto& [enumValue, name] : EnumNames<T>::names)
            names.push_back(name);
        return names;
    }
};

/// The qualified C++ name of a type with "." between namespaces ("BriskCore.Utils.TimeManager").
std::string FullTypeName(const std::type_info& type);

template <class T>
struct FieldOps<Ref<T>> {
    static void Copy(const Ref<T>& from, Ref<T>& to, const RefRemap& remap) {
        to = Ref<T>(dynamic_cast<T*>(remap.Map(from.Get())));
    }
    static void Read(Ref<T>& value, FieldReader& in) {
        static const ReferenceTarget target{&typeid(T), &IsTarget, &Describe};
        value = Ref<T>(static_cast<T*>(in.ReadReference(target)));
    }
    static void Write(const Ref<T>& value, FieldWriter& out) { out.WriteReference(value.Get()); }

private:
    static bool IsTarget(const Object& object) {
        return dynamic_cast<const T*>(&object) != nullptr;
    }
    static std::string Describe() { return TypeOf<T>().name; }
};

template <class T>
struct FieldShapeOf<Ref<T>> {
    static FieldShape Make() {
        FieldShape shape = FieldShape::Of(FieldKind::Reference, "");
        shape.typeName = TypeOf<T>().name;
        shape.text = "reference to " + shape.typeName;
        return shape;
    }
};

template <class T>
struct FieldOps<std::vector<T>> {
    static void Copy(const std::vector<T>& from, std::vector<T>& to, const RefRemap& remap) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            FieldOps<T>::Copy(from[i], to[i], remap);
    }
    static void Read(std::vector<T>& value, FieldReader& in) {
        size_t count = in.ArraySize();
        std::vector<T> read(count);
        for (size_t i = 0; i < count; ++i)
            FieldOps<T>::Read(read[i], in.Element(i));
        value = std::move(read);
    }
    static void Write(const std::vector<T>& value, FieldWriter& out) {
        out.BeginArray();
        for (const T& element : value)
            FieldOps<T>::Write(element, out.Element());
    }
};

template <class T>
struct FieldShapeOf<std::vector<T>> {
    static FieldShape Make() {
        FieldShape shape = FieldShape::Of(FieldKind::List, "");
        shape.element = &ShapeOf<T>();
        shape.text = "list of " + shape.element->text;
        return shape;
    }
};

/// The values a number field may take in data files (the range an editor slider would
/// offer); both ends included unless `minExcluded`. Code may still set any value.
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minExcluded = false;

    bool Holds(double value) const {
        return (minExcluded ? value > min : value >= min) && value <= max;
    }
    /// "a whole number from 0 to 144", "a number of 0 or more", "a number above 0", ...
    std::string Text(bool whole) const;
};
constexpr FieldRange Between(double min, double max) {
    return {min, max, false};
}
constexpr FieldRange AtLeast(double min) {
    return {min, std::numeric_limits<double>::infinity(), false};
}
constexpr FieldRange Above(double min, double max = std::numeric_limits<double>::infinity()) {
    return {min, max, true};
}

struct FieldInfo {
    std::string name;
    const std::type_info* valueType;
    void (*copy)(const Object& from, Object& to, const RefRemap& remap);
    void (*read)(Object& object, FieldReader& in);
    void (*write)(const Object& object, FieldWriter& out);
    /// Address of the field inside `object` (of the owning type), for typed access by loaders.
    void* (*address)(Object& object);
    /// Ranged number fields, and ranged lists whose every number is kept within `range`: the
    /// range, whether the numbers are whole, and the field's numbers (a single number has
    /// `count` nullptr and is number 0).
    std::optional<FieldRange> range;
    bool whole = false;
    double (*number)(const Object& object, size_t index) = nullptr;
    size_t (*count)(const Object& object) = nullptr;
    /// What the field holds, for tools (built on first call).
    const FieldShape& (*shape)() = nullptr;
    /// A reference the type needs to do its work (TypeBuilder::RequiredField).
    bool required = false;
    /// What a number field's value counts ("seconds", "degrees"), for the type reference.
    const char* unit = nullptr;

    /// Reads the field from a data file; a value outside its range fails naming the place.
    void Read(Object& object, FieldReader& in) const;
};

class TypeInfo {
public:
    std::string name;      // the name data files use
    std::string fullName;  // qualified, namespaces joined by "."
    const TypeInfo* base = nullptr;
    int executionOrder = 0;
    uint8_t ticks = 0;  // which of the frame, fixed and late ticks a behaviour type overrides
    uint8_t contactHandlers = 0;  // which contact handlers it overrides (detail::ContactBits)
    std::unique_ptr<Component> (*createComponent)() = nullptr;
    std::unique_ptr<Object> (*createAsset)() = nullptr;  // data assets: made by name from files
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    bool IsA(const TypeInfo& other) const;
    /// Fields and operations searched from this type up through its bases.
    const FieldInfo* FindField(std::string_view fieldName) const;
    const OperationInfo* FindOperation(std::string_view operationName) const;
    /// The described field stored at `address` inside `object` (an instance of this type),
    /// searched from this type up through its bases; nullptr when no described field is there.
    const FieldInfo* FieldAt(const Object& object, const void* address) const;
    /// Copies every described field of this type and its bases.
    void CopyFields(const Object& from, Object& to, const RefRemap& remap) const;
};

namespace detail {
/// The number a ranged field holds: the field's type, or its element type for a list.
template <class V>
struct NumberOf {
    using Type = V;
};
template <class E>
struct NumberOf<std::vector<E>> {
    using Type = E;
};

template <class>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
    using Class = C;
    using Type = M;
};

template <class>
struct MethodTraits;
template <class C>
struct MethodTraits<void (C::*)()> {
    using Class = C;
    using Arg = void;
};
template <class C, class A>
struct MethodTraits<void (C::*)(A)> {
    using Class = C;
    using Arg = std::remove_cvref_t<A>;
};

template <class A>
constexpr size_t ArgumentIndexOf() {
    if constexpr (std::is_void_v<A>)
        return 0;
    else if constexpr (std::is_same_v<A, int>)
        return 1;
    else if constexpr (std::is_same_v<A, float>)
        return 2;
    else if constexpr (std::is_same_v<A, bool>)
        return 3;
    else if constexpr (std::is_same_v<A, std::string>)
        return 4;
    else if constexpr (std::is_enum_v<A>)
        return 1;  // bound in data as its whole number
    else
        return 5;  // an object reference, passed as T*
}

/// The shape of an operation's or a hook's argument as data passes it; nullptr for none.
template <class A>
const FieldShape* ArgumentShapeOf() {
    if constexpr (std::is_void_v<A>)
        return nullptr;
    else if constexpr (std::is_pointer_v<A>)
        return &ShapeOf<Ref<std::remove_cv_t<std::remove_pointer_t<A>>>>();
    else
        return &ShapeOf<A>();
}

template <class A>
A ArgumentAs(const Argument& argument) {
    constexpr size_t index = ArgumentIndexOf<A>();
    if constexpr (index == 5) {
        const ObjectHandle* handle = std::get_if<ObjectHandle>(&argument);
        return handle ? dynamic_cast<A>(ResolveHandle(*handle)) : nullptr;
    } else {
        const auto* value = std::get_if<index>(&argument);
        return value ? A(*value) : A{};
    }
}
}  // namespace detail

template <class T>
const TypeInfo& TypeOf();

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    TypeBuilder& Name(std::string name) {
        _info.name = std::move(name);
        return *this;
    }

    /// The described base type; its fields, operations and execution order are inherited.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        _info.base = &TypeOf<B>();
        _info.executionOrder = _info.base->executionOrder;
        return *this;
    }

    /// Lower runs earlier in every phase; 0 by default.
    TypeBuilder& ExecutionOrder(int order) {
        _info.executionOrder = order;
        return *this;
    }

    template <auto Member>
    TypeBuilder& Field(std::string name) {
        using Value = typename detail::MemberTraits<decltype(Member)>::Type;
        return AddField<Member>(std::move(name), [](Object& object, FieldReader& in) {
            FieldOps<Value>::Read(static_cast<T&>(object).*Member, in);
        });
    }

    /// A number field that data files must keep within `range`
    /// (`Field<&RigidBody::drag>("drag", Between(0, 1))`, `Above(0)`, `AtLeast(0)`), or a
    /// list of numbers each of which they must keep within it. A value outside refuses the
    /// file, naming the place (the list's element).
    template <auto Member>
    TypeBuilder& Field(std::string name, FieldRange range) {
        using Value = typename detail::MemberTraits<decltype(Member)>::Type;
        using Number = typename detail::NumberOf<Value>::Type;
        static_assert(std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>);
        Field<Member>(std::move(name));
        FieldInfo& field = _info.fields.back();
        field.range = range;
        field.whole = std::is_integral_v<Number>;
        if constexpr (std::is_same_v<Value, Number>) {
            field.number = [](const Object& object, size_t) {
                return double(static_cast<const T&>(object).*Member);
            };
        } else {
            field.number = [](const Object& object, size_t index) {
                return double((static_cast<const T&>(object).*Member)[index]);
            };
            field.count = [](const Object& object) {
                return (static_cast<const T&>(object).*Member).size();
            };
        }
        return *this;
    }

    /// The same with the ends as template arguments: `Field<&Dial::notch, 0, 10>("notch")`.
    template <auto Member, auto Min, auto Max>
    TypeBuilder& Field(std::string name) {
        static_assert(Min <= Max);
        return Field<Member>(std::move(name), Between(double(Min), double(Max)));
    }

    /// A field whose value data files must get past `Check`, a function taking the value and
    /// returning nullptr when it is fine or what was expected ("a vector that is not zero").
    /// A value it refuses fails the file, naming the place; code may still set any value.
    template <auto Member, auto Check>
    TypeBuilder& CheckedField(std::string name) {
        using Value = typename detail::MemberTraits<decltype(Member)>::Type;
        static_assert(std::is_invocable_r_v<const char*, decltype(Check), const Value&>);
        return AddField<Member>(std::move(name), [](Object& object, FieldReader& in) {
            Value value{};
            FieldOps<Value>::Read(value, in);
            if (const char* expected = Check(value)) in.Fail(expected);
            static_cast<T&>(object).*Member = value;
        });
    }

    /// What the number field described last counts, for the type reference:
    /// `.Field<&TrackFollower::speed>("speed").Unit("units per second")`.
    TypeBuilder& Unit(const char* unit) {
        assert(!_info.fields.empty() && "Unit follows the field it describes");
        _info.fields.back().unit = unit;
        return *this;
    }

    /// A reference the type needs to do its work (`RequiredField<&Charger::cable>("cable")`).
    /// Files may still leave it unset; the type reference marks it, and the type's own check
    /// of what its setup lacks finds it through its member and reports it under this name.
    template <auto Member>
    TypeBuilder& RequiredField(std::string name) {
        using Value = typename detail::MemberTraits<decltype(Member)>::Type;
        static_assert(detail::IS_REFERENCE<Value>, "only a reference field can be required");
        Field<Member>(std::move(name));
        _info.fields.back().required = true;
        return *this;
    }

    /// A member function with no argument or one int, float, bool, string, enum (bound as
    /// its whole number; the operation checks the range) or object pointer.
    template <auto Method>
    TypeBuilder& Operation(std::string name) {
        using Traits = detail::MethodTraits<decltype(Method)>;
        using Arg = typename Traits::Arg;
        static_assert(std::is_base_of_v<typename Traits::Class, T>);
        _info.operations.push_back(OperationInfo{std::move(name), detail::ArgumentIndexOf<Arg>(),
                                                 [](Object& target, const Argument& argument) {
                                                     T& self = static_cast<T&>(target);
                                                     if constexpr (std::is_void_v<Arg>) {
                                                         (void)argument;
                                                         (self.*Method)();
                                                     } else {
                                                         (self.*Method)(
                                                             detail::ArgumentAs<Arg>(argument));
                                                     }
                                                 },
                                                 &detail::ArgumentShapeOf<Arg>});
        return *this;
    }

private:
    template <auto Member>
    TypeBuilder& AddField(std::string name, void (*read)(Object&, FieldReader&)) {
        using Traits = detail::MemberTraits<decltype(Member)>;
        using Value = typename Traits::Type;
        static_assert(std::is_base_of_v<typename Traits::Class, T>);
        _info.fields.push_back(
            FieldInfo{std::move(name), &typeid(Value),
                      [](const Object& from, Object& to, const RefRemap& remap) {
                          FieldOps<Value>::Copy(static_cast<const T&>(from).*Member,
                                                static_cast<T&>(to).*Member, remap);
                      },
                      read,
                      [](const Object& object, FieldWriter& out) {
                          FieldOps<Value>::Write(static_cast<const T&>(object).*Member, out);
                      },
                      [](Object& object) -> void* { return &(static_cast<T&>(object).*Member); },
                      std::nullopt, false, nullptr, nullptr, &ShapeOf<Value>});
        return *this;
    }

    TypeInfo& _info;
};

namespace detail {
template <class T>
constexpr uint8_t TicksOf();  // defined with Behaviour
template <class T>
constexpr uint8_t ContactHandlersOf();  // defined with Behaviour

/// Throws std::logic_error when a field or operation name is used twice in the table or
/// again in a base's table (files could reach only one of them).
void CheckTable(const TypeInfo& info);

template <class T>
concept Describable = requires(TypeBuilder<T>& builder) {
    T::Describe(builder);
};

template <class T>
TypeInfo BuildTypeInfo() {
    TypeInfo info;
    info.fullName = FullTypeName(typeid(T));
    info.name = info.fullName.substr(info.fullName.rfind('.') + 1);
    info.ticks = TicksOf<T>();
    info.contactHandlers = ContactHandlersOf<T>();
    if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                  !std::is_abstract_v<T>) {
        info.createComponent = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    // A type without a table of its own has no base here: it copies no fields and runs at
    // execution order 0.
    if constexpr (!std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                  !std::is_abstract_v<T>) {
        info.createAsset = []() -> std::unique_ptr<Object> { return std::make_unique<T>(); };
    }
    if constexpr (Describable<T>) {
        TypeBuilder<T> builder(info);
        T::Describe(builder);
    }
    CheckTable(info);
    return info;
}
}  // namespace detail

/// The description of T, built on first use from T::Describe (when T has one).
template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo info = detail::BuildTypeInfo<T>();
    return info;
}

/// The by-name registry that data files use.
class TypeRegistry {
public:
    /// Adds each of `Types` (building its table now) with `place` as where it was listed: a
    /// module's registration function passes its own source file. Adding a type again is
    /// harmless. A mistake in a table or a name already taken by another type stops the
    /// program with the message on standard error: no file could be trusted to load.
    template <class... Types>
    static void Add(const char* place) {
        (AddOrRefuse(&TypeOf<Types>, place), ...);
    }
    /// Adds `info` under its name and full name; `place` says where it was registered. The
    /// same type again changes nothing; a name already taken by another type throws
    /// std::logic_error naming both places, and nothing is added.
    static void Register(const TypeInfo& info, std::string place);
    /// A type by its data-file name or its full name; nullptr when unknown.
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();

private:
    static void AddOrRefuse(const TypeInfo& (*typeOf)(), const char* place);
};

/// Copying a hook from a template keeps its data bindings, pointed at the copies of their
/// targets; listeners added by code belong to the original and are not copied.
template <class... Args>
struct FieldOps<EventHook<Args...>> {
    static void Copy(const EventHook<Args...>& from, EventHook<Args...>& to,
                     const RefRemap& remap) {
        to = EventHook<Args...>();
        std::vector<HookBinding> copies;
        for (const HookBinding& binding : from.Bindings()) {
            HookBinding copy = binding;
            if (Object* target = detail::ResolveHandle(binding.target))
                copy.target = remap.Map(target)->Handle();
            if (std::holds_alternative<ObjectHandle>(copy.argument)) {
                if (Object* argumentObject =
                        detail::ResolveHandle(std::get<ObjectHandle>(copy.argument)))
                    copy.argument = remap.Map(argumentObject)->Handle();
            }
            copies.push_back(copy);
        }
        to.SetBindings(std::move(copies));
    }
    static void Read(EventHook<Args...>& hook, FieldReader& in) {
        std::vector<HookBinding> bindings;
        in.ReadBindings(bindings);
        hook.SetBindings(std::move(bindings));
    }
    static void Write(const EventHook<Args...>& hook, FieldWriter& out) {
        out.WriteBindings(hook.Bindings());
    }
};

namespace detail {
/// What a bound operation receives from a hook carrying an A.
template <class A>
std::string HookArgumentText() {
    if constexpr (std::is_pointer_v<A> || std::is_enum_v<A> || std::is_same_v<A, double> ||
                  std::is_constructible_v<Argument, A>)
        return ArgumentShapeOf<A>()->text;
    else  // MakeArgument has no form for it: bound operations get none
        return "none (its " + ShapeOf<A>().text + " reaches code listeners only)";
}
}  // namespace detail

template <class... Args>
struct FieldShapeOf<EventHook<Args...>> {
    static FieldShape Make() {
        FieldShape shape = FieldShape::Of(FieldKind::Hook, "event hook");
        shape.argument = "none";
        if constexpr (sizeof...(Args) == 1)
            shape.argument = detail::HookArgumentText<std::remove_cvref_t<Args>...>();
        return shape;
    }
};

}  // namespace engine
