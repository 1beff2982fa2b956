#pragma once
// What an undo did, in words for its notice: a title, and one line per kind of outcome (put back
// now, already back at its place, gone from the Trash, left in the Trash), each of the last
// three followed by the names of its first items.
#include "domain/UndoResult.h"

#include <QString>

namespace ovra {

struct UndoOutcomeText {
    QString title;
    QString message;
    // Some items are still in the Trash: the notice may offer to show them there.
    bool offerReveal = false;
};

UndoOutcomeText undoOutcomeText(const UndoResult& result);

} // namespace ovra
