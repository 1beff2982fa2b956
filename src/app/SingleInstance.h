#pragma once
// One running copy per user session: the first copy listens on a local socket in the user's
// runtime folder; a later copy finds it there, hands it the options it was started with that a
// running copy can follow, asks it to show its window (passing on the desktop's activation token
// it was started with) and ends. Each end checks that the other runs as the same user.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace ovra {

class InstanceSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, secondary, unchecked };

    // `socketPath` empty: "app.ovra.Ovra.instance" in $XDG_RUNTIME_DIR; without a runtime folder
    // that is the user's own (theirs, and nobody else may write to it) there is no check and
    // every copy starts.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Listens as the first copy, or, when another copy of this user answers, hands it `options`
    // (LaunchModes::handedOver) and asks it to activate. A listener of another user gets
    // nothing: this copy then starts as the first one where it can take the path over, and on
    // its own where it cannot.
    Role claim(const QStringList& options = {});
    const QString& socketPath() const { return path_; }

    static QString defaultSocketPath();

signals:
    // Another copy was started with these options (LaunchModes::handedOver, each known and
    // checked); comes before that copy's activateRequested.
    void optionsReceived(const QStringList& options);
    // Another copy asked this one to come to the front, with the desktop's activation token it
    // was started with (empty: none).
    void activateRequested(const QByteArray& token);

private:
    void handle(const QByteArray& line);

    QString path_;
    std::unique_ptr<InstanceSocket> server_;
};

} // namespace ovra
