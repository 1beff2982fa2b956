/*
 * Finds the helper program and its install script near the application, asks systemd over D-Bus
 * for the state of the helper's unit, and installs or removes the helper by running the script
 * through pkexec. The locations are fixed at construction, with an empty path standing for a file
 * that was not found. The state query and the script runs both block, and they share no result:
 * after installing, unitState() has to be asked again.
 */
#include "platform/privileged/HelperRegistration.h"

#include "common/ChildProcess.h"
#include "common/Format.h"
#include "common/Text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {
namespace {

// Gives each query its own connection name, so closing one by name cannot cut off another still
// waiting.
std::atomic<unsigned> connectionCounter{0};

// stat follows symbolic links, so a link to a program passes. The regular-file test is needed
// because directories usually carry execute permission too.
bool isExecutableFile(const std::filesystem::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The order of the candidates is their priority. The result has its ".." parts folded, so
// "/usr/bin/../libexec/ovra/ovra-helper" becomes "/usr/libexec/ovra/ovra-helper"; it is empty when
// none qualifies.
std::filesystem::path firstExecutable(std::initializer_list<std::filesystem::path> candidates) {
    for (const auto& c : candidates)
        if (isExecutableFile(c)) return c.lexically_normal();
    return {};
}

} // namespace

SystemdHelperRegistration::Locations SystemdHelperRegistration::locationsBesideApp(const std::filesystem::path& appExecutable) {
    const auto dir = appExecutable.parent_path();
    Locations l;
    l.appExecutable = appExecutable;
    // Installed layout (<prefix>/bin/ovra, <prefix>/libexec/ovra/...), then the build tree
    // (build/<preset>/src/app/ovra beside src/helper, the script in the source's packaging/).
    l.helperExecutable = firstExecutable({dir / "../libexec/ovra/ovra-helper", dir / "../helper/ovra-helper"});
    // From build/<preset>/src/app, four steps up lead to the folder that holds build/, where
    // packaging/ lies.
    l.installScript =
        firstExecutable({dir / "../libexec/ovra/ovra-helper-install", dir / "../../../../packaging/ovra-helper-install"});
    return l;
}

SystemdHelperRegistration::SystemdHelperRegistration(std::string unitName, Locations locations, std::string busAddress)
    : unitName_(std::move(unitName)), locations_(std::move(locations)), busAddress_(std::move(busAddress)) {}

// Expects systemd's own words, matched exactly. Whatever is not listed, such as "masked", "static"
// or an empty text, becomes other.
HelperUnitState SystemdHelperRegistration::stateFromText(const std::string& unitFileState) {
    if (unitFileState == "enabled" || unitFileState == "enabled-runtime") return HelperUnitState::enabled;
    if (unitFileState == "disabled") return HelperUnitState::disabled;
    if (unitFileState == "linked" || unitFileState == "linked-runtime") return HelperUnitState::linked;
    return HelperUnitState::other;
}

HelperUnitState SystemdHelperRegistration::unitState() const {
    const QString name = QStringLiteral("ovra-helper-registration-%1").arg(++connectionCounter);
    QDBusConnection bus = busAddress_.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                              : QDBusConnection::connectToBus(QString::fromStdString(busAddress_), name);
    // Stays noBus when the connection fails or a reply comes without arguments.
    HelperUnitState state = HelperUnitState::noBus;
    if (bus.isConnected()) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
            QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("GetUnitFileState"));
        call << QString::fromStdString(unitName_);
        // Blocks the calling thread for up to five seconds; a time-out comes back as an error
        // message and ends as other.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            state = stateFromText(reply.arguments().first().toString().toStdString());
        } else if (reply.type() == QDBusMessage::ErrorMessage) {
            const QString error = reply.errorName();
            // Either error name is taken to mean that the unit has no file, which is an ordinary
            // state before installation. ServiceUnknown below is different: the bus works, but
            // nobody on it answers for systemd, so it counts as noBus.
            if (error == QLatin1String("org.freedesktop.systemd1.NoSuchUnit") ||
                error == QLatin1String("org.freedesktop.DBus.Error.FileNotFound"))
                state = HelperUnitState::notFound;
            else if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
                state = HelperUnitState::noBus;
            else
                state = HelperUnitState::other;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return state;
}

// Reports the first obstacle as text for the user, or nothing when installing can be tried.
// runScript() repeats these checks, because files may come or go between the two calls.
std::optional<std::string> SystemdHelperRegistration::installBlocker() const {
    if (!findProgram("pkexec")) return "未找到 pkexec，无法以管理员身份安装助手";
    if (locations_.installScript.empty()) return "未找到助手安装脚本 ovra-helper-install";
    if (locations_.helperExecutable.empty()) return "未找到助手程序 ovra-helper";
    return std::nullopt;
}

// Runs "pkexec <script> <verb>" and turns its outcome into success or a message. The verb has to
// be one the script knows.
Expected<void> SystemdHelperRegistration::runScript(const char* verb) {
    const auto pkexec = findProgram("pkexec");
    if (!pkexec) return DomainError{"未找到 pkexec，无法以管理员身份安装助手"};
    if (locations_.installScript.empty()) return DomainError{"未找到助手安装脚本 ovra-helper-install"};
    std::vector<std::string> argv{pkexec->native(), locations_.installScript.native(), verb};
    // Compares the text, not the pointer. Only installing passes the application and helper paths,
    // in that order, so uninstalling still works when the helper program is gone.
    if (std::string_view(verb) == "install") {
        if (locations_.helperExecutable.empty()) return DomainError{"未找到助手程序 ovra-helper"};
        argv.push_back(locations_.appExecutable.native());
        argv.push_back(locations_.helperExecutable.native());
    }
    ChildOptions options;
    options.timeout = std::chrono::minutes(10); // the administrator dialog waits for the user
    const ChildResult r = runChild(argv, options);
    if (r.succeeded()) return {};
    if (!r.started) return DomainError{r.error};
    // Standard output is used only when the error output is empty.
    std::string detail(trimAscii(r.standardError.empty() ? r.standardOutput : r.standardError));
    // pkexec: 126 when the user dismissed the authorization dialog, 127 when authorization was
    // refused or could not be asked for at all (no authorization agent, no polkit); the latter
    // says which on its error output.
    if (r.exitCode == 126) return DomainError{"已取消管理员授权"};
    // Other text with 127, such as a missing authorization agent, falls through and is shown as it
    // is.
    if (r.exitCode == 127 && (detail.empty() || detail.find("Not authorized") != std::string::npos))
        return DomainError{"未获得管理员授权"};
    // A script that fails silently with code 3 is reported as "exit 3".
    if (detail.empty()) detail = cformat("exit %d", {r.exitCode});
    // The text comes from a child process and may hold any bytes, so it is sanitized before it
    // becomes a message.
    return DomainError{sanitizeUtf8(detail)};
}

Expected<void> SystemdHelperRegistration::install() { return runScript("install"); }

Expected<void> SystemdHelperRegistration::uninstall() { return runScript("uninstall"); }

void SystemdHelperRegistration::openApprovalSettings() {
    // Nothing to open: on systemd the unit is approved by enabling it, which install() does.
}

} // namespace ovra
