#pragma once
// A page's scroll area: no frame, no horizontal scrolling, and no background of its own, so
// the page's backdrop shows behind its content. By default its vertical bar is a slim neutral
// indicator without arrows that reads on the light and the dark backdrop alike.
// Built and used on the GUI thread.
#include <QScrollArea>

namespace ovra {

class PageScrollArea : public QScrollArea {
    Q_OBJECT
public:
    struct Options {
        bool slimBar = true; // false: the style's own bar
    };

    explicit PageScrollArea(QWidget* content = nullptr, QWidget* parent = nullptr);
    PageScrollArea(QWidget* content, Options options, QWidget* parent = nullptr);

    // Shows `content` (the previous content is handed back, as takeWidget does) and keeps it
    // clear: QScrollArea::setWidget makes a widget fill its background.
    QWidget* replaceContent(QWidget* content);

    // The content's size, up to 36 by 24 lines of body text, as the toolkit's own answer does in
    // lines of the default font. The page never draws that font; measuring it would load it (a
    // font match over every installed font) while the first window is built.
    QSize sizeHint() const override;
};

} // namespace ovra
