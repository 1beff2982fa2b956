#pragma once
// Setting a language's families on a font (see oFontFamilies in OFont.h).
#include "design/OFont.h"

namespace ovra {

// Sets the families of `language` on `font`, with style options of the language's CJK region:
// the font engine keeps the fallback for a script per leading family and style options, so
// the region's own options keep its Han forms after a switch from another CJK language. The
// application font and every token's font are set this way.
void oApplyFamilies(QFont& font, std::string_view language, OFontDesign design);

} // namespace ovra
