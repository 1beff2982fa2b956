#include "features/kit/PageScrollArea.h"

#include "design/tokens/OFont.h"

#include <QFontMetrics>
#include <QScrollBar>

namespace ovra {

PageScrollArea::PageScrollArea(QWidget* content, QWidget* parent) : PageScrollArea(content, Options{}, parent) {}

PageScrollArea::PageScrollArea(QWidget* content, Options options, QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Tab walks the page's controls, the view scrolling to each, rather than stopping at the
    // page itself, which would draw no focus of its own; a click still gives it the arrow keys.
    setFocusPolicy(Qt::ClickFocus);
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

QSize PageScrollArea::sizeHint() const {
    // A line of the pages' 13-pixel text. Its weights share one line height; the medium one is
    // the one the sidebar's rows are drawn in, so the first window loads no font for this.
    const int line = QFontMetrics(OFont::bodyEmphasis.font()).height();
    const int frame = 2 * frameWidth();
    // The content always follows the area's size here, and the horizontal bar is always off.
    QSize size = QSize(frame, frame) + (widget() ? widget()->sizeHint() : QSize(12 * line, 8 * line));
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) size.rwidth() += verticalScrollBar()->sizeHint().width();
    return size.boundedTo(QSize(36 * line, 24 * line));
}

} // namespace ovra
