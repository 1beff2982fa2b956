#pragma once
// Small pieces shared by the app updates and optimisation pages: labels in colour tokens,
// an app's icon and a centred vertical list.
#include "design/tokens/ODynColor.h"

#include <QIcon>
#include <QWidget>

#include <filesystem>
#include <string>

class QLabel;

namespace ovra::tools {

QString q(const std::string& s);

// A label; with maxLines, wrapped and cut after that many lines.
QLabel* label(const QString& text, const QFont& font, ODynColor color, int maxLines = 0);
// A one-line label ending in "…" when it does not fit.
QLabel* elidedLabel(const QString& text, const QFont& font, ODynColor color);

// The icon of an app from its launcher (desktop entry), drawn at `side` points; loaded off the
// GUI thread, with a tile with a generic app symbol until then and when the desktop has none.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(const std::filesystem::path& app, int side, QWidget* parent = nullptr);
    bool hasOwnIcon() const { return !icon_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
};

} // namespace ovra::tools
