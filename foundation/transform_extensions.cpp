/*
 * Implements the one-axis edits of a transform and the removal of its children. Each edit is a
 * macro-generated one-line method that passes a quantity, an axis number and an operation to Edit,
 * which reads the whole vector, changes one component and writes the vector back. Child removal
 * works on the hierarchy directly, one child at a time, until none is left or a destruction makes
 * no progress.
 */
#include "foundation/transform_extensions.h"

#include "engine/io/log.h"

namespace zelvint {

namespace {

using engine::Transform;
using engine::Vector3;

enum class Op { Set, Add, Mul };
// A new enumerator needs a case in both Read and Write; otherwise Edit would start from a
// zero-argument vector or drop the result.
enum class Quantity { Position, LocalPosition, EulerAngles, LocalEulerAngles, LocalScale };

Vector3 Read(const Transform* t, Quantity q) {
    switch (q) {
        case Quantity::Position: return t->position();
        case Quantity::LocalPosition: return t->localPosition();
        case Quantity::EulerAngles: return t->eulerAngles();
        case Quantity::LocalEulerAngles: return t->localEulerAngles();
        case Quantity::LocalScale: return t->localScale();
    }
    return {};
}

void Write(Transform* t, Quantity q, Vector3 v) {
    switch (q) {
        case Quantity::Position: t->SetPosition(v); break;
        case Quantity::LocalPosition: t->SetLocalPosition(v); break;
        case Quantity::EulerAngles: t->SetEulerAngles(v); break;
        case Quantity::LocalEulerAngles: t->SetLocalEulerAngles(v); break;
        case Quantity::LocalScale: t->SetLocalScale(v); break;
    }
}

// With local scale (2, 3, 4), axis 1, Mul and 0.5, the y component becomes 1.5 and (2, 1.5, 4) is
// written back.
void Edit(Transform* t, Quantity q, int axis, Op op, float value) {
    if (!t) return;
    Vector3 v = Read(t, q);
    // This must be a reference, since the operation has to change v itself, which is what gets
    // written. Any axis other than 0 or 1 means z.
    float& c = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
    switch (op) {
        case Op::Set: c = value; break;
        case Op::Add: c += value; break;
        case Op::Mul: c *= value; break;
    }
    Write(t, q, v);
}

}  // namespace

void TransformExtensions::DestroyAllChildren(engine::Transform* t) {
    if (!t) return;
    // The count is read afresh each round and child 0 exists whenever it is above zero, so no
    // index goes stale as children leave.
    while (t->childCount() > 0) {
        const int before = t->childCount();
        engine::DestroyImmediate(t->GetChild(0)->gameObject());
        // Without this check a child that stays attached would be picked again forever.
        if (t->childCount() >= before) {
            // The child is already being torn down further up the stack (this runs inside its
            // own destruction); it leaves when that finishes.
            engine::Log::Warning("DestroyAllChildren: a child is being destroyed already; it is left to finish");
            return;
        }
    }
}

// Q and O are bare enumerator names that the macro qualifies: SetPositionX becomes Edit(t,
// Quantity::Position, 0, Op::Set, v).
#define ZELVINT_AXIS_EDIT(Name, Q, Axis, O) \
    void TransformExtensions::Name(engine::Transform* t, float v) { Edit(t, Quantity::Q, Axis, Op::O, v); }

ZELVINT_AXIS_EDIT(SetPositionX, Position, 0, Set)
ZELVINT_AXIS_EDIT(SetPositionY, Position, 1, Set)
ZELVINT_AXIS_EDIT(SetPositionZ, Position, 2, Set)
ZELVINT_AXIS_EDIT(AddPositionX, Position, 0, Add)
ZELVINT_AXIS_EDIT(AddPositionY, Position, 1, Add)
ZELVINT_AXIS_EDIT(AddPositionZ, Position, 2, Add)
ZELVINT_AXIS_EDIT(SetLocalPositionX, LocalPosition, 0, Set)
ZELVINT_AXIS_EDIT(SetLocalPositionY, LocalPosition, 1, Set)
ZELVINT_AXIS_EDIT(SetLocalPositionZ, LocalPosition, 2, Set)
ZELVINT_AXIS_EDIT(AddLocalPositionX, LocalPosition, 0, Add)
ZELVINT_AXIS_EDIT(AddLocalPositionY, LocalPosition, 1, Add)
ZELVINT_AXIS_EDIT(AddLocalPositionZ, LocalPosition, 2, Add)
ZELVINT_AXIS_EDIT(SetEulerAnglesX, EulerAngles, 0, Set)
ZELVINT_AXIS_EDIT(SetEulerAnglesY, EulerAngles, 1, Set)
ZELVINT_AXIS_EDIT(SetEulerAnglesZ, EulerAngles, 2, Set)
ZELVINT_AXIS_EDIT(AddEulerAnglesX, EulerAngles, 0, Add)
ZELVINT_AXIS_EDIT(AddEulerAnglesY, EulerAngles, 1, Add)
ZELVINT_AXIS_EDIT(AddEulerAnglesZ, EulerAngles, 2, Add)
ZELVINT_AXIS_EDIT(SetLocalEulerAnglesX, LocalEulerAngles, 0, Set)
ZELVINT_AXIS_EDIT(SetLocalEulerAnglesY, LocalEulerAngles, 1, Set)
ZELVINT_AXIS_EDIT(SetLocalEulerAnglesZ, LocalEulerAngles, 2, Set)
ZELVINT_AXIS_EDIT(AddLocalEulerAnglesX, LocalEulerAngles, 0, Add)
ZELVINT_AXIS_EDIT(AddLocalEulerAnglesY, LocalEulerAngles, 1, Add)
ZELVINT_AXIS_EDIT(AddLocalEulerAnglesZ, LocalEulerAngles, 2, Add)
ZELVINT_AXIS_EDIT(SetLocalScaleX, LocalScale, 0, Set)
ZELVINT_AXIS_EDIT(SetLocalScaleY, LocalScale, 1, Set)
ZELVINT_AXIS_EDIT(SetLocalScaleZ, LocalScale, 2, Set)
ZELVINT_AXIS_EDIT(MulLocalScaleX, LocalScale, 0, Mul)
ZELVINT_AXIS_EDIT(MulLocalScaleY, LocalScale, 1, Mul)
ZELVINT_AXIS_EDIT(MulLocalScaleZ, LocalScale, 2, Mul)

#undef ZELVINT_AXIS_EDIT

}  // namespace zelvint
