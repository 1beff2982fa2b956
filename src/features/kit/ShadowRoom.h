#pragma once
// Room for the shadows of the cards a holder lays out. A widget's shadow falls outside its
// rectangle and every holder up the tree cuts off what falls outside its own: a holder whose
// cards reach its edges needs room around them, without moving them.
#include <QMargins>

class QBoxLayout;
class QWidget;

namespace ovra {

// The room the shadow of a raised icon tile needs around it (its blur reaches 6 px and falls
// 3 px low).
inline constexpr QMargins kTileShadowRoom{6, 3, 6, 9};

// The room the shadow of a raised card needs around it (its blur reaches 15 px and falls 10 px
// low).
inline constexpr QMargins kCardShadowRoom{16, 6, 16, 26};

// Adds `holder` to `layout` with `room` around what it holds: the holder keeps `room` free inside
// its edges (as contents margins, which it lays its cards out within) and is given its slot grown
// by `room`, so its cards sit where they would without the room. The room has to fit into the
// spacing and margins around the slot. GUI thread only.
void addWithShadowRoom(QBoxLayout& layout, QWidget* holder, const QMargins& room);

// The room the glow of a primary button needs around it: its blur radius on every side, shifted
// down by the glow's offset.
inline constexpr QMargins kPrimaryButtonGlowRoom{8, 4, 8, 12};

// Moves `room` out of the margins of the layout `holder`'s parent lays it out in (a card's
// padding, say) into `holder`'s own contents margins, so what it holds stays where it was while
// the holder's edges move out by `room`. The parent's margins are never made negative, and a parent
// whose content is swapped gives up its margins once: every later content gets the same room. GUI
// thread only.
void takeShadowRoomFromParent(QWidget& holder, const QMargins& room);

} // namespace ovra
