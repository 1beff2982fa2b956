/*
 * Lays the settings out as a column of cards and redraws six of them from state held in the page's
 * members. readState() and readHistory() copy the stores into those members and tell whether
 * anything differed; refreshCards() then builds the six contents anew. Longer work, such as an
 * undo or an update check, runs through runInBackground: one function does the work on captured
 * copies, a second puts the result into the members and redraws. Where a running flag exists, it
 * is set before the start and cleared before the final redraw. The other rows are built once and
 * follow their own signals.
 */
#include "features/settings/SettingsPage.h"

#include "common/OvraDiagnostics.h"
#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/ODivider.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSegmented.h"
#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/locale/StringsBundle.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OTheme.h"
#include "domain/ByteCount.h"
#include "domain/CleaningEngine.h"
#include "features/kit/DateTexts.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/ShadowRoom.h"
#include "features/model/AppEvents.h"
#include "features/model/AppModel.h"
#include "features/model/HistoryTitle.h"
#include "features/model/LiveCleaningPorts.h"
#include "features/model/UndoOutcomeText.h"
#include "features/settings/SettingsWidgets.h"
#include "features/shell/AppearanceToggle.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/cleaning/IgnoreListStore.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/updates/AppBundleInfo.h"
#include "infrastructure/updates/DefinitionsUpdateService.h"
#include "infrastructure/updates/UpdateChecker.h"
#include "platform/files/PropertyList.h"
#include "platform/settings/Defaults.h"
#include "shared/XdgUserDirs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace ovra {

using settingsText::L;
using settingsText::q;

