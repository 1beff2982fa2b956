#pragma once

namespace ovra {

// Where a found item comes from. Items the user picks by hand (large files, duplicates, the
// space map, the shredder) answer to the safety engine alone; items a cleanup rule found are
// also confined to the places junk lives (see RuleConfinement), when found and again when
// removed. A privacy rule may name the browser login and cookie databases; no other may.
enum class ItemOrigin { chosen, cleanupRule, privacyRule };

} // namespace ovra
