#pragma once
// The card frame of the monitor tabs: an icon tile with an upper-cased title over the card's
// content. GUI thread only.
#include "design/controls/OCard.h"
#include "design/controls/OSegmented.h"
#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <string>
#include <string_view>

class QVBoxLayout;

namespace ovra {

// The nearest drawable symbol for a symbol name the cards use.
std::string monitorSymbol(std::string_view name);

// An icon tile, the upper-cased title with tracking 0.6, then a stretch.
QWidget* monitorCardHeader(std::string_view symbol, const QString& title, const ODynColors& colors, QWidget* parent = nullptr);

// A card (padding 16) around a header and content 12 pt apart; its tab draws its raised shadow.
class MonitorCard : public OCard {
    Q_OBJECT
public:
    MonitorCard(std::string_view icon, const QString& title, const ODynColors& colors, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    QWidget* header() const { return header_; }

private:
    QVBoxLayout* body_;
    QWidget* header_;
};

// The monitor's segmented pickers: caption texts or small glyphs on a soft track, 26 pt tall.
OSegmented::Options monitorSegments(OSegmented::Sizing sizing);

// A card (padding 16) around a vertical stack with the given spacing; its tab draws the shadow.
QWidget* plainCard(QVBoxLayout*& body, int spacing, QWidget* parent = nullptr);

} // namespace ovra
