#pragma once
// The interface's wording of an operating-system error: the common errno values and the
// Trash's own errors become localized texts instead of the C library's English message.
#include <string>
#include <system_error>

namespace ovra {

// The Simplified Chinese key of the error (its source text); a key for any error, with the
// number for those without a text of their own.
std::string systemErrorKey(const std::error_code& error);
// systemErrorKey looked up in the current interface language.
std::string systemErrorText(const std::error_code& error);

} // namespace ovra
