// Every operation on arbitrary operands ends, keeps normal form and writes some text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/float_extensions.h"
#include "data/infinite_float.h"
#include "data/int_extensions.h"
#include "engine/io/log.h"

namespace {

// Reads the next sizeof(T) bytes and moves data and size past them. When fewer are left, the
// remaining bytes of value stay zero: with 2 bytes left, an int64_t gets those 2 and six zero
// bytes, and later calls return zero.
template <class T>
T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

// Aborts unless n is in normal form: zero has index 0, and a positive index is a multiple of 3. A
// value of 250 passes with index 3 but fails with index 4 or -2.
void CheckNormal(const zelvint::InfiniteFloat& n) {
    const float v = std::fabs(n.Value());
    // NaN fails the range tests below as well, since its comparisons are false.
    bool ok = std::isfinite(n.Value());
    if (v == 0) {
        ok = ok && n.Index() == 0;
    } else if (n.Index() > 0) {
        ok = ok && n.Index() % 3 == 0 && v >= 1 && v < 1000;
    } else if (n.Index() == 0) {
        ok = ok && v >= 1 && v < 1000;
    } else {
        ok = ok && v >= 1 && v < 10;
    }
    // abort also works in builds where NDEBUG removes assert.
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zelvint::InfiniteFloat;
    engine::Log::SetQuiet(true);
    // The order and types of these reads fix the input layout, 47 bytes in all; changing them
    // gives saved inputs another meaning.
    const auto v1 = Take<float>(data, size);
    const auto i1 = Take<int64_t>(data, size);
    const auto v2 = Take<float>(data, size);
    const auto i2 = Take<int64_t>(data, size);
    const auto f = Take<float>(data, size);
    const auto d = Take<double>(data, size);
    const auto p = Take<int8_t>(data, size);
    const auto decimals = Take<uint8_t>(data, size);
    const auto minIndex = Take<int8_t>(data, size);
    const auto whole = Take<int64_t>(data, size);

    const InfiniteFloat a = InfiniteFloat::CreateInstance(v1, i1);
    const InfiniteFloat b(v2, i2);
    // The floats come from raw bits, so f and d can be zero, infinite or NaN, and p runs from -128
    // to 127; even then each result must be normal.
    for (const InfiniteFloat& n : {a, b, a + b, a - b, a * b, a / b, a + f, f - a, a * f, a / f, f / a, a * d, d / a,
                                   a / d, a.Pow(p), a.Floor(), InfiniteFloat::Lerp(a, b, f)}) {
        CheckNormal(n);
        (void)n.ToString();
        (void)n.ToString(decimals, minIndex);
        (void)n.ToStringInt(decimals, minIndex);
        (void)n.ToChineseNumerals();
        (void)n.ToChineseNumeralsInt();
        (void)n.ToULong();
        (void)n.FloorToInt();
        (void)n.ToFloat();
    }
    (void)(a < b);
    (void)(a >= f);

    (void)zelvint::IntExtensions::ToChineseNumerals(whole);
    (void)zelvint::IntExtensions::ToMetricPrefix(whole);
    (void)zelvint::IntExtensions::ToTimeString(whole);
    (void)zelvint::IntExtensions::PickUp(whole, p);
    (void)zelvint::FloatExtensions::ToTimeString(f);
    (void)zelvint::FloatExtensions::ToTimerString(f);
    (void)zelvint::FloatExtensions::ToTimeStringJ(f, (p & 1) != 0);
    (void)zelvint::FloatExtensions::ToTimerString(f, "s", "", "h", "d", (p & 2) != 0);
    (void)zelvint::FloatExtensions::Floor(f, p);
    return 0;
}
