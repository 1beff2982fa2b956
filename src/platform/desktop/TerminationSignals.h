#pragma once
// Turns SIGTERM (what a logout or `kill` sends) and SIGINT (Ctrl+C in a terminal) into a Qt
// signal on the GUI thread, so the app can end through its normal quit path: its history
// written, its instance socket removed, exit status 0. The handler only writes the signal
// number into a pipe (the self-pipe pattern); everything else runs in the event loop.
// One instance at a time; the default dispositions come back when it is destroyed, and after
// the first signal, so a second Ctrl+C still ends a process that hangs on its way out.
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace ovra {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place (false when the pipe could not be made).
    bool installed() const { return notifier_ != nullptr; }

signals:
    // SIGTERM or SIGINT arrived; `signalNumber` says which.
    void received(int signalNumber);

private:
    void drain();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ovra