// Builds the fixed frame first: header, scroll area, column and empty cards. The cards' contents
// come last, through readState() and refreshCards(), because refreshCards() uses all six card
// pointers and looks up the scroll area by its object name.
SettingsPage::SettingsPage(PageContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("SettingsView"));
    // Settings given in the context take precedence over those of the environment. This must be
    // set before buildMenuBarCard() runs, which copies the pointer into its handlers.
    defaults_ = context_.settings ? context_.settings : context_.env->defaults();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new OHeaderBar(L("设置"), L("外观、权限与关于")));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Tab walks the controls inside, not the area itself, which draws no focus; a click still
    // gives it the arrow keys.
    scroll->setFocusPolicy(Qt::ClickFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // A slim neutral bar on a clear track reads on the light and the dark backdrop alike.
    scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 140, 0.45); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // No background of its own: the page's backdrop shows through.
    auto* holder = new QWidget;
    // Centres the column. Up to 720 px it takes the full width; beyond that its maximum holds and
    // the two stretches share the rest. In a 1000 px wide area, 140 px remain on either side.
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget;
    columnWidget->setObjectName(QStringLiteral("settingsColumn"));
    columnWidget->setMaximumWidth(720);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    auto* column = new QVBoxLayout(columnWidget);
    // Below the last card, room for the whole of its shadow (it reaches about 24 px down).
    column->setContentsMargins(24, 24, 24, 28);
    column->setSpacing(12);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // setWidget turns it on
    outer->addWidget(scroll, 1);

    // A card whose content starts with a row tile gives part of its 16 px padding to the content.
    // refreshCards() sets that same kTileShadowRoom as the content's margins, so both together
    // still come to 16 on each edge. Changing one side alone would shift the content.
    const auto card = [](const char* name, bool rowFirst = true) {
        auto* c = new OCard({.padding = 16, .elevated = true});
        c->setObjectName(QString::fromLatin1(name));
        // Room for the shadow of the tile its content starts with, kept by the content.
        if (rowFirst) c->layout()->setContentsMargins(QMargins(16, 16, 16, 16) - kTileShadowRoom);
        return c;
    };
    // The about card passes false and keeps its full padding; refreshCards() accordingly sets its
    // content without the extra margins. The two places have to agree for each card.
    aboutCard_ = card("aboutCard", false);
    definitionsCard_ = card("definitionsCard");
    historyCard_ = card("historyCard");
    ignoreCard_ = card("ignoreListCard");
    permissionCard_ = card("permissionCard");
    helperCard_ = card("helperCard");

    AppModel* app = context_.app;

    // Appearance, language and reset rows.
    auto* appearance = AppearanceToggle::make(app ? app->appearance() : AppAppearance::system);
    appearance->setObjectName(QStringLiteral("appearanceToggle"));
    if (app) {
        connect(appearance, &OSegmented::changed, app, [app](int i) { app->setAppearance(AppearanceToggle::value(i)); });
        // The way back from the model: a change of appearance made outside this toggle moves its
        // selection too.
        connect(app, &AppModel::appearanceChanged, appearance,
                [app, appearance] { appearance->setSelected(AppearanceToggle::index(app->appearance())); });
    }

    auto* languages = new SettingsPicker;
    languages->setObjectName(QStringLiteral("languagePicker"));
    languages->setFixedWidth(160);
    // Each language is listed by its own native name, while the raw value travels as item data and
    // is what the lookups below use.
    for (const OLang lang : OLang::allCases())
        languages->addItem(q(lang.nativeName()),
                           QString::fromUtf8(lang.rawValue().data(), static_cast<int>(lang.rawValue().size())));
    if (app) {
        const auto raw = app->language().rawValue();
        languages->setCurrentIndex(languages->findData(QString::fromUtf8(raw.data(), static_cast<int>(raw.size()))));
    }
    // The raw value is turned back into a language, and one that does not parse is ignored.
    // Picking the current language again does not reach the model.
    connect(languages, &QComboBox::activated, this, [app, languages](int index) {
        const auto lang = OLang::fromRawValue(languages->itemData(index).toString().toStdString());
        if (app && lang && *lang != app->language()) app->setLanguage(*lang);
    });

    auto* reset = compactButton(L("重置"));
    reset->setObjectName(QStringLiteral("resetButton"));
    connect(reset, &QAbstractButton::clicked, this, &SettingsPage::resetOnboarding);

    column->addWidget(aboutCard_);
    column->addWidget(definitionsCard_);
    column->addWidget(sectionLabel("清理"));
    column->addWidget(historyCard_);
    column->addWidget(ignoreCard_);
    column->addWidget(sectionLabel("外观"));
    column->addWidget(settingRow("circle.lefthalf.filled", {OColor::auroraViolet, OColor::auroraBlue}, L("外观"),
                                 L("浅色 / 深色 / 跟随系统"), appearance, "appearanceCard"));
    column->addWidget(settingRow("globe", {OColor::accentTeal, OColor::auroraBlue}, L("语言"),
                                 L("简体中文 / English / 日本語 · 即时切换"), languages, "languageCard"));
    // This card, the menu-bar card and the alerts card are not among those refreshCards()
    // rebuilds, so each has to keep itself current.
    column->addWidget(buildThemeCard());
    column->addWidget(sectionLabel("监控与告警"));
    column->addWidget(buildMenuBarCard());
    column->addWidget(buildAlertsCard());
    column->addWidget(sectionLabel("权限与系统"));
    column->addWidget(permissionCard_);
    column->addWidget(helperCard_);
    QWidget* resetCard = settingRow("arrow.counterclockwise", {OColor::textTertiary, OColor::textSecondary}, L("重新显示引导页"),
                                    L("下次启动时再次展示欢迎引导"), reset, "resetCard");
    // The reset row has no status line of its own, so its subtitle is kept to carry the
    // confirmation. findChild gives null if no label has that name, which resetOnboarding() checks
    // for.
    resetNote_ = resetCard->findChild<QLabel*>(QStringLiteral("rowSubtitle"));
    column->addWidget(resetCard);
    column->addStretch(1);

    // The signal comes from the shared event object, so a cleaning started on another page updates
    // the history card here as well.
    connect(&AppEvents::shared(), &AppEvents::didClean, this, &SettingsPage::reloadHistory);
    if (app) connect(app, &AppModel::hasFullDiskAccessChanged, this, &SettingsPage::refreshCards);
    // The cards show the stored state from the start; the show that follows finds it unchanged
    // and keeps them, rather than building all of them again in the same turn.
    readState();
    refreshCards();
}

// Each part falls back on its own when its key is missing or is not a string. "0.3.1" and "42"
// give "0.3.1 (42)"; a list with neither key gives "0.2.0 (1)".
QString SettingsPage::versionText(const PlistValue& info) {
    const auto text = [&info](std::string_view key, const char* fallback) {
        if (const PlistValue* v = info.find(key); v && v->string()) return q(*v->string());
        return QString::fromLatin1(fallback);
    };
    return text("CFBundleShortVersionString", "0.2.0") + QStringLiteral(" (") + text("CFBundleVersion", "1") + QLatin1Char(')');
}

