/*
 * Turns the JSON text of an animation controller into an AnimatorController and looks up its
 * states and parameters by hash. FromJson parses the text and hands it to ParseController, which
 * reads the parameters first and then one layer after another, because names are resolved to
 * parameter and state indices while reading. The small readers report a bad value by throwing
 * ParseError. FromJson catches it and returns null with a message, so a half-filled controller
 * never reaches the caller. A static initializer at the end ties FromJson to the ".controller"
 * extension.
 */
#include "engine/anim/animator_controller.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/anim/json_asset_loader.h"
#include "engine/core/reflection.h"
#include "engine/io/resources.h"

namespace engine {

// Standard CRC-32 over the bytes of the name, so it is case-sensitive and the same on every run.
// The result is reinterpreted as int and may be negative: "123456789" gives 0xCBF43926, which is
// -873187034. A negative hash is therefore valid, unlike a negative index from the Find methods.
int StringToHash(std::string_view name) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    // The low eight bits of the running value, mixed with the byte, pick the table entry; the
    // other bits move down by eight.
    for (unsigned char ch : name) crc = table[(crc ^ ch) & 0xff] ^ (crc >> 8);
    return static_cast<int>(crc ^ 0xFFFFFFFFu);
}

// Accepts the hash of the bare name or of the layer-qualified one: "Idle" and "Base Layer.Idle"
// find the same state in "Base Layer". The first match wins, and -1 means none, so callers must
// test before indexing.
int AnimatorControllerLayer::FindState(int hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

// Lists each clip once, in layer and then state order. Clips are told apart by address, not by
// content, and states without a clip are skipped. The set only detects repeats; the vector keeps
// the order.
std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const {
    std::vector<std::shared_ptr<AnimationClip>> out;
    std::set<const AnimationClip*> seen;
    for (const auto& l : layers)
        for (const auto& s : l.states)
            if (s.motion && seen.insert(s.motion.get()).second) out.push_back(s.motion);
    return out;
}

namespace {

using Json = nlohmann::json;

// Not derived from std::exception, so FromJson needs a catch clause of its own for it.
struct ParseError {
    std::string what;
};

// The noreturn mark lets ParameterType and ConditionMode end in a Throw without returning a value.
[[noreturn]] void Throw(const std::string& why) { throw ParseError{why}; }

// Only an absent key yields the fallback; a present null or text is an error. The finite check
// also refuses numbers too large for a float, such as 1e39.
float Number(const Json& obj, const char* key, float fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number() || !std::isfinite(it->get<float>())) Throw(where + ": " + key + " is not a number");
    return it->get<float>();
}

bool Bool(const Json& obj, const char* key, bool fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) Throw(where + ": " + key + " is true or false");
    return it->get<bool>();
}

// "required" demands that the key is present, not that the text is non-empty. An absent optional
// key gives an empty text, which callers treat as not set.
std::string Text(const Json& obj, const char* key, const std::string& where, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) Throw(where + ": " + key + " is missing");
        return {};
    }
    if (!it->is_string()) Throw(where + ": " + key + " is not a text");
    return it->get<std::string>();
}

AnimatorControllerParameterType ParameterType(const std::string& t, const std::string& where) {
    if (t == "Float") return AnimatorControllerParameterType::Float;
    if (t == "Int") return AnimatorControllerParameterType::Int;
    if (t == "Bool") return AnimatorControllerParameterType::Bool;
    if (t == "Trigger") return AnimatorControllerParameterType::Trigger;
    Throw(where + ": type is Float, Int, Bool or Trigger, not \"" + t + "\"");
}

AnimatorConditionMode ConditionMode(const std::string& m, const std::string& where) {
    if (m == "If") return AnimatorConditionMode::If;
    if (m == "IfNot") return AnimatorConditionMode::IfNot;
    if (m == "Greater") return AnimatorConditionMode::Greater;
    if (m == "Less") return AnimatorConditionMode::Less;
    if (m == "Equals") return AnimatorConditionMode::Equals;
    if (m == "NotEqual") return AnimatorConditionMode::NotEqual;
    Throw(where + ": unknown condition mode \"" + m + "\"");
}

