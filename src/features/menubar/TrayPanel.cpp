/*
 * Keeps a tray panel in step with the model. open() builds the frame and connects the model's
 * signals to refresh(), which swaps the body only when its shape changes, runs the registered
 * setters on the one in place and wakes the ticker. refresh() calls the virtual subject(), shape()
 * and content(), so open() has to be called once the derived class exists, not from this
 * constructor.
 */
#include "features/menubar/TrayPanel.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelData.h"
#include "features/menubar/PanelMotion.h"
#include "features/model/AppModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ovra {

using namespace PanelBuilders;

TrayPanel::TrayPanel(AppModel& model, PanelActions actions, int width, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), motion_(std::make_unique<PanelMotion>()) {
    ticker_ = new OTicker(this, [this] { return motion_->animating(OFrameClock::now()); });
    // A frame only when a bar or a rolling figure has moved half a device pixel since the last:
    // a bar that barely changed glides without a frame until it settles.
    ticker_->setPacing([this] {
        // Distances go in as device pixels, so on a denser display the same movement earns a frame
        // sooner.
        const double dpr = devicePixelRatioF();
        return motion_->nextFrameAt(OFrameClock::now(), PanelData::overviewBarWidth(1) * dpr,
                                    QFontMetricsF(tf(OFont::monoLarge)).height() * dpr, OPacing::frameInterval());
    });
    setFixedWidth(width);
}

TrayPanel::~TrayPanel() = default;

void TrayPanel::open(QWidget* mark, const QString& title, int spacing, int spinnerPadding,
                     std::initializer_list<QWidget*> below) {
    spinnerPadding_ = spinnerPadding;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(spacing);
    QHBoxLayout* head = nullptr;
    column_->addWidget(header(head, mark, title));
    chip_ = text({}, tf(OFont::caption), OColor::textTertiary);
    head->addWidget(chip_);
    for (auto* w : below) column_->addWidget(w);
    refresh();
    connect(&model_, &AppModel::metricsChanged, this, &TrayPanel::refresh);
    connect(&model_, &AppModel::detailChanged, this, &TrayPanel::refresh);
}

void TrayPanel::refresh() {
    showChip(chip_, model_, subject());
    const auto& snapshot = model_.liveSnapshot();
    if (!snapshot) {
        // With the spinner already up, body_ is set and shape_ empty, so it is left as it is.
        if (!body_ || shape_) {
            setters_.clear();
            shape_.reset();
            replaceBody(spinnerRow(spinnerPadding_));
        }
    } else {
        auto next = shape(*snapshot);
        if (!body_ || shape_ != next) {
            // Setters made by bound() hold plain pointers into the old body, so they go before it
            // does; content() registers the new ones.
            setters_.clear();
            replaceBody(content(*snapshot));
            shape_ = std::move(next);
        }
        for (const auto& set : setters_) set(*snapshot);
    }
    ticker_->kick();
}

void TrayPanel::replaceBody(QWidget* next) {
    if (body_) {
        column_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = next;
    // Index 1 is right below the head, so the body stays above the widgets from `below`.
    column_->insertWidget(1, body_);
}

} // namespace ovra
