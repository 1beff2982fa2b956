/*
 * Turns the result of an undo into the title and message of its notice. undoOutcomeText gathers
 * lines in a fixed order, from restored items to failed ones, and addLine gives each non-empty
 * list a count line and its first file names.
 */
#include "features/model/UndoOutcomeText.h"

#include "design/locale/Localization.h"

#include <QStringList>

namespace ovra {

namespace {

constexpr int kNamesShown = 3;

// An empty list adds nothing. With 5 items the count line says 5, three names follow and the last
// line reports 5 - 3 = 2 more.
void addLine(QStringList& lines, const char* key, const std::vector<RestorableItem>& items) {
    if (items.empty()) return;
    lines << oLocF(QString::fromUtf8(key), static_cast<std::int64_t>(items.size()));
    for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(kNamesShown); ++i)
        lines << QStringLiteral("· ") + QString::fromStdString(items[i].originalURL.filename().string());
    if (items.size() > static_cast<std::size_t>(kNamesShown))
        lines << oLocF(QStringLiteral("……以及另外 %d 项"), static_cast<std::int64_t>(items.size() - kNamesShown));
}

} // namespace

UndoOutcomeText undoOutcomeText(const UndoResult& result) {
    UndoOutcomeText text;
    text.title = result.allSucceeded() ? oLoc(QStringLiteral("已撤销清理")) : oLoc(QStringLiteral("部分项目未能恢复"));
    QStringList lines;
    if (result.restored > 0) lines << oLocF(QStringLiteral("%d 项已放回原位"), result.restored);
    addLine(lines, "%d 项在撤销前已被放回原位（例如用其他废纸篓工具）", result.alreadyBack);
    addLine(lines, "%d 项已不在废纸篓中（废纸篓可能已被清空），无法恢复", result.gone);
    addLine(lines, "%d 项仍在废纸篓中，但无法自动放回原位（可能文件被移动或所在卷已卸载），可在废纸篓中手动找回", result.failed);
    // Nothing was restored and the three lists are empty: the notice still needs a body.
    if (lines.isEmpty()) lines << oLoc(QStringLiteral("没有需要恢复的项目"));
    text.message = lines.join(QLatin1Char('\n'));
    text.offerReveal = !result.failed.empty();
    return text;
}

} // namespace ovra
