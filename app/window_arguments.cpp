#include "app/window_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <string_view>

namespace korvane {
namespace {

// QGuiApplication's and QApplication's own options: those that take a value, then flags.
constexpr std::array<std::string_view, 14> kQtValueOptions{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session",  "display",            "geometry",      "title",  "style",           "stylesheet",  "name"};
constexpr std::array<std::string_view, 5> kQtFlagOptions{"reverse", "widgetcount", "nograb", "dograb", "sync"};

QString tr(const char* text) {
    return QCoreApplication::translate("korvane", text);
}

// The option's name without its dashes and any "=value"; empty for no option.
std::string_view optionName(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return {};
    }
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    return arg.substr(0, arg.find('='));
}

bool takesValue(std::string_view arg) {
    const std::string_view name = optionName(arg);
    if (arg.find('=') != std::string_view::npos) {
        return false;
    }
    for (const std::string_view option : kQtValueOptions) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

}  // namespace

WindowArguments parseWindowArguments(int argc, char** argv) {
    QCommandLineParser parser;
    // Qt's own options are written with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(tr("Gives Latin names to files whose names hold Russian letters."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     tr("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const std::string_view name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const std::string_view name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(tr("folder"),
                                 tr("The folder to open (a file opens its folder); the working folder if none."),
                                 tr("[folder]"));

    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    if (!args.isEmpty()) {
        args[0] = QStringLiteral("korvane");
    }

    WindowArguments result;
    if (!parser.parse(args)) {
        result.action = WindowArguments::Action::usageError;
        result.text = QStringLiteral("korvane: %1\n%2\n")
                          .arg(parser.errorText(), tr("Try 'korvane --help' for more information."));
        return result;
    }
    if (parser.isSet(help)) {
        result.action = WindowArguments::Action::help;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = WindowArguments::Action::version;
        result.text = QStringLiteral("korvane " KORVANE_VERSION "\n");
        return result;
    }
    // The folder's own bytes: a name that is not UTF-8 does not survive the parser's text.
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && !optionName(arg).empty()) {
            i += takesValue(arg) ? 1 : 0;
        } else {
            result.folder = arg;
            break;
        }
    }
    return result;
}

}  // namespace korvane
