// The settings page's cleaning cards: the history of runs and the ignore list.
#include "common/Dates.h"
#include "design/controls/OButton.h"
#include "design/controls/ODivider.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/locale/StringsBundle.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/kit/DateTexts.h"
#include "features/model/HistoryTitle.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsWidgets.h"

#include <QBoxLayout>

namespace ovra {

namespace {

using settingsText::L;
using settingsText::q;

// Worked out against the clock when the row is built; the label then holds plain text that does
// not advance by itself.
QString relativeDate(WallTime date) {
    return q(relativeDateText(date, WallClock::now(), interfaceDateLocale(), RelativeUnits::wide));
}

} // namespace

// ---- history and ignore list --------------------------------------------------------------------

QWidget* SettingsPage::buildHistoryContent() {
    // Stays null without any counted cleanup, so the title row is then built with no clear button.
    QWidget* trailing = nullptr;
    if (totalCleanups_ > 0) {
        auto* clear = compactButton(L("清空记录"));
        clear->setObjectName(QStringLiteral("clearHistoryButton"));
        connect(clear, &QAbstractButton::clicked, this, &SettingsPage::clearHistory);
        trailing = clear;
    }
    // The subtitle goes by the stored totals, while the divider and the rows below go by history_.
    // The totals are not added up from the listed records.
    const QString subtitle = totalCleanups_ != 0
                                 ? q(oLocF("累计释放 %@ · 共 %d 次清理", formattedBytes(totalReclaimed_), totalCleanups_))
                                 : L("完成一次清理后会在这里看到记录");
    auto* body = stackWidget(Qt::Vertical, 8);
    addRowContent(*body,
                  rowContent("clock.arrow.circlepath", {OColor::accentTeal, OColor::success}, L("清理历史"), subtitle, trailing));
    if (!history_.empty()) body->layout()->addWidget(new ODivider({.padding = 2, .color = OColor::border}));
    for (const auto& record : history_) {
        auto* row = stackWidget(Qt::Horizontal, 12);
        row->setObjectName(QStringLiteral("historyRow"));
        // Relies on stackWidget giving its widget a box layout: addStretch and the stretch
        // argument of addWidget belong to QBoxLayout, not to QLayout.
        auto* box = static_cast<QBoxLayout*>(row->layout());
        box->addWidget(new OLabel(q(historyTitle(record.module, *StringsBundle::builtIn())), OFont::bodyEmphasis.font(),
                                  OColor::textPrimary));
        box->addWidget(new OLabel(relativeDate(record.date), OFont::caption.font(), OColor::textTertiary));
        // Takes up the spare width, so the title and date stay left while the undo link, the count
        // and the size go right.
        box->addStretch(1);
        if (record.canUndo()) {
            auto* undo = new SettingsLinkButton(L("撤销"));
            undo->setObjectName(QStringLiteral("undoButton"));
            // Disabled only in the row whose id is in undoingID_. With no id set, every undo link
            // is enabled; the optional is tested before it is read.
            undo->setEnabled(!(undoingID_ && *undoingID_ == record.id));
            // The record is captured by value: the click comes long after this loop, when a
            // reference into history_ might no longer be valid.
            connect(undo, &QAbstractButton::clicked, this, [this, record] { undoRecord(record); });
            box->addWidget(undo);
        }
        box->addWidget(new OLabel(q(oLocF("%d 项", record.removedCount)), OFont::caption.font(), OColor::textSecondary));
        // An undone run no longer frees what it did (the total leaves it out): its row says so
        // instead of the size.
        const bool undone = record.undone || record.partlyUndone;
        // A full undo wins over a partial one when both flags are set.
        auto* bytes = undone
                          ? new OLabel(record.undone ? L("已撤销") : L("部分已撤销"), OFont::caption.font(), OColor::textTertiary)
                          : new OLabel(q(formattedBytes(record.reclaimedBytes)), OFont::mono.font(), OColor::success);
        bytes->setObjectName(QStringLiteral("historyBytes"));
        // With the right alignment this keeps the last column in line from row to row, as long as
        // its texts are no wider than 72.
        bytes->setMinimumWidth(72);
        bytes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->addWidget(bytes);
        body->layout()->addWidget(row);
    }
    return body;
}

// With an empty list only the title row is built, its subtitle telling how to add an entry;
// otherwise a divider and one row per path follow.
QWidget* SettingsPage::buildIgnoreContent() {
    const QString subtitle = !ignored_.isEmpty()
                                 ? q(oLocF("%d 项已排除，永不扫描/清理", static_cast<std::int64_t>(ignored_.size())))
                                 : L("在扫描结果中右键「永不清理此项」可加入这里");
    auto* body = stackWidget(Qt::Vertical, 8);
    addRowContent(*body,
                  rowContent("hand.raised.slash", {OColor::auroraViolet, OColor::auroraBlue}, L("忽略清单"), subtitle, nullptr));
    if (!ignored_.isEmpty()) body->layout()->addWidget(new ODivider({.padding = 2, .color = OColor::border}));
    for (const QString& path : ignored_) {
        auto* row = stackWidget(Qt::Horizontal, 8);
        row->setObjectName(QStringLiteral("ignoreRow"));
        auto* box = static_cast<QBoxLayout*>(row->layout());
        auto* label = new OLabel(path, OFont::caption.font(), OColor::textSecondary);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Ignored keeps the path's length out of the layout's width, so a long path cannot force
        // the card wider. The label takes the space beside the link through its stretch of 1, and
        // the tooltip holds the path in full.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setToolTip(path);
        box->addWidget(label, 1);
        auto* remove = new SettingsLinkButton(L("移除"));
        remove->setObjectName(QStringLiteral("removeIgnoredButton"));
        // The lambda keeps its own copy of the path, so the click does not depend on ignored_
        // still holding this entry in place.
        connect(remove, &QAbstractButton::clicked, this, [this, path] { removeIgnored(path); });
        box->addWidget(remove);
        body->layout()->addWidget(row);
    }
    return body;
}

} // namespace ovra
