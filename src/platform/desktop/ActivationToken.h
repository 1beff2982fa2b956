#pragma once
// The token a desktop hands a program it starts, so that the program's window may come to the
// front (Wayland's XDG_ACTIVATION_TOKEN, X11's DESKTOP_STARTUP_ID). A second copy of the app
// passes its own on to the first, which spends it on bringing its window forward.
#include <QByteArray>

namespace ovra::ActivationToken {

// The token this process was started with (the Wayland one first); empty when none or when it
// is not a well-formed token.
QByteArray fromEnvironment();
// A token is 1 to 200 printable ASCII characters without spaces.
bool wellFormed(const QByteArray& token);
// Makes `token` the one the next activation of a window of this process spends (Wayland reads
// it from XDG_ACTIVATION_TOKEN when asked to activate, and then clears it).
void spendOnNextActivation(const QByteArray& token);

} // namespace ovra::ActivationToken
