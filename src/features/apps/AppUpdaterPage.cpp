/*
 * Shows the updater model as a fixed header above one exchangeable content widget. The check
 * button and the first showing start work in the model, and its changed() signal leads back to
 * refresh(), which picks one of four content states and rebuilds the content if needed. The page
 * keeps no results of its own: the cards are built from the model's list, and a download button
 * passes its location to open_.
 */
#include "features/apps/AppUpdaterPage.h"

#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OSpinner.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/apps/AppUpdaterModel.h"
#include "features/apps/ToolWidgets.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/ShadowRoom.h"
#include "features/kit/TaskCompletionView.h"
#include "features/model/PageContext.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/updates/AppUpdateService.h"
#include "infrastructure/updates/FeedLocation.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace ovra {

using tools::q;

AppUpdaterPage::AppUpdaterPage(std::shared_ptr<AppUpdaterModel> model, OpenLocation open, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), open_(std::move(open)) {
    setObjectName(QStringLiteral("AppUpdaterView"));
    // An empty callback is replaced here, so the download buttons can call open_ without testing
    // it.
    if (!open_) open_ = [](const std::string& location) { QDesktopServices::openUrl(QUrl(QString::fromStdString(location))); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* trailing = new QWidget;
    auto* t = new QHBoxLayout(trailing);
    t->setContentsMargins(0, 0, 0, 0);
    auto* check = new OButton(q(oLoc("检查更新")), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
    check->setObjectName(QStringLiteral("checkUpdatesButton"));
    connect(check, &QAbstractButton::clicked, this, [this] { model_->check(); });
    check_ = check;
    spinner_ = new OSpinner({.size = 16, .lineWidth = 2.5});
    t->addWidget(spinner_, 0, Qt::AlignVCenter);
    t->addWidget(check_, 0, Qt::AlignVCenter);
    header_ = new OHeaderBar(q(oLoc("应用更新")), q(oLocF("%d 个应用支持自更新", 0)), trailing);
    // The button's glow falls outside it: its holder in the header row keeps room around it and
    // spans the row's height, so the button stays where it was, centred in the row.
    auto* headerRow = static_cast<QBoxLayout*>(header_->layout());
    // takeAt() hands over the layout item, which has to be deleted here; the widget it held stays
    // alive and goes back in through the next call.
    delete headerRow->takeAt(headerRow->indexOf(trailing));
    addWithShadowRoom(*headerRow, trailing, kPrimaryButtonGlowRoom);
    column->addWidget(header_);
    // This stretch takes index 1 of the column, the place where refresh() expects something to
    // remove. It must therefore be added before the first refresh() below.
    column->addStretch(1);

    connect(model_.get(), &AppUpdaterModel::changed, this, &AppUpdaterPage::refresh);
    refresh();
}

AppUpdaterPage::~AppUpdaterPage() = default;

void AppUpdaterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An empty list is asked for again on each showing, while one that has been filled is kept.
    if (model_->candidates().empty()) model_->load();
}

QString AppUpdaterPage::subtitle() const { return header_->subtitleLabel() ? header_->subtitleLabel()->text() : QString(); }

// Tests the explicit hidden flag rather than visibility, so the answer is also right while the
// page itself is not on screen.
bool AppUpdaterPage::spinning() const { return !spinner_->isHidden(); }

// Finds the cards through the widget tree, so the result is empty in the states that show no
// cards.
QStringList AppUpdaterPage::cardTexts() const {
    QStringList out;
    if (!contentWidget_) return out;
    for (auto* card : contentWidget_->findChildren<OCard*>()) {
        const auto labels = card->findChildren<QLabel*>();
        QStringList parts;
        for (auto* l : labels) parts << l->text();
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

QList<QAbstractButton*> AppUpdaterPage::downloadButtons() const {
    QList<QAbstractButton*> out;
    if (!contentWidget_) return out;
    // The object name set in buildContent() is what marks these buttons; both places must use the
    // same one.
    for (auto* b : contentWidget_->findChildren<QAbstractButton*>(QStringLiteral("downloadButton"))) out << b;
    return out;
}

void AppUpdaterPage::refresh() {
    const auto& m = *model_;
    // Done before the early return below, because the number of candidates can change while the
    // content stays the same, as when a load ends in the idle state.
    if (auto* sub = header_->subtitleLabel())
        sub->setText(q(oLocF("%d 个应用支持自更新", static_cast<int>(m.candidates().size()))));
    spinner_->setHidden(!m.checking());
    check_->setHidden(m.checking());

    // The order decides: a running check hides older results, and results win over the up-to-date
    // panel. Idle remains only when no check is running or finished and there are no updates.
    const Content next = m.checking()           ? Content::checking
                         : !m.updates().empty() ? Content::results
                         : m.checked()          ? Content::upToDate
                                                : Content::idle;
    // The content is built again only when what it shows changed.
    QString key = QString::number(static_cast<int>(next));
    if (next == Content::checking) key += m.progress();
    if (next == Content::upToDate) key += QString::number(m.candidates().size());
    if (next == Content::results)
        for (const auto& u : m.updates()) key += q(u.bundleID + "\n" + u.latestVersion.value_or("?"));
    // The first call has no widget yet and always builds.
    if (contentWidget_ && key == shownKey_) return;
    shownKey_ = key;
    // Has to be set before buildContent(), which switches on it.
    content_ = next;
    if (contentWidget_) {
        // Hiding takes the old content off the screen at once, while its deletion waits for the
        // event loop.
        contentWidget_->hide();
        contentWidget_->deleteLater();
    }
    contentWidget_ = buildContent();
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Header, then the content in place of the stretch that holds its place.
    delete column->takeAt(1);
    column->insertWidget(1, contentWidget_, 1);
}

// Returns a new widget without a parent; inserting it into the column in refresh() gives it one.
// Three states return directly, and the results state leaves the switch to build the list.
QWidget* AppUpdaterPage::buildContent() {
    const auto& m = *model_;
    switch (content_) {
    case Content::checking:
        return new OEmptyState("arrow.triangle.2.circlepath", q(oLoc("正在检查更新")), m.progress(), OEmptyState::Kind::loading);
    case Content::upToDate:
        return new TaskCompletionView(
            static_cast<std::int64_t>(m.candidates().size()), [](std::int64_t v) { return q(oLocF("已检查 %d 个应用", v)); },
            q(oLoc("全部为最新版本，没有发现新版本。")), std::nullopt, std::nullopt);
    case Content::idle:
        return new OEmptyState(
            "arrow.triangle.2.circlepath", q(oLoc("检查应用更新")),
            q(oLoc(
                "Ovra 会读取提供自有更新源（appcast）的应用，比对各自最新版本。从发行版安装的应用请用软件包管理器或软件中心更新。")),
            OEmptyState::Kind::neutral);
    case Content::results: break;
    }
    auto* list = new QWidget;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(8);
    for (const auto& update : m.updates()) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new tools::AppIconView(update.url, 40), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(tools::elidedLabel(q(update.name), OFont::bodyEmphasis.font(), OColor::textPrimary));
        // A candidate without a known latest version shows "?", the same fallback as in the key of
        // refresh().
        texts->addWidget(tools::elidedLabel(q(update.currentVersion + " → " + update.latestVersion.value_or("?")),
                                            OFont::caption.font(), OColor::success));
        h->addLayout(texts, 1);
        // Only an https location is handed to the desktop.
        if (const auto location = update.downloadURL ? acceptedLocation(*update.downloadURL) : std::nullopt) {
            auto* download = new OButton(q(oLoc("下载")), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
            download->setObjectName(QStringLiteral("downloadButton"));
            // The location is copied into the handler, because the candidate belongs to a model
            // list that the next check replaces.
            connect(download, &QAbstractButton::clicked, this, [this, target = *location] { open_(target); });
            h->addWidget(download, 0, Qt::AlignVCenter);
        }
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); // the card's full width
        stack->addWidget(new OCard({.padding = 16, .elevated = true}, row));
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    stack->addStretch(1);
    return new PageScrollArea(list);
}

QWidget* makeAppUpdaterPage(const PageContext& context) {
    auto env = context.env;
    // The service is fetched from the environment at each load or check, not when the page is
    // made. A null environment gives no service, and load() then does nothing.
    auto model = std::make_shared<AppUpdaterModel>(
        [env]() -> std::shared_ptr<AppUpdateService> { return env ? env->appUpdateService() : nullptr; });
    return new AppUpdaterPage(std::move(model));
}

} // namespace ovra
