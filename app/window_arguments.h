#pragma once
// The window program's command line: `korvane [FOLDER]`, --help and --version. Read before
// the window system is reached, so that --help and --version need no display.

#include <QString>
#include <string>

namespace korvane {

struct WindowArguments {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    // What to print for help, version and a usage error (the error with the usage line).
    QString text;
    // The folder to open, as its bytes were given (empty: the working folder). A file stands
    // for its folder; with several, the first counts (a file manager may give a selection).
    std::string folder;
};

// Reads argv. Qt's own window-system options (-platform NAME, -style NAME, -reverse ...) are
// taken as Qt takes them and left for QApplication. The texts go through the translators
// installed on the running QCoreApplication.
WindowArguments parseWindowArguments(int argc, char** argv);

}  // namespace korvane
