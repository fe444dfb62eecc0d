// Base of the scene-wide single-instance components (GameManager, SoundManager, …).
//
//   class SoundManager : public SingletonBehaviour<SoundManager> {
//       void Awake() override {
//           if (CheckInstance()) return;  // a duplicate: it is being removed
//           ...
//       }
//   };
//   ENGINE_REGISTER(SoundManager, engine::Behaviour, ...)   // register against Behaviour
//
// The registration is a weak handle, so destroying the registered instance clears it.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "foundation/type_name.h"

namespace zelvint {

namespace singleton_detail {
// Logs "<TypeName> is nothing.".
void ReportMissing(const std::string& typeName);
}  // namespace singleton_detail

template <class T>
class SingletonBehaviour : public engine::Behaviour {
public:
    // The registered instance; when none is registered (or it was destroyed), the first active
    // T over the loaded scenes becomes the registered one. Null, with an error logged, when there
    // is none.
    static T* Instance() {
        T* found = Search();
        if (!found) singleton_detail::ReportMissing(TypeName());
        return found;
    }

    // The same search, without the error.
    static bool ExistsInstance() { return Search() != nullptr; }

    // "GameManager" for zelvint::GameManager.
    static const std::string& TypeName() {
        static const std::string name = BareTypeName(typeid(T));
        return name;
    }

protected:
    // Called by the subclass first thing when it is created. Registers this component when no
    // live instance is registered. When another instance is registered, destroys this component
    // (at the end of the frame, as Destroy does) and returns true: the caller is a duplicate
    // that arrived with a later scene and skips the rest of its setup. False for the instance.
    bool CheckInstance() {
        T* self = static_cast<T*>(this);
        T* current = registered_.get();
        if (!current || current == self) {
            registered_ = self;
            return false;
        }
        engine::Destroy(this);
        return true;
    }

private:
    static T* Search() {
        if (T* r = registered_.get()) return r;
        T* found = engine::FindObjectOfType<T>();
        registered_ = found;
        return found;
    }

    static inline engine::Ref<T> registered_;
};

}  // namespace zelvint
