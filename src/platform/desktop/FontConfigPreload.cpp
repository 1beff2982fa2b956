#include "platform/desktop/FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

namespace ovra {

namespace {

void preload() {
    // Loads the process's one configuration; a later call by the toolkit returns at once.
    if (!FcInit()) return;
    // One walk over every font's entry with the heavy properties the toolkit reads when it lists
    // the fonts (names, files, languages, character sets): the cache pages it will touch are
    // then mapped.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_LANG, FC_CHARSET, nullptr);
    if (all && properties) {
        if (FcFontSet* fonts = FcFontList(nullptr, all, properties)) FcFontSetDestroy(fonts);
    }
    if (properties) FcObjectSetDestroy(properties);
    if (all) FcPatternDestroy(all);
}

} // namespace

FontConfigPreload::FontConfigPreload() : thread_(preload) {}

} // namespace ovra
