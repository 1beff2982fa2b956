#pragma once
// Symbol names of scanners, definitions and screens mapped onto the symbols the design set draws.
#include <string>
#include <string_view>

namespace ovra {

// `name` when the symbol set draws it; else its nearest drawable relative (a known alias, the
// filled or unfilled form, a shorter stem); else a folder. Never the set's placeholder.
std::string drawableSymbol(std::string_view name);

} // namespace ovra
