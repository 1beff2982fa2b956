#include "features/shell/RootView.h"

#include "design/locale/OLang.h"
#include "design/motion/OGhost.h"
#include "design/motion/OTransaction.h"
#include "design/tokens/OFont.h"
#include "features/model/AppEvents.h"
#include "features/model/AppModel.h"
#include "features/shell/DetailView.h"
#include "features/shell/OnboardingView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"

#include <QApplication>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace ovra {

RootView::RootView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumSize(windowMinWidth, windowMinHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    showOnboarding();

    // The model announces a theme or language before it applies it: rebuild once the change
    // has landed, and only once for several changes in a row.
    const auto queue = [this] {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            rebuildIfNeeded();
        });
    };
    connect(&model_, &AppModel::themeIDChanged, this, [this, queue] {
        // Announced before the new theme is applied: this is the last look at the old colours.
        if (split_ && isVisible() && !OMotion::reduceMotion() && outgoing_.isNull()) outgoing_ = split_->grab();
        queue();
    });
    connect(&model_, &AppModel::languageChanged, this, queue);
    connect(&model_, &AppModel::showOnboardingChanged, this, &RootView::showOnboarding);
    connect(&model_, &AppModel::appearanceChanged, this, [this] { update(); });
    connect(&AppEvents::shared(), &AppEvents::openSettings, this, [this] {
        if (model_.selection() == ModuleID::settings) return;
        OTransaction::withAnimation(openSettingsSpring, [this] { model_.setSelection(ModuleID::settings); });
    });
}

QSplitter* RootView::split() const { return split_; }
SidebarView* RootView::sidebar() const { return sidebar_; }
DetailView* RootView::detail() const { return detail_; }
OnboardingView* RootView::onboarding() const { return onboarding_; }

QString RootView::currentIdentity() const {
    return QString::fromStdString(model_.themeID()) + QLatin1Char('-') +
           QString::fromUtf8(model_.language().rawValue().data(), static_cast<int>(model_.language().rawValue().size()));
}

void RootView::setDetailSetup(std::function<void(DetailView&)> setup) {
    detailSetup_ = std::move(setup);
    if (detail_ && detailSetup_) detailSetup_(*detail_);
}

void RootView::rebuildIfNeeded() {
    const std::string before = builtTheme_;
    if (currentIdentity() != identity_) rebuild();
    // A new theme crossfades from the old columns to the new ones; a new language alone does not.
    const QPixmap outgoing = std::exchange(outgoing_, QPixmap());
    if (!outgoing.isNull() && before != builtTheme_ && isVisible() && !OMotion::reduceMotion()) {
        leavingColumns_ = new OGhost(outgoing, split_->geometry(), OMotion::crossfade, {}, this);
        if (onboarding_) leavingColumns_->stackUnder(onboarding_);
    }
}

void RootView::rebuild() {
    identity_ = currentIdentity();
    // Widgets without a font of their own (the toolkit's dialogs, menus and tooltips) take the
    // language's families from the application font.
    QFont appFont = QApplication::font();
    oApplyFamilies(appFont, OFont::language(), OFontDesign::standard);
    if (appFont != QApplication::font()) QApplication::setFont(appFont);
    builtTheme_ = model_.themeID();
    if (split_) {
        layout()->removeWidget(split_);
        delete split_.data();
    }
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(0);
    sidebar_ = new SidebarView(model_, true, split_);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    detail_ = new DetailView(model_, split_);
    if (detailSetup_) detailSetup_(*detail_);
    split_->addWidget(sidebar_);
    split_->addWidget(detail_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({sidebarIdeal, std::max(1, width() - sidebarIdeal)});
    layout()->addWidget(split_);
    split_->show();
    // Under the welcome the columns take no focus, no key and no shortcut.
    split_->setEnabled(!onboarding_);
    if (onboarding_) onboarding_->raise();
}

void RootView::showOnboarding() {
    if (model_.showOnboarding() && !onboarding_) {
        onboarding_ = new OnboardingView(model_, this);
        onboarding_->setGeometry(rect());
        onboarding_->raise();
        // The welcome holds the focus until it closes: the columns behind it are out of the
        // focus chain and out of reach of keys, and its first control has the focus.
        if (split_) split_->setEnabled(false);
        onboarding_->show();
        onboarding_->focusFirst();
    } else if (!model_.showOnboarding() && onboarding_) {
        // The overlay fades out over the columns along the change's animation.
        if (const auto animation = OTransaction::animation(); animation && onboarding_->isVisible())
            leavingOnboarding_ = new OGhost(onboarding_->grab(), onboarding_->geometry(), *animation, {}, this);
        if (split_) split_->setEnabled(true);
        // The focus moves on to the row of the page shown, before the welcome hides (which would
        // hand it to whichever control follows as if Tab had been pressed).
        if (const auto& selection = model_.selection();
            selection && sidebar_ && onboarding_->isAncestorOf(QApplication::focusWidget()))
            if (QWidget* row = sidebar_->tile(*selection)) row->setFocus(Qt::OtherFocusReason);
        onboarding_->hide();
        onboarding_->deleteLater();
        onboarding_ = nullptr;
    }
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.startMetricsTimer();
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onboarding_) onboarding_->setGeometry(rect());
}

} // namespace ovra
