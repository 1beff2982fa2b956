#pragma once
// The plural category of a whole count in an interface language, by the common locale data's
// cardinal rules for whole numbers. A strings table may hold, beside a key with a count, the
// forms of the other categories under the key followed by "#one", "#few" or "#many"; the
// plain translation is the form of every category without its own entry.
#include <cstdint>
#include <string_view>

namespace ovra {

enum class PluralCategory { one, few, many, other };

PluralCategory pluralCategory(std::string_view language, std::int64_t count);
// "#one", "#few", "#many"; empty for `other`.
std::string_view pluralKeySuffix(PluralCategory category);

} // namespace ovra
