#include "ui/text_with_count_up.h"

#include <algorithm>
#include <charconv>

#include "engine/core/reflection.h"
#include "foundation/float_text.h"

namespace zelvint {

namespace {

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

int32_t LerpInt(int32_t a, int32_t b, float t) {
    // Truncated toward zero, as a cast does; in double so large ends stay exact enough.
    return static_cast<int32_t>(static_cast<double>(a) + (static_cast<double>(b) - a) * Clamp01(t));
}

float LerpFloat(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

template <class Label>
void Stop(Label* label) {
    BehaviourExtensions::SafeStopRoutine(label, label->routine);
    label->routine = nullptr;
}

}  // namespace

std::string FillNumberFormat(const std::string& format, const std::string& number) {
    std::string out;
    size_t from = 0;
    for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", from)) {
        out.append(format, from, at - from);
        out += number;
        from = at + 3;
    }
    out.append(format, from, std::string::npos);
    return out;
}

std::string FloatText(float value) {
    char buf[32];
    auto [end, ec] = FloatToChars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

// ---- TextWithCountUp ----------------------------------------------------------------------
void TextWithCountUp::CountUpAnimation(const std::string& format, int32_t oldCount, int32_t count, float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, std::to_string(count)));
        return;
    }
    Stop(this);
    engine::Ref<TextWithCountUp> self(this);
    routine = BehaviourExtensions::CallLerpSmooth(
        this, duration,
        [self, format, oldCount, count](float t) {
            if (self) self->SetText(FillNumberFormat(format, std::to_string(LerpInt(oldCount, count, t))));
        },
        [self, format, count] {
            if (self) self->SetText(FillNumberFormat(format, std::to_string(count)));
        });
}

void TextWithCountUp::CountUpAnimation(const std::string& format, float oldCount, float count, float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, FloatText(count)));
        return;
    }
    Stop(this);
    engine::Ref<TextWithCountUp> self(this);
    routine = BehaviourExtensions::CallLerpSmooth(
        this, duration,
        [self, format, oldCount, count](float t) {
            if (self) self->SetText(FillNumberFormat(format, FloatText(LerpFloat(oldCount, count, t))));
        },
        [self, format, count] {
            if (self) self->SetText(FillNumberFormat(format, FloatText(count)));
        });
}

// ---- TextWithCountUpInt -------------------------------------------------------------------
void TextWithCountUpInt::ChangeValue(const std::string& format, int32_t v) {
    Stop(this);
    value = v;
    SetText(FillNumberFormat(format, std::to_string(value)));
}

void TextWithCountUpInt::CountUpAnimation(const std::string& format, int32_t toValue, float duration) {
    Stop(this);
    routine = _CountUpAnimation(format, value, toValue, duration);
}

RoutineHandle TextWithCountUpInt::_CountUpAnimation(const std::string& format, int32_t oldValue, int32_t toValue,
                                                    float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, std::to_string(toValue)));
        return nullptr;
    }
    engine::Ref<TextWithCountUpInt> self(this);
    return BehaviourExtensions::CallLerpSmooth(this, duration, [self, format, oldValue, toValue](float t) {
        if (!self) return;
        self->value = LerpInt(oldValue, toValue, t);
        self->SetText(FillNumberFormat(format, std::to_string(self->value)));
    });
}

// ---- TextWithCountUpFloat -----------------------------------------------------------------
void TextWithCountUpFloat::ChangeValue(const std::string& format, float v) {
    Stop(this);
    value = v;
    SetText(FillNumberFormat(format, FloatText(value)));
}

void TextWithCountUpFloat::CountUpAnimation(const std::string& format, float toValue, float duration) {
    Stop(this);
    routine = _CountUpAnimation(format, value, toValue, duration);
}

RoutineHandle TextWithCountUpFloat::_CountUpAnimation(const std::string& format, float oldValue, float toValue,
                                                      float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, FloatText(toValue)));
        return nullptr;
    }
    engine::Ref<TextWithCountUpFloat> self(this);
    return BehaviourExtensions::CallLerpSmooth(this, duration, [self, format, oldValue, toValue](float t) {
        if (!self) return;
        self->value = t >= 1 ? toValue : LerpFloat(oldValue, toValue, t);
        self->SetText(FillNumberFormat(format, FloatText(self->value)));
    });
}

// ---- TextWithCountUpInfiniteFloat ---------------------------------------------------------
std::string TextWithCountUpInfiniteFloat::NumberText(const InfiniteFloat& n) const {
    if (isFloat) return isChineseNumerals ? n.ToChineseNumerals() : n.ToString();
    return isChineseNumerals ? n.ToChineseNumeralsInt() : n.ToStringInt(decimalCount, minUnitIndex);
}

void TextWithCountUpInfiniteFloat::ChangeValue(const std::string& format, const InfiniteFloat& v) {
    Stop(this);
    value = v;
    SetText(FillNumberFormat(format, NumberText(value)));
}

void TextWithCountUpInfiniteFloat::CountUpAnimation(const std::string& format, const InfiniteFloat& toValue,
                                                    float duration) {
    Stop(this);
    routine = _CountUpAnimation(format, value, toValue, duration);
}

RoutineHandle TextWithCountUpInfiniteFloat::_CountUpAnimation(const std::string& format, const InfiniteFloat& oldValue,
                                                              const InfiniteFloat& toValue, float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, NumberText(toValue)));
        return nullptr;
    }
    engine::Ref<TextWithCountUpInfiniteFloat> self(this);
    return BehaviourExtensions::CallLerpSmooth(this, duration, [self, format, oldValue, toValue](float t) {
        if (!self) return;
        self->value = t >= 1 ? toValue : InfiniteFloat::Lerp(oldValue, toValue, Clamp01(t));
        self->SetText(FillNumberFormat(format, self->NumberText(self->value)));
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TextWithCountUp, engine::Text)
ENGINE_REGISTER(zelvint::TextWithCountUpInt, engine::Text, .Field("value", &zelvint::TextWithCountUpInt::value))
ENGINE_REGISTER(zelvint::TextWithCountUpFloat, engine::Text, .Field("value", &zelvint::TextWithCountUpFloat::value))
ENGINE_REGISTER(zelvint::TextWithCountUpInfiniteFloat, engine::Text,
                .Field("isFloat", &zelvint::TextWithCountUpInfiniteFloat::isFloat)
                    .Field("isChineseNumerals", &zelvint::TextWithCountUpInfiniteFloat::isChineseNumerals)
                    .Field("decimalCount", &zelvint::TextWithCountUpInfiniteFloat::decimalCount)
                    .Field("minUnitIndex", &zelvint::TextWithCountUpInfiniteFloat::minUnitIndex))
