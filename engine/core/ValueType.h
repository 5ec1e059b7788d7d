// The member table of a plain struct that data files hold inside a field (a spline's points,
// a spline mesh's channels): the same kind of table components have, kept beside the struct
// as `static void Describe(ValueBuilder<T>& type)`, built through member pointers
// (`type.Field<&SplinePoint::size>("size")`). Reading, writing and copying the struct all
// come from that one table, so a member is named once.
//
// In data files such a struct is an object whose members are all optional: a member left
// out keeps the struct's default, an unknown one is refused naming it. It is read whole into
// a fresh value and assigned only once every member has been read, so a bad member leaves
// the field as it was. Members are written in table order.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace engine {

template <class T>
struct ValueMember {
    std::string_view name;
    void (*copy)(const T& from, T& to, const RefRemap& remap);
    void (*read)(T& value, FieldReader& in);
    void (*write)(const T& value, FieldWriter& out);
    const FieldShape& (*shape)();
};

template <class T>
struct ValueTable {
    std::vector<ValueMember<T>> members;
    std::vector<std::string_view> names;  // the keys a file may use, in table order
};

template <class T>
class ValueBuilder {
public:
    explicit ValueBuilder(ValueTable<T>& table) : _table(table) {}

    template <auto Member>
    ValueBuilder& Field(std::string_view name) {
        using Value = typename detail::MemberTraits<decltype(Member)>::Type;
        return Add<Member>(
            name, [](T& value, FieldReader& in) { FieldOps<Value>::Read(value.*Member, in); });
    }

    /// A member whose value data files must get past `Check`, a function taking the value
    /// and returning nullptr when it is fine or what was expected; a refusal names the place.
    template <auto Member, auto Check>
    ValueBuilder& CheckedField(std::string_view name) {
        using Value = typename detail::MemberTraits<decltype(Member)>::Type;
        static_assert(std::is_invocable_r_v<const char*, decltype(Check), const Value&>);
        return Add<Member>(name, [](T& value, FieldReader& in) {
            Value read{};
            FieldOps<Value>::Read(read, in);
            if (const char* expected = Check(read)) in.Fail(expected);
            value.*Member = read;
        });
    }

private:
    template <auto Member>
    ValueBuilder& Add(std::string_view name, void (*read)(T&, FieldReader&)) {
        using Traits = detail::MemberTraits<decltype(Member)>;
        using Value = typename Traits::Type;
        static_assert(std::is_same_v<typename Traits::Class, T>);
        _table.members.push_back(ValueMember<T>{
            name,
            [](const T& from, T& to, const RefRemap& remap) {
                FieldOps<Value>::Copy(from.*Member, to.*Member, remap);
            },
            read,
            [](const T& value, FieldWriter& out) { FieldOps<Value>::Write(value.*Member, out); },
            &ShapeOf<Value>});
        _table.names.push_back(name);
        return *this;
    }

    ValueTable<T>& _table;
};

namespace detail {
template <class T>
concept DescribedValue = requires(ValueBuilder<T>& builder) {
    T::Describe(builder);
};
}  // namespace detail

/// The member table of T, built on first use from T::Describe.
template <detail::DescribedValue T>
const ValueTable<T>& ValueTableOf() {
    static const ValueTable<T> table = [] {
        ValueTable<T> built;
        ValueBuilder<T> builder(built);
        T::Describe(builder);
        return built;
    }();
    return table;
}

template <detail::DescribedValue T>
struct FieldOps<T> {
    static void Copy(const T& from, T& to, const RefRemap& remap) {
        T copy = from;
        for (const ValueMember<T>& member : ValueTableOf<T>().members)
            member.copy(from, copy, remap);
        to = copy;
    }
    static void Read(T& value, FieldReader& in) {
        const ValueTable<T>& table = ValueTableOf<T>();
        in.ExpectMembers(table.names);
        T read;
        for (const ValueMember<T>& member : table.members)
            if (in.Has(member.name)) member.read(read, in.Member(member.name));
        value = read;
    }
    static void Write(const T& value, FieldWriter& out) {
        out.BeginObject();
        for (const ValueMember<T>& member : ValueTableOf<T>().members)
            member.write(value, out.Member(member.name));
    }
};

template <detail::DescribedValue T>
struct FieldShapeOf<T> {
    static FieldShape Make() {
        FieldShape shape = FieldShape::Of(FieldKind::Struct, "");
        shape.typeName = detail::ShortTypeName(typeid(T));
        shape.text = shape.typeName + " {";
        for (const ValueMember<T>& member : ValueTableOf<T>().members) {
            shape.members.emplace_back(std::string(member.name), &member.shape());
            shape.text += (shape.members.size() > 1 ? ", " : " ") + std::string(member.name);
        }
        shape.text += " }";
        return shape;
    }
};

}  // namespace engine
