#pragma once
// The interface languages the app offers. The raw value is the identifier stored in the
// settings and the name of the language's strings table.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class OLang {
public:
    // Declaration order is the order of the language picker.
    enum Value : std::uint8_t { system, zhHans, zhHant, en, ja, ko, de, fr, es, ru, ptBR, it };
    static constexpr std::size_t caseCount = 12;

    constexpr OLang(Value v = system) : value_(v) {}

    // Exact, case-sensitive match against the twelve raw values.
    static std::optional<OLang> fromRawValue(std::string_view raw);
    static const std::array<OLang, caseCount>& allCases();

    constexpr Value value() const { return value_; }
    constexpr operator Value() const { return value_; }

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The name shown in the picker: each language in its own language, except "system",
    // which is looked up in the current interface language.
    std::string nativeName() const;
    // Locale identifier for dates, numbers and units ("zh_Hans", "pt_BR", ...); empty for
    // `system`, which follows the user's own locale.
    std::string_view localeIdentifier() const;

private:
    Value value_;
};

} // namespace ovra

template <>
struct std::hash<ovra::OLang> {
    std::size_t operator()(ovra::OLang lang) const noexcept { return std::hash<std::string_view>{}(lang.id()); }
};
