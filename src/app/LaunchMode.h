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
    // of the command line (with its value); the program's name is skipped.
    static std::optional<QString> unknownOption(const QStringList& arguments);
    // What "--help" prints: every option and mode of the manual page, each with the first
    // sentence the manual gives it.
    static std::string usage();
};

} // namespace ovra