// Turns the configured site setting into the address of one of its pages. Scheme, host and port
// are kept, while path, query and fragment are replaced or dropped. Returns nothing if the setting
// is missing, is not text, has no host, or has a scheme other than http and https; text without a
// scheme fails that test too.
std::optional<QUrl> SettingsPage::siteAddress(const PlistValue& info, const char* path) {
    const PlistValue* site = info.find(AppBundleInfo::websiteKey);
    if (!site || !site->string()) return std::nullopt;
    QUrl url(q(*site->string()).trimmed());
    // Only a web address opens; the page path replaces whatever path the setting named.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    url.setPath(QString::fromLatin1(path));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString SettingsPage::version() const { return versionText(context_.env->bundleInfo()); }

// The 12 px top margin adds to the column's spacing of 12, so a heading stands 24 px below the
// card before it but only 12 px above its own, which ties it to the group that follows.
QWidget* SettingsPage::sectionLabel(const char* key) {
    OTextStyle style{OFontToken{11, QFont::DemiBold}.font(), 0.5, true};
    auto* label = new OLabel(style.apply(L(key)), style.resolved(), OColor::textTertiary);
    label->setContentsMargins(4, 12, 0, 0);
    return label;
}

// Every show reads the state again, so changes made in the stores while the page was hidden appear
// when it returns.
void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

// Updates in two steps. The stores are read at once at the end of this function, while the helper
// is asked in the background, so its answer may cause a second redraw later. Until then the cards
// show the helper status known last.
void SettingsPage::load() {
    const auto& env = context_.env;
    if (env->helper()) {
        runInBackground(
            this,
            [helper = env->helper()](std::stop_token) { return std::make_pair(helper->status(), helper->installBlocker()); },
            [this](const std::pair<HelperProxy::Status, std::optional<std::string>>& s) {
                if (s.first == helperStatus_ && s.second == helperBlocker_) return; // the cards show it already
                helperStatus_ = s.first;
                helperBlocker_ = s.second;
                refreshCards();
            });
    }
    // The cards are drawn from the page's state alone: the same state, the same cards.
    if (readState()) refreshCards();
}

// Copies the stores into the page's members and returns true if any value differs from before.
// With a helper present its status is left as it is, since only the background calls in load() and
// installHelper() ask for it.
bool SettingsPage::readState() {
    const auto& env = context_.env;
    const HelperProxy::Status helper =
        env->helper() ? helperStatus_ : HelperProxy::Status::unavailable; // nothing to install with
    // Without an updater the value already held is kept, so it does not count as a change.
    const std::optional<DefinitionsUpdateStatus> definitions =
        env->definitionsUpdater() ? std::optional(env->definitionsUpdater()->status()) : definitionsStatus_;
    QStringList ignored;
    for (const auto& path : env->ignoreList()->all()) ignored << q(path);
    const bool changed = helper != helperStatus_ || definitions != definitionsStatus_ || ignored != ignored_;
    helperStatus_ = helper;
    definitionsStatus_ = definitions;
    ignored_ = std::move(ignored);
    // readHistory() stands first because `||` stops at the first true operand: the other way
    // round, a change in the values above would leave the history unread.
    return readHistory() || changed;
}

// The totals are asked for separately because the list is limited to 8 records and cannot be
// summed up to them.
bool SettingsPage::readHistory() {
    const auto& store = context_.env->history();
    std::vector<CleaningRecord> history = store->recent(8);
    const std::int64_t reclaimed = store->totalReclaimedAllTime();
    const auto cleanups = static_cast<std::int64_t>(store->totalCleanups());
    // The comparison has to come before the moves below, which replace the old values and empty
    // the local list.
    const bool changed = history != history_ || reclaimed != totalReclaimed_ || cleanups != totalCleanups_;
    history_ = std::move(history);
    totalReclaimed_ = reclaimed;
    totalCleanups_ = cleanups;
    return changed;
}

// Redraws even if the history is unchanged. undoRecord() depends on that: it clears undoingID_
// just before, and the cards must show this whatever the store says.
void SettingsPage::reloadHistory() {
    readHistory();
    refreshCards();
}

// One undo runs at a time: undoingID_ holds the id of the record from here until the result
// arrives, and further calls return at once. The redraw after setting it lets the history card
// reflect the running undo.
void SettingsPage::undoRecord(const CleaningRecord& record) {
    if (!record.canUndo() || undoingID_) return;
    undoingID_ = record.id;
    refreshCards();
    // The run announces the undo: sessions drop what came back, this page reloads again.
    auto run = std::make_shared<const CleaningRun>(liveCleaningPorts(context_.env, nullptr));
    // The worker gets a shared pointer to the run and its own copies of the report and the id, so
    // it does not read the page's members while they may be replaced.
    runInBackground(
        this, [run, report = reportOf(record), id = record.id](std::stop_token) { return run->undo(report, id); },
        [this](const UndoResult& result) {
            // Cleared before the reload, so the redrawn card no longer treats the record as being
            // undone. The outcome is shown last, over cards that are already current.
            undoingID_.reset();
            reloadHistory();
            showUndoOutcome(result);
        });
}

void SettingsPage::clearHistory() {
    context_.env->history()->clear();
    reloadHistory();
}

// `path` is the text shown in the row, so each stored entry is converted the same way for the
// comparison, and the entry found is what gets removed. The loop ends right there, as the list has
// just changed. The shown list is then read from the store again instead of being edited in place.
void SettingsPage::removeIgnored(const QString& path) {
    const auto& store = context_.env->ignoreList();
    // The row shows the name as text; the entry keeps the name's bytes, which need not be UTF-8.
    for (const auto& p : store->all())
        if (q(p) == path) {
            store->remove(p);
            break;
        }
    ignored_.clear();
    for (const auto& p : store->all()) ignored_ << q(p);
    refreshCards();
}

// A check already running makes this return. The message of the previous check is cleared before
// the redraw, so an old outcome does not stand beside the new check.
void SettingsPage::checkForUpdate() {
    if (checkingUpdate_) return;
    checkingUpdate_ = true;
    updateMessage_.reset();
    refreshCards();
    updateDownload_.reset();
    runInBackground(
        this,
        [checker = context_.env->updateChecker()](std::stop_token) {
            // A missing checker is reported as a failed check, so it takes the same path as any
            // other failure below and the running flag is cleared in one place.
            return checker ? checker->checkNow() : UpdateCheckResult::failed("未配置更新源");
        },
        [this](const UpdateCheckResult& result) {
            checkingUpdate_ = false;
            // Only the first case sets updateDownload_. In the other two it stays empty, as it was
            // cleared when the check began, and there is nothing to open.
            switch (result.kind) {
            case UpdateCheckResult::Kind::available:
                // Offered, not opened: the download opens on the user's click on the line.
                updateMessage_ = q(oLocF("发现新版本 %@，点击前往下载。", result.info.version));
                updateDownload_ = q(result.info.downloadURL);
                break;
            case UpdateCheckResult::Kind::failed: updateMessage_ = q(oLocF("检查更新失败：%@", result.message)); break;
            case UpdateCheckResult::Kind::upToDate:
                updateMessage_ = q(oLocF("已是最新版本（%@）。", version().toStdString()));
                break;
            }
            refreshCards();
        });
}

void SettingsPage::exportDiagnostics() {
    // The user's Documents folder from our own reader of the folders file (never blocking).
    const std::filesystem::path home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
    // If the folders file names no Documents folder, "Documents" under the home directory is where
    // the dialog starts.
    const std::filesystem::path documents = XdgUserDirs::named(home, "XDG_DOCUMENTS_DIR").value_or(home / "Documents");
    const QString start = QString::fromStdString(documents.string()) + QLatin1Char('/') + L("Ovra-诊断日志.txt");
    const QString file = QFileDialog::getSaveFileName(this, L("导出诊断日志"), start);
    // An empty name means the dialog was cancelled; nothing is written and no message appears.
    if (file.isEmpty()) return;
    exportDiagnosticsTo(file.toStdString());
}

// Kept apart from the file dialog, so an export can run with a path that is already known. Only a
// failure is reported, through the shared alert.
void SettingsPage::exportDiagnosticsTo(const std::filesystem::path& file) {
    if (!OvraDiagnostics::exportTo(file, 6)) setHelperError(L("导出诊断日志失败，请重试。"));
}

// Joins the version, the cached version if there is one, and the source of the rules. With active
// version 12, cached version 13, and both endpoint and trust configured, the Chinese text reads
// "当前 v12 · 已缓存 v13 · 在线更新已启用". It is empty only when there is neither a held status nor a
// service.
QString SettingsPage::definitionsSubtitle() const {
    const auto& service = context_.env->definitionsUpdater();
    if (!definitionsStatus_ && !service) return {};
    const DefinitionsUpdateStatus status = definitionsStatus_ ? *definitionsStatus_ : service->status();
    // The endpoint is tested first: without one the offline text is chosen, whatever the trust
    // setting says. The text about the key appears only when an endpoint is configured but trust
    // is not.
    const char* source = !status.endpointConfigured ? "使用内置离线规则"
                         : status.trustConfigured   ? "在线更新已启用"
                                                    : "缺少可信公钥配置";
    QStringList parts{q(oLocF("当前 v%@", std::to_string(status.activeVersion)))};
    if (status.cachedVersion) parts << q(oLocF("已缓存 v%@", std::to_string(*status.cachedVersion)));
    parts << L(source);
    return parts.join(QStringLiteral(" · "));
}

// Does nothing without an updater or while a refresh is running. The service pointer is copied
// into the worker, which therefore does not reach through the page.
void SettingsPage::refreshDefinitions() {
    const auto service = context_.env->definitionsUpdater();
    if (!service || definitionsUpdating_) return;
    definitionsUpdating_ = true;
    definitionsMessage_.reset();
    refreshCards();
    runInBackground(
        this,
        [service](std::stop_token) {
            // The status is read after the refresh has ended (arguments have no set order).
            DefinitionsUpdateResult result = service->refresh();
            return std::make_pair(std::move(result), service->status());
        },
        [this](const std::pair<DefinitionsUpdateResult, DefinitionsUpdateStatus>& outcome) {
            // The status is taken over whether the refresh succeeded or failed, so the subtitle
            // matches the service in both cases. The other half of the pair holds either the
            // library or an error, and decides the message.
            definitionsStatus_ = outcome.second;
            if (const auto* library = std::get_if<DefinitionsLibrary>(&outcome.first))
                definitionsMessage_ =
                    q(oLocF("已下载并验证规则库 v%@。重新启动 Ovra 后生效。", std::to_string(library->version)));
            else
                definitionsMessage_ = q(std::get<DefinitionsUpdateError>(outcome.first).localizedDescription());
            // The flag has to be cleared before the redraw, or the card would be built as if the
            // refresh were still running.
            definitionsUpdating_ = false;
            refreshCards();
        });
}

void SettingsPage::installHelper() {
    const auto helper = context_.env->helper();
    if (!helper) return;
    // Registration asks for the administrator password through the system's agent: keep the
    // window responsive meanwhile.
    runInBackground(
        this,
        [helper](std::stop_token) -> Expected<HelperProxy::Status> {
            // A failed installation ends here with its error, and the status is not asked for.
            // After a success the status is read anew, because the helper may still need approval;
            // in that case the system settings are opened for the user to give it.
            if (auto installed = helper->install(); !installed) return installed.error();
            const auto status = helper->status();
            if (status == HelperProxy::Status::requiresApproval) helper->openLoginItemsSettings();
            return status;
        },
        [this](const Expected<HelperProxy::Status>& outcome) {
            // On failure helperStatus_ keeps its last value and the cards are not rebuilt; the
            // alert alone carries the outcome.
            if (!outcome) {
                setHelperError(q(oLocF("安装助手失败：%@", oLoc(outcome.error().localizedDescription))));
                return;
            }
            helperStatus_ = *outcome;
            refreshCards();
        });
}

// Clears both flags in the settings. The reset row is not rebuilt by refreshCards(), so the
// confirmation stays on it for as long as the page exists.
void SettingsPage::resetOnboarding() {
    defaults_->setValue(QString::fromLatin1("ovra.onboarded"), false);
    defaults_->setValue(QString::fromLatin1("ovra.fdaDismissed"), false);
    // Said on the row, as the update and rule checks say their outcome on theirs.
    if (resetNote_) resetNote_->setText(L("已重置：下次启动时将再次展示欢迎引导"));
}

// Shows the message in the page's single alert slot, replacing whatever alert is there. Despite
// the name it also serves other failures, such as a diagnostics export that did not work. The text
// is held in helperError_ until the dialog finishes.
void SettingsPage::setHelperError(QString message) {
    helperError_ = std::move(message);
    delete alert_;
    auto* box = new NoticeDialog(L("操作未完成"), *helperError_, QStringLiteral("settingsAlert"), this);
    connect(box, &QDialog::finished, this, [this] { helperError_.reset(); });
    // The comparison matters when dialogs overlap: if an older box is destroyed after a newer one
    // has taken the slot, the pointer to the newer one must stay.
    connect(box, &QObject::destroyed, this, [this, box] {
        if (alert_ == box) alert_ = nullptr;
    });
    alert_ = box;
    // open() returns at once instead of waiting for the user, so the observer below is called
    // while the dialog is still up.
    box->open();
    if (observer_) observer_();
}

// Uses the same alert slot as setHelperError(), so an undo outcome replaces an alert still open,
// and the other way round. helperError_ is not set, because this text is a result and not a
// pending error.
void SettingsPage::showUndoOutcome(const UndoResult& result) {
    delete alert_;
    const UndoOutcomeText text = undoOutcomeText(result);
    auto* box = new NoticeDialog(text.title, text.message, QStringLiteral("undoOutcomeAlert"), this);
    connect(box, &QObject::destroyed, this, [this, box] {
        if (alert_ == box) alert_ = nullptr;
    });
    alert_ = box;
    box->open();
    if (observer_) observer_();
}

// Rejecting the dialog emits `finished`, which clears the error for a helper alert. The reset
// afterwards covers the case where no dialog is open; qobject_cast gives null for a null pointer,
// so that case needs no test.
void SettingsPage::dismissAlert() {
    if (auto* box = qobject_cast<QDialog*>(alert_)) box->reject();
    helperError_.reset();
}

// Rebuilds all six contents from the page's members, without reading any store. Callers therefore
// update the members first. The steps keep a fixed order: note the scroll position and the focus,
// hide the old contents, set the new ones, and restore the position later.
void SettingsPage::refreshCards() {
    // Rebuilding keeps the reader's place: the old content may hold the focus (the button just
    // clicked), and hiding a focused widget would hand the focus on and scroll to its heir; the
    // shorter page in between would clamp the scroll position.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    const int position = scroll ? scroll->verticalScrollBar()->value() : 0;
    QWidget* focus = QApplication::focusWidget();
    // The cards delete their old content later: hide it now so it never shows under the new one.
    for (OCard* card : {aboutCard_, definitionsCard_, historyCard_, ignoreCard_, permissionCard_, helperCard_}) {
        QWidget* old = card->content();
        // On the first call, from the constructor, the cards have no content yet.
        if (!old) continue;
        // The focus moves to the scroll area before the old content is hidden, and only if it lies
        // inside that content. Focus held elsewhere, for example in the language picker, is left
        // alone.
        if (scroll && focus && old->isAncestorOf(focus)) scroll->setFocus(Qt::OtherFocusReason);
        old->hide();
    }
    aboutCard_->setContent(buildAboutContent());
    // These contents start with a row whose tile casts its shadow into the card's padding: they
    // keep that room inside their edges, given up by the card's padding (see `card` above).
    const auto setRowContent = [](OCard* card, QWidget* content) {
        // The counterpart of the padding given up when the card was made. The margins are set on
        // every new content, since the old one took its margins with it.
        content->setContentsMargins(kTileShadowRoom);
        card->setContent(content);
    };
    setRowContent(definitionsCard_, buildDefinitionsContent());
    setRowContent(historyCard_, buildHistoryContent());
    setRowContent(ignoreCard_, buildIgnoreContent());
    setRowContent(permissionCard_, buildPermissionContent());
    setRowContent(helperCard_, buildHelperContent());
    if (scroll) {
        // Once the new content is laid out, all levels of it.
        QMetaObject::invokeMethod(
            scroll,
            [bar = QPointer<QScrollBar>(scroll->verticalScrollBar()), position] {
                // Runs the pending layout requests now, so the scroll bar's range already matches
                // the new height. Otherwise setValue() would clamp: a position of 900 against a
                // range that still ends at 300 would land at 300. The bar is held in a QPointer
                // because this call runs later and the bar may be gone by then.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (bar) bar->setValue(position);
            },
            Qt::QueuedConnection);
    }
    // Called when the new contents are in place but before the queued call above has run, so an
    // observer can still see a scroll position that is not yet restored.
    if (observer_) observer_();
}

} // namespace ovra
