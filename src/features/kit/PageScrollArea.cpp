#include "features/kit/PageScrollArea.h"

#include <QScrollBar>

namespace ovra {

PageScrollArea::PageScrollArea(QWidget* content, QWidget* parent) : PageScrollArea(content, Options{}, parent) {}

PageScrollArea::PageScrollArea(QWidget* content, Options options, QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (options.slimBar)
        verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                           "QScrollBar::handle:vertical { background: rgba(128, 128, 140, 0.45); border-radius: 3px;"
                           " min-height: 28px; margin: 2px 2px 2px 0; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    if (content) replaceContent(content);
}

QWidget* PageScrollArea::replaceContent(QWidget* content) {
    QWidget* old = takeWidget();
    setWidget(content);
    if (content) content->setAutoFillBackground(false);
    return old;
}

} // namespace ovra
