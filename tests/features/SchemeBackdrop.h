#pragma once
// Screenshots of a page in light and dark: the view takes the scheme and is laid on the
// page colour of that scheme, as in the window.
#include "design/tokens/AppAppearance.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace ovra::test {

// Puts `view` in `scheme` ("light" or "dark") on that scheme's page colour and lets it repaint.
inline void setScheme(QWidget* view, const char* scheme) {
    view->setProperty(OAppearance::schemeProperty, QString::fromLatin1(scheme));
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, std::strcmp(scheme, "dark") == 0 ? QColor(0x10121E) : QColor(0xF6F7FC));
    view->setPalette(pal);
    view->update();
    QApplication::processEvents();
}

} // namespace ovra::test
