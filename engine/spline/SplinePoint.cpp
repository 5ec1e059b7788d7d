/*
 * Reads and writes a spline point as an object of named members, handing each member to the
 * FieldOps of its own type.
 */
#include "engine/spline/SplinePoint.h"

namespace engine {

namespace {

// An absent key leaves value as it was, which is how optional members keep their defaults.
template <class T>
void ReadMember(FieldReader& in, std::string_view key, T& value) {
    if (in.Has(key)) FieldOps<T>::Read(value, in.Member(key));
}

template <class T>
void WriteMember(FieldWriter& out, std::string_view key, const T& value) {
    FieldOps<T>::Write(value, out.Member(key));
}

}  // namespace

void FieldOps<SplinePoint>::Read(SplinePoint& value, FieldReader& in) {
    in.ExpectMembers({"type", "position", "normal", "size", "colour", "tangentIn", "tangentOut"});
    // Filled from a fresh point, so members left out take the defaults and not whatever value held
    // before.
    SplinePoint read;
    ReadMember(in, "type", read.type);
    ReadMember(in, "position", read.position);
    ReadMember(in, "normal", read.normal);
    ReadMember(in, "size", read.size);
    ReadMember(in, "colour", read.colour);
    ReadMember(in, "tangentIn", read.tangentIn);
    ReadMember(in, "tangentOut", read.tangentOut);
    value = read;
}

// Every member is written, even one equal to its default, under the same keys Read accepts.
void FieldOps<SplinePoint>::Write(const SplinePoint& value, FieldWriter& out) {
    out.BeginObject();
    WriteMember(out, "type", value.type);
    WriteMember(out, "position", value.position);
    WriteMember(out, "normal", value.normal);
    WriteMember(out, "size", value.size);
    WriteMember(out, "colour", value.colour);
    WriteMember(out, "tangentIn", value.tangentIn);
    WriteMember(out, "tangentOut", value.tangentOut);
}

}  // namespace engine
