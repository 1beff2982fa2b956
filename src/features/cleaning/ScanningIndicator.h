#pragma once
// A running session: the scan orb with the bytes found so far, and under it a capsule with a
// live dot, the current message and, when known, the percentage.
#include <QWidget>

#include <cstdint>
#include <optional>

namespace ovra {

class OLabel;
class OScanOrb;

class ScanningIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr double capsuleMaxWidth = 440;

    explicit ScanningIndicator(QWidget* parent = nullptr);
    void setState(std::int64_t bytes, const QString& message, std::optional<double> progress);

    // "N%": 0 for a fraction of 0 or below, else the fraction capped at 1, rounded half away from zero.
    static QString percentText(double fraction);
    QString messageText() const;
    QString percent() const; // empty without progress
    OScanOrb* orb() const { return orb_; }

private:
    OScanOrb* orb_;
    QWidget* capsule_;
    OLabel* message_;
    OLabel* percent_;
    QString fullMessage_;
};

} // namespace ovra
