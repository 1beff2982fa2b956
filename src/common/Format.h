#pragma once
// Number and printf-style formatting that never consults the process locale.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace ovra {

// One argument of a printf-style format: a text, an integer or a floating-point number.
class FormatArg {
public:
    using Value = std::variant<std::string, std::int64_t, double>;

    FormatArg(const char* s) : value_(std::string(s ? s : "")) {}
    FormatArg(std::string s) : value_(std::move(s)) {}
    FormatArg(std::string_view s) : value_(std::string(s)) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}

    const Value& value() const { return value_; }
    std::string text() const;     // as "%@" shows it
    std::int64_t integer() const; // as "%d" takes it
    double real() const;          // as "%f" takes it

private:
    Value value_;
};

// Fills a printf-style format in the C locale. Supports %%, %@, %s, %d/%i/%u (with h/l/ll/q/z
// length modifiers), %x/%X, %f/%F, %e/%E, %g/%G, %c, flags "-+ 0#", width, precision and
// positional arguments ("%1$@"). A missing argument prints as empty text / 0; an unknown
// conversion is copied as it stands.
std::string cformat(std::string_view fmt, const std::vector<FormatArg>& args);
inline std::string cformat(std::string_view fmt, std::initializer_list<FormatArg> args) {
    return cformat(fmt, std::vector<FormatArg>(args));
}

// "%.Nf" of a double in the C locale, rounding as printf does. NaN prints "nan", infinities "inf".
std::string formatFixed(double value, int decimals);
std::string formatInt(std::int64_t value);
// The whole part of `value` as its decimal reading has it, toward zero: a product that binary
// arithmetic leaves a hair below a whole number (0.58 × 100 = 57.999999999999993) counts as
// that number (58), while 57.9 stays 57. NaN gives 0; magnitudes are capped at 1e15.
std::int64_t truncatedWhole(double value);
// Shortest text that reads back as the same double ("1.5", "2", "0.1").
std::string formatShortest(double value);

// The conversions of a format in argument order, normalised ("@", "d", "f", ...), with
// positional arguments placed at their position. Used to compare two formats' placeholders.
std::vector<std::string> formatPlaceholders(std::string_view fmt);

} // namespace ovra
