#pragma once
// A watch on the GUI thread for tests of the real program. With OVRA_RESPONSIVENESS_LOG naming
// a file, a timer on the GUI thread fires every 20 ms and records how late it comes (the
// longest stretch the thread did not answer), every page of the sidebar and the settings are
// shown one after another, OVRA_RESPONSIVENESS_DWELL ms each (1200 by default), and a line per
// page is appended to the file: "page <id> worst <ms> own <ms> turn <ms>", then
// "done worst <ms> own <ms>". "worst" is the lateness as the wall clock has it; "own" leaves out
// the time the thread stood ready while the machine ran other work, so it is what the program
// itself spent (working or blocked) however busy the machine is; "turn" is the processor time
// the thread ran from the change of page to the end of the window's next frame (the page built,
// laid out and painted for the first time; the leaving page's snapshot included; -1 when no
// frame came within the page's time). Nothing of it exists without the variable. GUI thread.
#include "domain/ModuleID.h"
#include "platform/kernel/ThreadTimes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QWidget;

namespace ovra {

class AppModel;

class ResponsivenessProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int tickMs = 20;

    // The probe the environment asks for, or none.
    static std::unique_ptr<ResponsivenessProbe> fromEnvironment(AppModel& model, QWidget* window);

    ResponsivenessProbe(AppModel& model, QWidget* window, QString logFile, int dwellMs);

private:
    void tick();
    void nextPage();
    void append(const QString& line);

    AppModel& model_;
    QPointer<QWidget> window_;
    QString logFile_;
    std::vector<ModuleID> pages_;
    std::size_t next_ = 0;
    QTimer ticker_;
    QTimer pager_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    ThreadTimes lastTimes_;
    qint64 pageWorst_ = 0;
    qint64 pageOwn_ = 0;
    qint64 pageTurn_ = -1; // ms; -1 until the page's first frame was drawn
    qint64 worst_ = 0;
    qint64 own_ = 0;
};

} // namespace ovra
