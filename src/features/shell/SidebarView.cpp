#include "features/shell/SidebarView.h"

#include "design/charts/ODiskBar.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSegmented.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OShadow.h"
#include "design/paint/OShadowEffect.h"
#include "design/symbols/OBrandMark.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/kit/PageScrollArea.h"
#include "features/model/AppModel.h"
#include "features/shell/AppearanceToggle.h"
#include "features/shell/BrandGlow.h"
#include "features/shell/SidebarTile.h"
#include "infrastructure/ModuleCatalog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ovra {

namespace {

class GearButton : public QAbstractButton {
public:
    explicit GearButton(QWidget* parent) : QAbstractButton(parent), on_(0) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        // The keyboard reaches it with Tab; a click leaves no focus ring behind.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(oLoc(QStringLiteral("设置")));
        ticker_ = new OTicker(this, on_);
    }

    // Follows the settings page being shown, along the running transaction's animation.
    void setOn(bool on) {
        if (on_.target() == (on ? 1.0 : 0.0)) return;
        OTransaction::moveTo(on_, on ? 1 : 0);
        ticker_->kick();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        const double on = std::clamp(on_.value(OFrameClock::now()), 0.0, 1.0);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF glyph(7.5, 7.5, 13, 13);
        if (on > 0) {
            p.setOpacity(on);
            p.setPen(Qt::NoPen);
            p.setBrush(OColor::surfaceHover.resolve(dark));
            p.drawEllipse(QRectF(rect()));
            OSymbol::draw(p, glyph, "gearshape.fill", OColor::brand().resolve(dark));
        }
        if (on < 1) {
            p.setOpacity(1 - on);
            OSymbol::draw(p, glyph, "gearshape.fill", OColor::textSecondary.resolve(dark));
        }
        OFocusRing::paint(p, *this, QRectF(rect()), -1);
    }

private:
    OAnimatedValue on_;
    OTicker* ticker_;
};

// The rest of a row, right of its title, for a figure that changes often: its label stands at
// the row's end at the width of its text, as a label laid out there would. Outside any layout,
// a new text moves the label and lays out nothing else (the label's change of size asks this
// holder alone).
class FigureSlot : public QWidget {
public:
    FigureSlot(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
        label->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // A line of the label's font, whatever the text.
    QSize sizeHint() const override { return {0, QFontMetrics(label_->font()).height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) place();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const int w = label_->sizeHint().width();
        label_->setGeometry(width() - w, 0, w, height());
    }
    QLabel* label_;
};

} // namespace

SidebarView::SidebarView(AppModel& model, bool scrolls, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 1, 0); // the trailing hairline
    column->setSpacing(0);
    column->addWidget(makeHeader());
    QWidget* list = makeList();
    if (scrolls) {
        scroll_ = new PageScrollArea(list, this);
        // The selection made before the list is laid out (a start on a given module) is
        // scrolled to once the list and its viewport have their sizes.
        list->installEventFilter(this);
        scroll_->viewport()->installEventFilter(this);
        column->addWidget(scroll_, 1);
    } else {
        column->addWidget(list);
    }
    column->addWidget(makeFooter());

    connect(&model_, &AppModel::selectionChanged, this, &SidebarView::showSelection);
    connect(&model_, &AppModel::metricsChanged, this, &SidebarView::showCapacity);
    connect(&model_, &AppModel::appearanceChanged, this, [this] {
        toggle_->setSelected(AppearanceToggle::index(model_.appearance()));
        update();
    });
    showSelection();
    showCapacity();
}

QWidget* SidebarView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 18, 16, 14);
    row->setSpacing(10);
    auto* mark = new OBrandMark(34, header);
    new BrandGlow(mark, {.radius = 12, .opacity = 0.28});
    row->addWidget(mark);
    QFont font = OFontToken{22, QFont::Bold, OFontDesign::rounded}.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    // The product name is not looked up.
    row->addWidget(new OLabel(QStringLiteral("Ovra"), font, OColor::textPrimary, header));
    row->addStretch(1);
    return header;
}

QWidget* SidebarView::makeList() {
    auto* list = new QWidget;
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(10, 4, 10, 12);
    sections->setSpacing(16);
    for (const auto& [category, modules] : ModuleCatalog::grouped()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(2);
        const auto style = oSectionLabel();
        auto* label =
            new OLabel(style.apply(QString::fromStdString(oLoc(title(category)))), style.resolved(), OColor::textTertiary, list);
        label->setContentsMargins(12, 0, 0, 3);
        section->addWidget(label);
        sectionTitles_.push_back(label);
        for (const auto& meta : modules) {
            auto* tile = new SidebarTile(meta, false, list);
            connect(tile, &QAbstractButton::clicked, this, [this, id = meta.id] {
                if (model_.selection() == id) return;
                clickedRow_ = true;
                OTransaction::withAnimation(selectionSpring, [&] { model_.setSelection(id); });
                clickedRow_ = false;
            });
            section->addWidget(tile);
            tile->installEventFilter(this);
            tiles_.push_back(tile);
        }
        sections->addLayout(section);
    }
    sections->addStretch(1);
    return list;
}

