/*
 * Lays out four labels and a rescan button once, in the constructor, and afterwards changes only
 * the label texts. Figures come in through setFigures, which formats them and writes them straight
 * into the labels. No numbers are kept, so the text getters read back what the labels show. A
 * click on the button goes out through the callback given at construction.
 */
#include "features/cleaning/SummaryHeader.h"

#include "design/controls/OFocusRing.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ovra {

namespace {

class SymbolButton : public QToolButton {
public:
    // The pointer is kept and the characters are not copied, so the name must outlive the button,
    // as a string literal does.
    SymbolButton(const char* symbol, QWidget* parent) : QToolButton(parent), symbol_(symbol) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        // Reachable with the Tab key, while a mouse click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Resolved on every paint, so a light or dark switch shows at the next repaint.
        const QColor c = OColor::textSecondary.resolve(OAppearance::isDark(this));
        // Six pixels off each side of the 28 pixel button leave a 16 by 16 square; disabled, the
        // same colour is drawn at alpha 90 of 255.
        OSymbol::draw(p, QRectF(rect()).adjusted(6, 6, -6, -6), symbol_,
                      isEnabled() ? c : QColor(c.red(), c.green(), c.blue(), 90));
        OFocusRing::paint(p, *this, QRectF(rect()), -1);
    }

private:
    const char* symbol_;
};

QFont spaced(QFont f) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return f;
}

} // namespace

SummaryHeader::SummaryHeader(std::function<void()> onRescan, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SummaryHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 18, 20, 12);
    row->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    found_ = new OLabel(QString(), spaced(OFont::caption.font()), OColor::textSecondary, this);
    total_ = new OLabel(QString(), OFont::largeTitle.font(), OColor::textPrimary, this);
    total_->setObjectName(QStringLiteral("summaryTotal"));
    left->addWidget(found_);
    left->addWidget(total_);
    row->addLayout(left);
    row->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    selectedCount_ = new OLabel(QString(), spaced(OFont::caption.font()), OColor::textSecondary, this);
    selectedCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    selected_ = new OLabel(QString(), OFont::title.font(), OColor::brand(), this);
    selected_->setObjectName(QStringLiteral("summarySelected"));
    selected_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(selectedCount_);
    right->addWidget(selected_);
    row->addLayout(right);
    rescan_ = new SymbolButton("arrow.clockwise", this);
    rescan_->setObjectName(QStringLiteral("rescanButton"));
    rescan_->setToolTip(oLoc(QStringLiteral("重新扫描")));
    // An empty callback is allowed: the click then does nothing.
    connect(rescan_, &QToolButton::clicked, this, [onRescan = std::move(onRescan)] {
        if (onRescan) onRescan();
    });
    row->addWidget(rescan_);
    // Must follow the creation of all four labels, whose pointers have no initial value.
    setFigures(0, 0, 0, 0);
}

// The first two arguments are bytes and the last two item counts; all share one type, so a swapped
// order still compiles. With count 3 and itemCount 12, the left shows 12 and the right 3.
void SummaryHeader::setFigures(std::int64_t total, std::int64_t selected, std::int64_t count, std::int64_t itemCount) {
    found_->setText(oLocF(QStringLiteral("共发现 %d 项 · 可清理"), itemCount));
    total_->setText(QString::fromStdString(formattedBytes(total)));
    selectedCount_->setText(oLocF(QStringLiteral("已选 %d 项"), count));
    selected_->setText(QString::fromStdString(formattedBytes(selected)));
}

QString SummaryHeader::foundText() const { return found_->text(); }
QString SummaryHeader::totalText() const { return total_->text(); }
QString SummaryHeader::selectedCountText() const { return selectedCount_->text(); }
QString SummaryHeader::selectedText() const { return selected_->text(); }

} // namespace ovra
