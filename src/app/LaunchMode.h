#pragma once
// The command-line switches the launch routine looks at before anything else.
#include "design/locale/OLang.h"

#include <QStringList>

#include <optional>
#include <string_view>

namespace ovra {

enum class LaunchMode { shots, icon, menubar, glyphs, layout, selftest, probeSensors, deepscan, diskbench, liveshots, figures };

struct LaunchModes {
    // The first mode switch present, tested in the fixed order above; each test compares a
    // whole argument.
    static std::optional<LaunchMode> modeOf(const QStringList& arguments);
    // The language of the first "--lang=" argument, when its rest is exactly a language id.
    static std::optional<OLang> languageOf(const QStringList& arguments);
    static std::string_view switchText(LaunchMode mode);
    // Modes that run without a display and without building the window.
    static bool isHeadless(LaunchMode mode);
    // "--help" or "-h" among the arguments (after the program's name).
    static bool asksForHelp(const QStringList& arguments);
    // The first argument that starts with "-" and is none of ours nor one the toolkit takes out
    // of the command line (with its value, in its one- or two-dash form); the program's name is
    // skipped.
    static std::optional<QString> unknownOption(const QStringList& arguments);

    // What the app cannot start with: an unknown option, a word that is no option nor a
    // toolkit option's value, or one of our options with a value it does not know (a page, a
    // language or an appearance that does not exist, a scan folder that is not a folder).
    struct Refusal {
        enum class Kind { unknownOption, strayWord, badValue };
        Kind kind;
        QString argument;
    };
    static std::optional<Refusal> refusal(const QStringList& arguments);
    // The lines standard error gets for it, in the form of "--help"'s texts.
    static std::string refusalMessage(const Refusal& refusal);

    // The options a second start hands to the running copy, which applies them as a first start
    // would ("--onboarding", "--open=", "--appearance=", "--lang="): the first of each, in the
    // order given.
    static QStringList handedOver(const QStringList& arguments);
    // The options that act only while the app starts ("--autoscan", "--scanpath="), which a
    // second start cannot hand over.
    static QStringList startOnly(const QStringList& arguments);
    // What "--help" prints: every option and mode of the manual page, each with the first
    // sentence the manual gives it.
    static std::string usage();
};

} // namespace ovra