QWidget* SidebarView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* stack = new QVBoxLayout(footer);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    diskBox_ = new QWidget(footer);
    auto* disk = new QVBoxLayout(diskBox_);
    disk->setContentsMargins(0, 0, 0, 0);
    disk->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->addWidget(new OLabel(oLoc(QStringLiteral("磁盘")), OFont::captionEmphasis.font(), OColor::textSecondary, diskBox_));
    available_ = new OLabel({}, OFont::caption.font(), OColor::textSecondary);
    line->addWidget(new FigureSlot(available_, diskBox_), 1);
    disk->addLayout(line);
    bar_ = new ODiskBar(0, {}, {.height = 8}, diskBox_);
    disk->addWidget(bar_);
    stack->addWidget(diskBox_);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 2, 0, 0);
    toggle_ = AppearanceToggle::make(model_.appearance(), footer);
    connect(toggle_, &OSegmented::changed, this, [this](int i) {
        const AppAppearance a = AppearanceToggle::value(i);
        if (model_.appearance() != a) model_.setAppearance(a);
    });
    controls->addWidget(toggle_);
    controls->addStretch(1);
    settings_ = new GearButton(footer);
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        if (model_.selection() != ModuleID::settings) model_.setSelection(ModuleID::settings);
    });
    controls->addWidget(settings_);
    stack->addLayout(controls);
    return footer;
}

SidebarTile* SidebarView::tile(const ModuleID& id) const {
    for (auto* t : tiles_)
        if (t->meta().id == id) return t;
    return nullptr;
}

void SidebarView::showSelection() {
    const auto& selection = model_.selection();
    for (auto* t : tiles_) t->setSelected(selection && *selection == t->meta().id);
    static_cast<GearButton*>(settings_)->setOn(selection == ModuleID::settings);
    // A row chosen with the pointer is where the pointer is: the list stays put under it, or
    // the next click would land on the neighbouring row. Other choices are scrolled into view.
    revealPending_ = !clickedRow_;
    revealSelection();
}

void SidebarView::revealSelection() {
    if (!scroll_ || !revealPending_) return;
    const auto& selection = model_.selection();
    SidebarTile* selected = selection ? tile(*selection) : nullptr;
    if (!selected) {
        revealPending_ = false;
        return;
    }
    // Not on screen or not laid out yet: the sizes it needs come with the first show.
    if (!scroll_->viewport()->isVisible() || scroll_->viewport()->height() <= 0 || selected->height() <= 0) return;
    scroll_->ensureWidgetVisible(selected, 0, 12);
    revealPending_ = false;
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    // A row the keyboard moves the focus to (Tab, Shift+Tab, the arrows) is scrolled into view; a
    // focus the window hands a row on its own leaves the list where it shows the selection.
    if (event->type() == QEvent::FocusIn && scroll_)
        if (const auto reason = static_cast<QFocusEvent*>(event)->reason();
            reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            if (auto* row = qobject_cast<SidebarTile*>(watched); row && tiles_.contains(row))
                scroll_->ensureWidgetVisible(row, 0, 12);
    // The arrow keys walk the focus along the rows, across the sections.
    if (event->type() == QEvent::KeyPress)
        if (const auto row = tiles_.indexOf(qobject_cast<SidebarTile*>(watched)); row >= 0) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                const auto next = std::clamp<qsizetype>(row + (key == Qt::Key_Down ? 1 : -1), 0, tiles_.size() - 1);
                tiles_[next]->setFocus(key == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    // A selected row that was in view stays in view when the list gets shorter (the footer
    // grows with the disk row, the window gets lower).
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize && !revealPending_) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        const auto& selection = model_.selection();
        if (SidebarTile* selected = selection ? tile(*selection) : nullptr;
            selected && resize->size().height() < resize->oldSize().height()) {
            const QRect row(selected->mapTo(scroll_->viewport(), QPoint(0, 0)), selected->size());
            revealPending_ =
                row.top() >= 0 && row.bottom() < resize->oldSize().height() && row.bottom() >= resize->size().height();
        }
    }
    // After the scroll area has taken the new sizes into its scroll range.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && revealPending_)
        QTimer::singleShot(0, this, &SidebarView::revealSelection);
    return QWidget::eventFilter(watched, event);
}

void SidebarView::showCapacity() {
    const auto& capacity = model_.capacity();
    diskBox_->setVisible(capacity.has_value());
    // Read with every tick of the monitor; the volume's figures move far less often, and the
    // text is formatted and looked up only when they do. (A change of language builds the
    // column anew.)
    if (!capacity || capacity == shownCapacity_) return;
    shownCapacity_ = capacity;
    available_->setText(oLocF(QStringLiteral("%@ 可用"), QString::fromStdString(formattedBytes(capacity->available))));
    bar_->setUsedFraction(capacity->usedFraction());
}

void SidebarView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, OColor::sidebar.resolve(dark));
    g.setColorAt(1, OColor::canvasBottom.resolve(dark));
    p.fillRect(rect(), g);
    // Divider to the page; the footer's top line.
    p.fillRect(QRectF(width() - 1, 0, 1, height()), OColor::hairline.resolve(dark));
    if (auto* footer = settings_ ? settings_->parentWidget() : nullptr)
        p.fillRect(QRectF(0, footer->y(), width() - 1, 1), OColor::hairline.resolve(dark));
}

} // namespace ovra
