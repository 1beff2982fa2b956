/*
 * Turns numbers and printf-style formats into text through std::to_chars, which ignores the
 * locale. cformat and formatPlaceholders scan a format in the same way and share parseConversion,
 * so they agree on what counts as a conversion and which argument it takes. cformat hands each
 * parsed conversion with its argument to convert, which builds the digits without a sign, then
 * adds the sign, then pads to the width.
 */
#include "common/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace ovra {

std::string FormatArg::text() const {
    if (auto s = std::get_if<std::string>(&value_)) return *s;
    if (auto i = std::get_if<std::int64_t>(&value_)) return formatInt(*i);
    return formatShortest(std::get<double>(value_));
}

// A floating-point value is cut toward zero. The bounds of 9.2e18 lie just inside the int64 range
// (about 9.223e18), so the cast is never out of range. Text gives its leading number: "12abc" is
// 12, and "abc" leaves the initial 0.
std::int64_t FormatArg::integer() const {
    if (auto i = std::get_if<std::int64_t>(&value_)) return *i;
    if (auto d = std::get_if<double>(&value_)) {
        if (!std::isfinite(*d)) return 0;
        if (*d >= 9.2e18) return INT64_MAX;
        if (*d <= -9.2e18) return INT64_MIN;
        return static_cast<std::int64_t>(*d);
    }
    const auto& s = std::get<std::string>(value_);
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

double FormatArg::real() const {
    if (auto d = std::get_if<double>(&value_)) return *d;
    if (auto i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
    const auto& s = std::get<std::string>(value_);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::string formatInt(std::int64_t value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // A negative count means the printf default of six decimals.
    if (decimals < 0) decimals = 6;
    // The largest double has 309 digits before the point, so 512 bytes leave room for about 200
    // decimals at any magnitude. A result that does not fit comes back as "0".
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::string formatShortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

namespace {

// What stood between '%' and the conversion letter. Position 0 means "take the next argument"; -1
// in width or precision means "not given", which differs from an explicit precision of 0.
struct Conversion {
    int position = 0; // 1-based when positional
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = -1;
    int precision = -1;
    char conv = 0;
};

// Parses one conversion starting after '%'. Returns the index after it, or npos when malformed.
size_t parseConversion(std::string_view f, size_t i, Conversion& s) {
    // Reads a run of digits and moves j past it; without digits it returns -1 and leaves j alone.
    // Capping at 100000 on each round keeps v * 10 from overflowing however long the run is.
    auto digits = [&](size_t& j) {
        int v = 0;
        bool any = false;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
            v = v * 10 + (f[j] - '0');
            if (v > 100000) v = 100000;
            ++j;
            any = true;
        }
        return any ? v : -1;
    };
    size_t j = i;
    // positional "N$"
    {
        // Looks ahead with a copy of the index, because only the '$' tells a position from a
        // width: "%2$d" sets position 2, while in "%12d" j stays put and the 12 is read again
        // below as the width.
        size_t k = j;
        int n = digits(k);
        if (n > 0 && k < f.size() && f[k] == '$') {
            s.position = n;
            j = k + 1;
        }
    }
    // Flags come before the width, so a leading zero is taken here: "%05d" gives the zero flag and
    // width 5.
    for (; j < f.size(); ++j) {
        char c = f[j];
        if (c == '-')
            s.left = true;
        else if (c == '+')
            s.plus = true;
        else if (c == ' ')
            s.space = true;
        else if (c == '0')
            s.zero = true;
        else if (c == '#')
            s.alt = true;
        else
            break;
    }
    s.width = digits(j);
    if (j < f.size() && f[j] == '.') {
        ++j;
        int p = digits(j);
        // A '.' without digits means precision 0, as in C.
        s.precision = p < 0 ? 0 : p;
    }
    while (j < f.size() && std::string_view("hlqzjtL").find(f[j]) != std::string_view::npos) ++j;
    if (j >= f.size()) return std::string_view::npos;
    char c = f[j];
    if (std::string_view("@sdiuxXfFeEgGc%").find(c) == std::string_view::npos) return std::string_view::npos;
    s.conv = c;
    return j + 1;
}

// Fills to the width, counted in bytes; a longer body is never cut. Left alignment wins over the
// zero flag. Zeros go behind the sign: "-42" at width 6 becomes "-00042".
std::string pad(std::string body, const Conversion& s, bool numeric) {
    if (s.width < 0 || static_cast<int>(body.size()) >= s.width) return body;
    size_t n = static_cast<size_t>(s.width) - body.size();
    if (s.left) return body + std::string(n, ' ');
    if (s.zero && numeric) {
        size_t signPos = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        body.insert(signPos, std::string(n, '0'));
        return body;
    }
    return std::string(n, ' ') + body;
}

// A minus wins over the plus flag, and plus over space.
std::string signed_(std::string body, bool negative, const Conversion& s) {
    if (negative) return "-" + body;
    if (s.plus) return "+" + body;
    if (s.space) return " " + body;
    return body;
}

std::string convert(const Conversion& s, const FormatArg* a) {
    switch (s.conv) {
    case '@':
    case 's': {
        std::string t = a ? a->text() : std::string();
        if (s.precision >= 0 && static_cast<size_t>(s.precision) < t.size()) t.resize(static_cast<size_t>(s.precision));
        return pad(t, s, false);
    }
    case 'c': {
        std::string t;
        if (a) {
            if (auto str = std::get_if<std::string>(&a->value()))
                t = str->substr(0, 1);
            else
                t = std::string(1, static_cast<char>(a->integer()));
        }
        return pad(t, s, false);
    }
    case 'd':
    case 'i':
    case 'u': {
        std::int64_t v = a ? a->integer() : 0;
        bool neg = v < 0;
        // The negation is done in unsigned arithmetic because INT64_MIN has no positive
        // counterpart in int64: its magnitude 9223372036854775808 fits only the unsigned type.
        std::uint64_t mag = neg ? (~static_cast<std::uint64_t>(v) + 1) : static_cast<std::uint64_t>(v);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, mag);
        std::string body(buf, r.ptr);
        // For integers, precision is the least number of digits: "%.3d" of 7 gives "007".
        if (s.precision >= 0 && static_cast<int>(body.size()) < s.precision)
            body.insert(0, std::string(static_cast<size_t>(s.precision) - body.size(), '0'));
        Conversion sp = s;
        // As in C, a precision switches the zero flag off, so "%05.3d" of 7 is padded with spaces
        // to "  007".
        if (s.precision >= 0) sp.zero = false;
        return pad(signed_(body, neg, s), sp, true);
    }
    case 'x':
    case 'X': {
        // A negative number shows its two's complement bits: -1 prints as sixteen f's.
        std::uint64_t v = static_cast<std::uint64_t>(a ? a->integer() : 0);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
        std::string body(buf, r.ptr);
        if (s.conv == 'X')
            for (auto& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (s.alt && v != 0) body = (s.conv == 'X' ? "0X" : "0x") + body;
        return pad(body, s, true);
    }
    default: {
        double v = a ? a->real() : 0.0;
        if (std::isnan(v)) return pad("nan", s, false);
        // signbit also sees the sign of negative zero, which a comparison with 0 would miss:
        // "%.1f" of -0.0 gives "-0.0".
        bool neg = std::signbit(v);
        double mag = std::fabs(v);
        std::string body;
        if (std::isinf(mag)) {
            body = "inf";
        } else {
            int prec = s.precision < 0 ? 6 : s.precision;
            std::chars_format fmt = std::chars_format::fixed;
            if (s.conv == 'e' || s.conv == 'E') fmt = std::chars_format::scientific;
            if (s.conv == 'g' || s.conv == 'G') fmt = std::chars_format::general;
            // For %g the precision counts significant digits, and C treats 0 as 1.
            if ((s.conv == 'g' || s.conv == 'G') && prec == 0) prec = 1;
            char buf[512];
            auto r = std::to_chars(buf, buf + sizeof buf, mag, fmt, prec);
            body = r.ec == std::errc() ? std::string(buf, r.ptr) : "0";
            if (s.conv == 'E' || s.conv == 'G')
                for (auto& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        // Infinity is padded with spaces even under the zero flag, since zeros before "inf" would
        // make no sense.
        return pad(signed_(body, neg, s), s, !std::isinf(mag));
    }
    }
}

} // namespace

std::string cformat(std::string_view f, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(f.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < f.size();) {
        char c = f[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        Conversion s;
        size_t end = parseConversion(f, i + 1, s);
        // Copies only the '%' and resumes right after it, so the rest passes through as plain
        // text: "50% of" stays as it is. No argument is used up, because next advances only after
        // a successful parse.
        if (end == std::string_view::npos) {
            out.push_back('%');
            ++i;
            continue;
        }
        // A positional conversion does not advance next: "%2$@ %@" with "a" and "b" gives "b a".
        // An index past the end yields a null argument, which convert prints as empty text or 0.
        size_t idx = s.position > 0 ? static_cast<size_t>(s.position - 1) : next++;
        const FormatArg* a = idx < args.size() ? &args[idx] : nullptr;
        out += convert(s, a);
        i = end;
    }
    return out;
}

std::vector<std::string> formatPlaceholders(std::string_view f) {
    // Keyed by position so that the result comes out in argument order: "%2$d %1$@" gives "@",
    // "d". A position used twice appears once, with the kind of its last use, and skipped
    // positions leave no gap.
    std::map<int, std::string> byPos;
    int next = 0;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            i += 2;
            continue;
        }
        Conversion s;
        size_t end = parseConversion(f, i + 1, s);
        if (end == std::string_view::npos) {
            ++i;
            continue;
        }
        char c = s.conv;
        std::string kind;
        if (c == '@' || c == 's')
            kind = "@";
        else if (c == 'd' || c == 'i' || c == 'u' || c == 'c' || c == 'x' || c == 'X')
            kind = "d";
        else
            kind = "f";
        int pos = s.position > 0 ? s.position : ++next;
        byPos[pos] = kind;
        i = end;
    }
    std::vector<std::string> out;
    for (auto& [pos, kind] : byPos) out.push_back(kind);
    return out;
}

std::int64_t truncatedWhole(double value) {
    // NaN must leave first: clamp would pass it through, and casting it to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    // The cap keeps the cast below in range. Values under 1e9 are then rounded to millionths, so
    // 57.9999996 also counts as 58.
    double v = std::clamp(value, -1e15, 1e15);
    // Millionths are far below any figure shown and far above the error of one product.
    if (std::fabs(v) < 1e9) v = std::round(v * 1e6) / 1e6;
    return static_cast<std::int64_t>(std::trunc(v));
}

} // namespace ovra
