// The settings page's status cards: about, the rule library, the disk access permission and
// the privileged helper.
#include "design/controls/OBadge.h"
#include "design/controls/OButton.h"
#include "design/controls/ODivider.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSpinner.h"
#include "design/locale/Localization.h"
#include "design/symbols/OBrandMark.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OTheme.h"
#include "features/model/AppModel.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsWidgets.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QUrl>

namespace ovra {

using settingsText::L;
using settingsText::q;

namespace {

// What the last check said, in wrapped caption letters under a card's row.
OLabel* messageLine(const QString& text, const char* objectName) {
    // Wrapping lets a long message grow downwards instead of widening the card.
    auto* line = new OLabel(text, OFont::caption.font(), OColor::textSecondary);
    line->setObjectName(QString::fromLatin1(objectName));
    line->setWordWrap(true);
    return line;
}

} // namespace

// ---- about --------------------------------------------------------------------------------------

QWidget* SettingsPage::buildAboutContent() {
    // The content is a snapshot: checkingUpdate_, updateMessage_ and updateDownload_ are read once
    // while it is built, so a later change shows only when it is built again.
    auto* body = stackWidget(Qt::Vertical, 8);
    auto* top = stackWidget(Qt::Horizontal, 16);
    top->layout()->addWidget(new OBrandMark(56));
    auto* text = stackWidget(Qt::Vertical, 3);
    text->layout()->addWidget(new OLabel(QStringLiteral("Ovra"), oLargeTitle().resolved(), OColor::textPrimary));
    text->layout()->addWidget(
        new OLabel(L("Linux 系统清理 · 磁盘管理 · 性能优化"), OFont::caption.font(), OColor::textSecondary));
    auto* versionLabel = new OLabel(q(oLocF("版本 %@", version().toStdString())), OFont::caption.font(), OColor::textTertiary);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    text->layout()->addWidget(versionLabel);
    // The maker's privacy policy and terms, opened in the user's browser; without a configured
    // site the links show switched off.
    auto* links = stackWidget(Qt::Horizontal, 8);
    links->setObjectName(QStringLiteral("aboutLinks"));
    // Captures by reference are fine here because the helper runs only while this method does. The
    // click handler inside it outlives the method and so takes its own copy of the address.
    const auto link = [&](const char* key, const char* name, const char* path) {
        auto* button = new SettingsLinkButton(L(key));
        button->setObjectName(QString::fromLatin1(name));
        // Reads env without a null check, as the helper card does. makeSettingsPage keeps to this
        // by refusing a context that has no environment.
        const std::optional<QUrl> address = siteAddress(context_.env->bundleInfo(), path);
        button->setEnabled(address.has_value());
        if (address) {
            button->setToolTip(address->toString());
            connect(button, &QAbstractButton::clicked, this, [url = *address] { QDesktopServices::openUrl(url); });
        }
        links->layout()->addWidget(button);
    };
    link("隐私政策", "privacyLink", "/security");
    links->layout()->addWidget(new OLabel(QStringLiteral("·"), OFont::caption.font(), OColor::textTertiary));
    link("许可协议", "termsLink", "/terms");
    // QLayout has no addStretch, hence the cast; it holds because stackWidget installs a
    // QBoxLayout. The stretch takes the spare width and keeps the links packed to the left.
    static_cast<QBoxLayout*>(links->layout())->addStretch(1);
    text->layout()->addWidget(links);
    top->layout()->addWidget(text);
    static_cast<QBoxLayout*>(top->layout())->addStretch(1);
    auto* buttons = stackWidget(Qt::Vertical, 4);
    // Label and enabled state follow the same flag, so a second check cannot be started from this
    // button while one is running.
    auto* update = compactButton(checkingUpdate_ ? L("检查中…") : L("检查更新"));
    update->setObjectName(QStringLiteral("checkUpdateButton"));
    update->setEnabled(!checkingUpdate_);
    connect(update, &QAbstractButton::clicked, this, &SettingsPage::checkForUpdate);
    auto* diagnostics = compactButton(L("导出诊断日志"));
    diagnostics->setObjectName(QStringLiteral("exportDiagnosticsButton"));
    connect(diagnostics, &QAbstractButton::clicked, this, &SettingsPage::exportDiagnostics);
    buttons->layout()->addWidget(update);
    buttons->layout()->addWidget(diagnostics);
    top->layout()->addWidget(buttons);
    body->layout()->addWidget(top);
    // A message with a download address becomes a clickable line, and one without becomes plain
    // text. An address without a message shows nothing. Both forms carry the same object name, and
    // at most one of them exists in a given build.
    if (updateMessage_ && updateDownload_) {
        auto* link = new SettingsLinkButton(*updateMessage_);
        link->setObjectName(QStringLiteral("updateMessage"));
        link->setToolTip(*updateDownload_);
        // The address is copied into the handler, so the click opens the one shown in the tooltip
        // even if updateDownload_ changes before the content is built again.
        connect(link, &QAbstractButton::clicked, this, [url = *updateDownload_] { QDesktopServices::openUrl(QUrl(url)); });
        body->layout()->addWidget(link);
    } else if (updateMessage_) {
        body->layout()->addWidget(messageLine(*updateMessage_, "updateMessage"));
    }
    return body;
}

// ---- rule library -------------------------------------------------------------------------------

QWidget* SettingsPage::buildDefinitionsContent() {
    // Decides the tile's colours only. A status that has not been read yet counts as untrusted and
    // gives the warning colours.
    const bool trusted = definitionsStatus_ && definitionsStatus_->trustConfigured;
    QWidget* trailing = nullptr;
    // The spinner takes the button's place while an update runs, so the card offers no way to
    // start a second one.
    if (definitionsUpdating_) {
        trailing = new OSpinner({.size = 16, .lineWidth = 2.5});
    } else {
        auto* button = compactButton(L("检查更新"));
        button->setObjectName(QStringLiteral("refreshDefinitionsButton"));
        // Needs both an endpoint and trust, unlike the tile colours. With trust configured but no
        // endpoint, the tile is teal and green while the button stays disabled.
        button->setEnabled(definitionsStatus_ && definitionsStatus_->endpointConfigured && definitionsStatus_->trustConfigured);
        connect(button, &QAbstractButton::clicked, this, &SettingsPage::refreshDefinitions);
        trailing = button;
    }
    auto* body = stackWidget(Qt::Vertical, 8);
    // Added through addRowContent rather than straight to the layout, so that the row gets the
    // shadow room its icon tile needs inside this column.
    addRowContent(*body, rowContent("checkmark.shield.fill",
                                    trusted ? ODynColors{OColor::accentTeal, OColor::success}
                                            : ODynColors{OColor::warning, OColor::accentPink},
                                    L("清理规则库"), definitionsSubtitle(), trailing));
    // The divider belongs to the message, so without one the card ends at its row.
    if (definitionsMessage_) {
        body->layout()->addWidget(new ODivider({.padding = 2, .color = OColor::border}));
        body->layout()->addWidget(messageLine(*definitionsMessage_, "definitionsMessage"));
    }
    return body;
}

// ---- permission and helper ----------------------------------------------------------------------

QWidget* SettingsPage::buildPermissionContent() {
    // Without an app model the permission counts as not granted, so the warning row and its button
    // are shown.
    const bool granted = context_.app && context_.app->hasFullDiskAccess();
    QWidget* trailing = nullptr;
    if (granted) {
        trailing = new OBadge(L("已开启"), OColor::success);
    } else {
        auto* open = compactButton(L("去开启"));
        // The handler captures the pointer itself rather than reaching through the page's context.
        // It may be null, in which case the click does nothing.
        AppModel* app = context_.app;
        connect(open, &QAbstractButton::clicked, this, [app] {
            if (app) app->openFullDiskAccessSettings();
        });
        trailing = open;
    }
    return rowContent("externaldrive.fill.badge.checkmark",
                      granted ? ODynColors{OColor::accentTeal, OColor::success} : ODynColors{OColor::warning, OColor::accentPink},
                      L("文件夹访问权限"), granted ? L("可读取 · 可扫描全部位置") : L("部分文件夹无法读取 · 部分垃圾扫不到"),
                      trailing);
}

// Depends on its arguments alone, so each combination can be checked without building a page. The
// blocker matters only when nothing is installed: an installed helper keeps its ready badge even
// if a blocker is passed. The subtitle is returned as a text key, which buildHelperContent
// translates.
SettingsPage::HelperRow SettingsPage::helperRow(HelperProxy::Status status, const std::optional<std::string>& blocker) {
    using S = HelperProxy::Status;
    using O = HelperRow::Offer;
    // Only notInstalled leaves the switch; the other cases return directly. A status added later
    // without a case here would be handled as not installed.
    switch (status) {
    case S::installed: return {"已安装 · 维护中的系统级任务可用", O::readyBadge};
    case S::requiresApproval: return {"已注册 · 待启用系统服务", O::approveButton};
    case S::unavailable: return {"不可用 · 没有可用来安装的系统服务管理", O::none};
    case S::notInstalled: break;
    }
    // The blocker is itself a text key and takes the subtitle's place, so the row states the
    // reason where the install button would otherwise be offered.
    if (blocker) return {*blocker, O::none};
    return {"用于执行需管理员权限的维护任务", O::installButton};
}

QWidget* SettingsPage::buildHelperContent() {
    using S = HelperProxy::Status;
    using O = HelperRow::Offer;
    // helperRow makes the decision and the branches below only turn it into a widget. Offer::none
    // matches no branch and leaves `trailing` null, which rowContent accepts by adding nothing at
    // the end of the row.
    const HelperRow row = helperRow(helperStatus_, helperBlocker_);
    QWidget* trailing = nullptr;
    if (row.offer == O::readyBadge) {
        trailing = new OBadge(L("已就绪"), OColor::success);
    } else if (row.offer == O::approveButton) {
        auto* approve = compactButton(L("去批准"));
        approve->setObjectName(QStringLiteral("approveHelperButton"));
        // The helper is fetched when the row is built and may be empty, so it is tested at click
        // time. The call goes through runInBackground to keep it off the GUI thread, and the empty
        // last callable means nothing follows its completion.
        connect(approve, &QAbstractButton::clicked, this, [this, helper = context_.env->helper()] {
            if (helper)
                runInBackground(
                    this, [helper](std::stop_token) { helper->openLoginItemsSettings(); }, [] {});
        });
        trailing = approve;
    } else if (row.offer == O::installButton) {
        auto* install = compactButton(L("安装"));
        install->setObjectName(QStringLiteral("installHelperButton"));
        connect(install, &QAbstractButton::clicked, this, &SettingsPage::installHelper);
        trailing = install;
    }
    // Only an installed helper gets the success colours. One that still waits for approval shares
    // the violet and rose tile with the missing and unavailable states.
    const bool ok = helperStatus_ == S::installed;
    return rowContent("gearshape.2.fill",
                      ok ? ODynColors{OColor::accentTeal, OColor::success} : ODynColors{OColor::auroraViolet, OColor::auroraRose},
                      L("特权助手"), q(oLoc(row.subtitle)), trailing);
}

} // namespace ovra
