// Events with listeners from scene data (persistent calls by object path and method name) and
// listeners added at run time.
#pragma once

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/type_info.h"

namespace engine {

struct PersistentCall {
    Ref<GameObject> target;
    std::string component;  // type name on the target; empty for the object itself ("SetActive")
    std::string method;
    MethodArg arg;         // the fixed argument
    bool dynamic = false;  // pass the event's own (first) argument instead
};

// Runs one persistent call; dynamicArg is the event's argument when the call is dynamic.
void InvokePersistentCall(const PersistentCall& call, const MethodArg* dynamicArg);

template <typename T>
MethodArg ToMethodArg(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return MethodArg::Bool(v);
    else if constexpr (std::is_integral_v<T>)
        return MethodArg::Int(static_cast<int>(v));
    else if constexpr (std::is_floating_point_v<T>)
        return MethodArg::Float(static_cast<float>(v));
    else if constexpr (std::is_convertible_v<T, std::string>)
        return MethodArg::String(std::string(v));
    else if constexpr (std::is_convertible_v<T, Object*>)
        return MethodArg::Obj(v);
    else
        return MethodArg::None();
}

template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    // Removes the run-time listeners; persistent calls from data stay.
    void RemoveAllListeners() { listeners_.clear(); }
    int GetPersistentEventCount() const { return static_cast<int>(persistentCalls.size()); }
    int GetListenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke(Args... args) {
        for (const auto& call : std::vector<PersistentCall>(persistentCalls)) {
            if constexpr (sizeof...(Args) > 0) {
                MethodArg a = ToMethodArg(std::get<0>(std::tie(args...)));
                InvokePersistentCall(call, &a);
            } else {
                InvokePersistentCall(call, nullptr);
            }
        }
        // Listeners may add or remove listeners while being called.
        auto copy = listeners_;
        for (auto& e : copy) e.fn(args...);
    }

    std::vector<PersistentCall> persistentCalls;

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

// Reads persistent calls: [{"target": "Canvas/Dialog", "component": "DialogYesNo",
// "method": "OnYes", "arg": 1, "dynamic": false}, …]
void ReadPersistentCalls(const Json& j, std::vector<PersistentCall>& out, LoadContext& ctx);

template <typename... Args>
struct FieldCodec<Event<Args...>> {
    static void Read(const Json& j, Event<Args...>& v, LoadContext& ctx) {
        ReadPersistentCalls(j, v.persistentCalls, ctx);
    }
};

}  // namespace engine
