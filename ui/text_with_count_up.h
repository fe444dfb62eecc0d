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

class TextWithCountUpInt : public engine::Text {
public:
    void ChangeValue(const std::string& format, int32_t value);
    void CountUpAnimation(const std::string& format, int32_t toValue, float duration);
    RoutineHandle _CountUpAnimation(const std::string& format, int32_t oldValue, int32_t toValue, float duration);

    int32_t value = 0;
    RoutineHandle routine;
};

class TextWithCountUpFloat : public engine::Text {
public:
    void ChangeValue(const std::string& format, float value);
    void CountUpAnimation(const std::string& format, float toValue, float duration);
    RoutineHandle _CountUpAnimation(const std::string& format, float oldValue, float toValue, float duration);

    float value = 0;
    RoutineHandle routine;
};

class TextWithCountUpInfiniteFloat : public engine::Text {
public:
    void ChangeValue(const std::string& format, const InfiniteFloat& value);
    void CountUpAnimation(const std::string& format, const InfiniteFloat& toValue, float duration);
    RoutineHandle _CountUpAnimation(const std::string& format, const InfiniteFloat& oldValue,
                                    const InfiniteFloat& toValue, float duration);
    // The number as this label writes it.
    std::string NumberText(const InfiniteFloat& n) const;

    bool isFloat = true;
    bool isChineseNumerals = false;
    uint32_t decimalCount = 1;
    int32_t minUnitIndex = 3;
    InfiniteFloat value;
    RoutineHandle routine;
};

}  // namespace zelvint
