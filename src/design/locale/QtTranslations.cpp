/*
 * Swaps the Qt catalogue installed on the application when the interface language changes. The
 * language is mapped to a file suffix, the translator installed earlier is looked up among the
 * application's children by object name, and its stored suffix tells whether it already fits. The
 * translator is a child of the application object and goes with it.
 */
#include "design/locale/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

namespace ovra {

namespace {

// The application owns the installed catalogue; it is found again by this name.
constexpr const char* catalogueObjectName = "ovra.qtTranslations";

} // namespace

QString QtTranslations::catalogueSuffix(OLang lang) {
    switch (lang.value()) {
    case OLang::zhHans: return QStringLiteral("zh_CN");
    case OLang::zhHant: return QStringLiteral("zh_TW");
    case OLang::ja: return QStringLiteral("ja");
    case OLang::ko: return QStringLiteral("ko");
    case OLang::de: return QStringLiteral("de");
    case OLang::fr: return QStringLiteral("fr");
    case OLang::es: return QStringLiteral("es");
    case OLang::ru: return QStringLiteral("ru");
    case OLang::ptBR: return QStringLiteral("pt_BR");
    case OLang::it: return QStringLiteral("it");
    case OLang::en:
    case OLang::system: return {};
    }
    return {};
}

bool QtTranslations::apply(OLang lang, const QString& folder) {
    auto* app = QCoreApplication::instance();
    // A call from a thread other than the application's changes nothing and reports false.
    if (!app || QThread::currentThread() != app->thread()) return false;
    const QString name = QString::fromLatin1(catalogueObjectName);
    const QString suffix = catalogueSuffix(lang);
    auto* installed = app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly);
    if (installed && installed->property("suffix").toString() == suffix && !suffix.isEmpty()) return true;
    if (installed) {
        // The old catalogue goes before the new one is loaded, so when loading fails Qt's source
        // texts show rather than the previous language.
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // English and `system` end here, with any earlier catalogue already removed.
    if (suffix.isEmpty()) return false;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    translator->setProperty("suffix", suffix);
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_") + suffix, dir) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace ovra