// Needs the parameters and the names of all states in the layer to be in place, since both are
// stored as indices. The destination is looked up in this layer alone, so a transition cannot lead
// to another layer.
AnimatorStateTransition ParseTransition(const Json& t, const AnimatorController& c,
                                        const AnimatorControllerLayer& layer, const std::string& where) {
    if (!t.is_object()) Throw(where + ": a transition is an object");
    AnimatorStateTransition tr;
    std::string to = Text(t, "to", where, true);
    tr.destination = layer.FindState(StringToHash(to));
    if (tr.destination < 0) Throw(where + ": no state \"" + to + "\"");
    std::string here = where + " → " + to;
    tr.hasExitTime = Bool(t, "hasExitTime", false, here);
    tr.exitTime = Number(t, "exitTime", 1.0f, here);
    // A negative duration is not an error; it becomes 0.
    tr.duration = std::max(0.0f, Number(t, "duration", 0.0f, here));
    tr.hasFixedDuration = Bool(t, "fixedDuration", false, here);
    tr.offset = Number(t, "offset", 0.0f, here);
    tr.canTransitionToSelf = Bool(t, "canTransitionToSelf", false, here);
    if (auto cs = t.find("conditions"); cs != t.end()) {
        if (!cs->is_array()) Throw(here + ": conditions is a list");
        for (const auto& cj : *cs) {
            if (!cj.is_object()) Throw(here + ": a condition is an object");
            AnimatorCondition cond;
            std::string p = Text(cj, "parameter", here, true);
            cond.parameter = c.FindParameter(p);
            if (cond.parameter < 0) Throw(here + ": no parameter \"" + p + "\"");
            const auto type = c.parameters[static_cast<size_t>(cond.parameter)].type;
            bool flag =
                type == AnimatorControllerParameterType::Bool || type == AnimatorControllerParameterType::Trigger;
            std::string m = Text(cj, "mode", here, false);
            // A missing mode means If, which suits only Bool and Trigger. An Int condition without
            // a mode thus has flag false and flagMode true, and is refused by the check below.
            cond.mode = m.empty() ? AnimatorConditionMode::If : ConditionMode(m, here);
            bool flagMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
            if (flag != flagMode) Throw(here + ": mode " + m + " does not suit parameter \"" + p + "\"");
            if (type == AnimatorControllerParameterType::Float &&
                (cond.mode == AnimatorConditionMode::Equals || cond.mode == AnimatorConditionMode::NotEqual))
                Throw(here + ": a float parameter is compared with Greater or Less");
            cond.threshold = Number(cj, "threshold", 0.0f, here);
            tr.conditions.push_back(cond);
        }
    }
    // An empty conditions list counts as none. Without this check a transition could be loaded
    // that has nothing to say when it should start.
    if (!tr.hasExitTime && tr.conditions.empty()) Throw(here + ": a transition needs conditions or an exit time");
    return tr;
}

// Null or an empty path means a state without a clip. Any other text is a resource path, and
// anything else is parsed as a clip written inline, which takes the state's name.
std::shared_ptr<AnimationClip> ParseMotion(const Json& m, const std::string& stateName, const std::string& where) {
    if (m.is_null()) return nullptr;
    std::string why;
    if (m.is_string()) {
        std::string path = m.get<std::string>();
        if (path.empty()) return nullptr;
        auto clip = Resources::Load<AnimationClip>(path);
        if (!clip) Throw(where + ": no animation clip at \"" + path + "\"");
        return clip;
    }
    auto clip = ParseAnimationClip(m, stateName, &why);
    if (!clip) Throw(where + ": " + why);
    return clip;
}

