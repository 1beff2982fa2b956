#pragma once
// The rows of the uninstaller page: an app of the list (icon, name, size; gradient when picked,
// a tint under the pointer) and one related file of the picked app (check, preview, name and
// path, caution badge, size).
#include "design/controls/OHoverable.h"
#include "domain/CleanableItem.h"
#include "infrastructure/system/InstalledApp.h"

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace ovra {

class OCheckbox;

// The desktop entry that names an app's icon, or an empty path.
std::filesystem::path installedAppEntry(const InstalledApp& app);
// The app's icon in `rect`, or a tile with the app symbol when it names none that can be found.
void paintAppIcon(QPainter& p, const QRectF& rect, const QIcon& icon);

// The size text of a list row: the formatted size once measured, else "计算中…".
QString appSizeText(std::int64_t size);
// What an app is: "用户应用", "系统软件包" or "系统 Flatpak".
QString appOriginText(InstalledApp::Origin origin);
// The second line of a list row: the size text and what the app is.
QString appRowDetailText(const InstalledApp& app);

class AppRow : public OHoverable<QAbstractButton> {
    Q_OBJECT
public:
    static constexpr double iconSide = 28;
    AppRow(InstalledApp app, QIcon icon, bool selected, QWidget* parent = nullptr);

    const InstalledApp& app() const { return app_; }
    bool isSelectedRow() const { return selected_; }
    void setSelectedRow(bool selected);
    void setIcon(QIcon icon);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InstalledApp app_;
    QIcon icon_;
    bool selected_;
};

// One related file. The check is the caller's: `onToggle` reports a click, setChecked shows a state.
class TargetRow : public QWidget {
    Q_OBJECT
public:
    TargetRow(const CleanableItem& item, std::function<void()> onToggle, QWidget* parent = nullptr);
    void setChecked(bool on);
    OCheckbox* checkbox() const { return check_; }
    const CleanableItem& item() const { return item_; }
    // The badge text of a safety level ("谨慎", "高风险"), empty for a safe item.
    static QString badgeText(SafetyLevel level);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CleanableItem item_;
    OCheckbox* check_;
};

} // namespace ovra
