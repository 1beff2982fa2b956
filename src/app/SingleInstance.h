#pragma once
// One running copy per user session: the first copy listens on a local socket in the user's
// runtime folder; a later copy finds it there, asks it to show its window (passing on the
// desktop's activation token it was started with) and ends.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace ovra {

class InstanceSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, secondary, unchecked };

    // `socketPath` empty: "app.ovra.Ovra.instance" in $XDG_RUNTIME_DIR; without a usable runtime
    // folder there is no check and every copy starts.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Listens as the first copy, or, when another copy answers, asks it to activate.
    Role claim();
    const QString& socketPath() const { return path_; }

    static QString defaultSocketPath();

signals:
    // Another copy asked this one to come to the front, with the desktop's activation token it
    // was started with (empty: none).
    void activateRequested(const QByteArray& token);

private:
    QString path_;
    std::unique_ptr<InstanceSocket> server_;
};

} // namespace ovra