// Fills c in place and throws at the first problem, leaving c partly filled; the caller has to
// discard it then.
void ParseController(const Json& j, AnimatorController& c) {
    if (!j.is_object()) Throw("a controller is a JSON object");
    if (auto ps = j.find("parameters"); ps != j.end()) {
        if (!ps->is_array()) Throw("parameters is a list");
        for (const auto& pj : *ps) {
            if (!pj.is_object()) Throw("a parameter is an object");
            AnimatorControllerParameter p;
            p.name = Text(pj, "name", "parameter", true);
            std::string where = "parameter \"" + p.name + "\"";
            p.nameHash = StringToHash(p.name);
            // Compares hashes, so two different names with the same hash are refused too; later
            // lookups could not tell them apart.
            if (c.FindParameter(p.nameHash) >= 0) Throw(where + " defined twice");
            p.type = ParameterType(Text(pj, "type", where, true), where);
            if (auto d = pj.find("default"); d != pj.end()) {
                switch (p.type) {
                    case AnimatorControllerParameterType::Float:
                        p.defaultFloat = Number(pj, "default", 0, where);
                        break;
                    case AnimatorControllerParameterType::Int:
                        // A default of 1.0 is refused here, because the JSON library keeps it as a
                        // floating-point value.
                        if (!d->is_number_integer()) Throw(where + ": default is a whole number");
                        p.defaultInt = d->get<int>();
                        break;
                    // Bool and Trigger parameters share this case and defaultBool.
                    default: p.defaultBool = Bool(pj, "default", false, where);
                }
            }
            c.parameters.push_back(std::move(p));
        }
    }
    auto ls = j.find("layers");
    if (ls == j.end() || !ls->is_array() || ls->empty()) Throw("a controller needs at least one layer");
    for (const auto& lj : *ls) {
        if (!lj.is_object()) Throw("a layer is an object");
        AnimatorControllerLayer layer;
        layer.name = Text(lj, "name", "layer", false);
        // The layer joins c.layers only at the end of the loop body, so the size is its own index:
        // an unnamed second layer becomes "Layer 1". The name must be settled here because the
        // states' full path hashes contain it.
        if (layer.name.empty())
            layer.name = c.layers.empty() ? "Base Layer" : "Layer " + std::to_string(c.layers.size());
        std::string lwhere = "layer \"" + layer.name + "\"";
        // The first layer has weight 1 whatever the file says; its "weight" key is not even read.
        layer.defaultWeight = c.layers.empty() ? 1.0f : Number(lj, "weight", 1.0f, lwhere);
        auto ss = lj.find("states");
        if (ss == lj.end() || !ss->is_array() || ss->empty()) Throw(lwhere + " needs at least one state");
        // First pass: names, so transitions may point forward.
        for (const auto& sj : *ss) {
            if (!sj.is_object()) Throw(lwhere + ": a state is an object");
            AnimatorState st;
            st.name = Text(sj, "name", lwhere + " state", true);
            if (st.name.empty()) Throw(lwhere + ": a state needs a name");
            st.nameHash = StringToHash(st.name);
            st.fullPathHash = StringToHash(layer.name + "." + st.name);
            if (layer.FindState(st.nameHash) >= 0) Throw(lwhere + ": state \"" + st.name + "\" defined twice");
            layer.states.push_back(std::move(st));
        }
        // The first pass added exactly one state per entry, so index i means the same in both
        // lists. The list no longer grows, which keeps the reference st valid.
        for (size_t i = 0; i < ss->size(); ++i) {
            const Json& sj = (*ss)[i];
            AnimatorState& st = layer.states[i];
            std::string where = lwhere + " state \"" + st.name + "\"";
            if (auto m = sj.find("clip"); m != sj.end()) st.motion = ParseMotion(*m, st.name, where);
            st.speed = Number(sj, "speed", 1.0f, where);
            st.tag = Text(sj, "tag", where, false);
            st.tagHash = StringToHash(st.tag);
            std::string sp = Text(sj, "speedParameter", where, false);
            if (!sp.empty()) {
                st.speedParameter = c.FindParameter(sp);
                if (st.speedParameter < 0 ||
                    c.parameters[static_cast<size_t>(st.speedParameter)].type != AnimatorControllerParameterType::Float)
                    Throw(where + ": speedParameter \"" + sp + "\" is not a float parameter");
            }
            if (auto bs = sj.find("behaviours"); bs != sj.end()) {
                if (!bs->is_array()) Throw(where + ": behaviours is a list");
                for (const auto& bj : *bs) {
                    if (!bj.is_object()) Throw(where + ": a behaviour is an object");
                    StateBehaviourDef def;
                    def.type = Text(bj, "type", where + " behaviour", true);
                    // The settings are a copy of the entry without "type", leaving just the
                    // behaviour's own fields. Their names and values are not checked here.
                    auto settings = std::make_shared<nlohmann::json>(bj);
                    settings->erase("type");
                    def.settings = std::move(settings);
                    st.behaviours.push_back(std::move(def));
                }
            }
        }
        for (size_t i = 0; i < ss->size(); ++i) {
            const Json& sj = (*ss)[i];
            std::string where = lwhere + " state \"" + layer.states[i].name + "\"";
            if (auto ts = sj.find("transitions"); ts != sj.end()) {
                if (!ts->is_array()) Throw(where + ": transitions is a list");
                // Transitions keep their file order, and the layer passed in already has its full
                // list of states.
                for (const auto& tj : *ts) layer.states[i].transitions.push_back(ParseTransition(tj, c, layer, where));
            }
        }
        if (auto as = lj.find("anyStateTransitions"); as != lj.end()) {
            if (!as->is_array()) Throw(lwhere + ": anyStateTransitions is a list");
            for (const auto& tj : *as)
                layer.anyStateTransitions.push_back(ParseTransition(tj, c, layer, lwhere + " any state"));
        }
        // Resolved once the states exist; like a transition's target, it may be a bare or
        // layer-qualified name.
        std::string def = Text(lj, "defaultState", lwhere, false);
        if (!def.empty()) {
            layer.defaultState = layer.FindState(StringToHash(def));
            if (layer.defaultState < 0) Throw(lwhere + ": no default state \"" + def + "\"");
        }
        c.layers.push_back(std::move(layer));
    }
}

}  // namespace

// The name comes from the caller, not from the JSON. The error pointer may be null, and its text
// is written only on failure.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, std::string name,
                                                                 std::string* error) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    try {
        ParseController(j, *c);
    } catch (const ParseError& e) {
        if (error) *error = e.what;
        return nullptr;
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return c;
}

namespace {
// Runs during static initialisation, so the loader is registered without an explicit call; the
// bool merely gives the lambda something to initialise.
const bool kControllerLoader = [] {
    RegisterJsonAssetLoader<AnimatorController>(".controller", "AnimatorController",
                                                [](std::string_view text, std::string name, std::string* why) {
                                                    return AnimatorController::FromJson(text, std::move(name), why);
                                                });
    return true;
}();
}  // namespace

}  // namespace engine
