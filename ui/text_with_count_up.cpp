/*
 * Writes numbers into labels through a format and animates them between two values. Each count
 * runs as a smooth-lerp routine whose handle the label keeps, and Stop ends the previous one first
 * so that two counts do not write to the same label. TextWithCountUp interpolates between ends
 * given by the caller, while the value labels store every step in value and can start the next
 * count from there. NumberText is virtual, so a subclass changes the writing without touching the
 * animation.
 */
#include "ui/text_with_count_up.h"

#include <algorithm>
#include <charconv>

#include "engine/core/reflection.h"
#include "foundation/float_text.h"

namespace zelvint {

namespace {

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// Subtracting in double also keeps the difference from overflowing: from -2000000000 to 2000000000
// at 0.5 gives 0.
int32_t Lerp(int32_t a, int32_t b, float t) {
    // Truncated toward zero, as a cast does; in double so large ends stay exact enough.
    return static_cast<int32_t>(static_cast<double>(a) + (static_cast<double>(b) - a) * Clamp01(t));
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

InfiniteFloat Lerp(const InfiniteFloat& a, const InfiniteFloat& b, float t) {
    return InfiniteFloat::Lerp(a, b, Clamp01(t));
}

std::string PlainText(int32_t v) { return std::to_string(v); }
std::string PlainText(float v) { return FloatText(v); }

template <class Label>
void Stop(Label* label) {
    BehaviourExtensions::SafeStopRoutine(label, label->routine);
    label->routine = nullptr;
}

}  // namespace

std::string FillNumberFormat(const std::string& format, const std::string& number) {
    std::string out;
    size_t from = 0;
    // The search moves through the format and never through the output, so a "{0}" inside the
    // number's text is not filled again. "{0}/{0}" with "7" gives "7/7"; a format without the mark
    // comes out unchanged, without the number.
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
    // Built from the range up to end, because the characters written are not relied on to be
    // null-terminated.
    return std::string(buf, end);
}

// ---- TextWithCountUp ----------------------------------------------------------------------
void TextWithCountUp::CountUpAnimation(const std::string& format, int32_t oldCount, int32_t count, float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, std::to_string(count)));
        return;
    }
    Stop(this);
    // The callbacks run in later frames, so they hold a Ref and test it before each write instead
    // of using this.
    engine::Ref<TextWithCountUp> self(this);
    routine = BehaviourExtensions::CallLerpSmooth(
        this, duration,
        [self, format, oldCount, count](float t) {
            if (self) self->SetText(FillNumberFormat(format, std::to_string(Lerp(oldCount, count, t))));
        },
        [self, format, count] {
            // The last text is made from count itself, so it does not depend on how the final
            // interpolated step was rounded.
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
            if (self) self->SetText(FillNumberFormat(format, FloatText(Lerp(oldCount, count, t))));
        },
        [self, format, count] {
            if (self) self->SetText(FillNumberFormat(format, FloatText(count)));
        });
}

// ---- TextWithCountUpValue -----------------------------------------------------------------
template <class T>
std::string TextWithCountUpValue<T>::NumberText(const T& n) const {
    // Chosen at compile time, since PlainText has overloads only for int32_t and float.
    if constexpr (std::is_same_v<T, InfiniteFloat>)
        return n.ToString();
    else
        return PlainText(n);
}

template <class T>
void TextWithCountUpValue<T>::ChangeValue(const std::string& format, const T& v) {
    // Stopped first, or the next step of a running count would overwrite the value set here.
    Stop(this);
    value = v;
    SetText(FillNumberFormat(format, NumberText(value)));
}

template <class T>
void TextWithCountUpValue<T>::CountUpAnimation(const std::string& format, const T& toValue, float duration) {
    // A count cut short leaves its last step in value, so the new one carries on from the number
    // shown.
    Stop(this);
    routine = CountFrom(format, value, toValue, duration);
}

template <class T>
RoutineHandle TextWithCountUpValue<T>::CountFrom(const std::string& format, const T& oldValue, const T& toValue,
                                                 float duration) {
    if (!gameObject()->activeInHierarchy()) {
        SetText(FillNumberFormat(format, NumberText(toValue)));
        return nullptr;
    }
    engine::Ref<TextWithCountUpValue<T>> self(this);
    // The lambda copies oldValue. CountUpAnimation passes value by reference and each step
    // rewrites value, so a captured reference would move the starting point during the count.
    return BehaviourExtensions::CallLerpSmooth(this, duration, [self, format, oldValue, toValue](float t) {
        if (!self) return;
        // The end takes toValue exactly, which keeps interpolation rounding out of the stored
        // number and the next count's start.
        self->value = t >= 1 ? toValue : Lerp(oldValue, toValue, t);
        self->SetText(FillNumberFormat(format, self->NumberText(self->value)));
    });
}

// The template bodies live in this source and the header declares these three extern, so another
// number type needs a line in both places.
template class TextWithCountUpValue<int32_t>;
template class TextWithCountUpValue<float>;
template class TextWithCountUpValue<InfiniteFloat>;

// ---- TextWithCountUpInfiniteFloat ---------------------------------------------------------
std::string TextWithCountUpInfiniteFloat::NumberText(const InfiniteFloat& n) const {
    // decimalCount and minUnitIndex matter only when both flags are false.
    if (isFloat) return isChineseNumerals ? n.ToChineseNumerals() : n.ToString();
    return isChineseNumerals ? n.ToChineseNumeralsInt() : n.ToStringInt(decimalCount, minUnitIndex);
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
