#pragma once
// The band over a session's result list: everything found on the left, the selection on the
// right, and a rescan button.
#include <QWidget>

#include <cstdint>
#include <functional>

class QToolButton;

namespace ovra {

class OLabel;

class SummaryHeader : public QWidget {
    Q_OBJECT
public:
    explicit SummaryHeader(std::function<void()> onRescan, QWidget* parent = nullptr);
    void setFigures(std::int64_t total, std::int64_t selected, std::int64_t count, std::int64_t itemCount);

    QString foundText() const;
    QString totalText() const;
    QString selectedCountText() const;
    QString selectedText() const;
    QToolButton* rescanButton() const { return rescan_; }

private:
    OLabel* found_;
    OLabel* total_;
    OLabel* selectedCount_;
    OLabel* selected_;
    QToolButton* rescan_;
};

} // namespace ovra
