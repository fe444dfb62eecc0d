// Labels that show a number through a format such as "{0}" and count it up (or down) over a
// duration, rewriting their text every frame. TextWithCountUp is told both ends; the others
// remember the number they show and count from it. A label that is not active shows the end
// value at once.
#pragma once

#include <cstdint>
#include <string>

#include "data/infinite_float.h"
#include "engine/ui/graphic.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

// The format with every "{0}" replaced by the number's text.
std::string FillNumberFormat(const std::string& format, const std::string& number);
// The shortest text that reads back as the same float ("1.5", "100").
std::string FloatText(float value);

class TextWithCountUp : public engine::Text {
public:
    void CountUpAnimation(const std::string& format, int32_t oldCount, int32_t count, float duration);
    void CountUpAnimation(const std::string& format, float oldCount, float count, float duration);

    RoutineHandle routine;
};

// A label that remembers the number it shows (an int32_t, a float or an InfiniteFloat) and counts
// from it to the next one. The three kinds are registered as TextWithCountUpInt,
// TextWithCountUpFloat and TextWithCountUpInfiniteFloat.
template <class T>
class TextWithCountUpValue : public engine::Text {
public:
    // Shows the value at once (a running count stops).
    void ChangeValue(const std::string& format, const T& v);
    // Counts from the value shown to toValue over the duration.
    void CountUpAnimation(const std::string& format, const T& toValue, float duration);
    // Counts from oldValue to toValue; the routine, or null when the label is not active (it then
    // shows toValue at once).
    RoutineHandle CountFrom(const std::string& format, const T& oldValue, const T& toValue, float duration);
    // The number as this label writes it.
    virtual std::string NumberText(const T& n) const;

    T value{};
    RoutineHandle routine;
};

using TextWithCountUpInt = TextWithCountUpValue<int32_t>;
using TextWithCountUpFloat = TextWithCountUpValue<float>;

// Big numbers, written with units or in Chinese numerals.
class TextWithCountUpInfiniteFloat : public TextWithCountUpValue<InfiniteFloat> {
public:
    std::string NumberText(const InfiniteFloat& n) const override;

    bool isFloat = true;
    bool isChineseNumerals = false;
    uint32_t decimalCount = 1;
    int32_t minUnitIndex = 3;
};

extern template class TextWithCountUpValue<int32_t>;
extern template class TextWithCountUpValue<float>;
extern template class TextWithCountUpValue<InfiniteFloat>;

}  // namespace zelvint
