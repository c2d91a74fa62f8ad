// Korvane: gives Latin names to files whose names hold Russian letters.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/window_arguments.h"
#include "core/failure.h"
#include "l10n/translations.h"
#include "names/folder_read_ahead.h"
#include "ui/controls/dialogs.h"
#include "ui/main/frm_main.h"
#include "ui/main/open_folder.h"

namespace {

// The folder given on the command line becomes the working folder, so that the start-up
// step opens on it (its drive and folder selected) as it opens on the folder it was started
// in; a file given stands for its folder. Nothing changes the working folder after this.
std::optional<korvane::Failure> enterFolder(const std::string& given) {
    const std::string folder = korvane::folderToOpen(given);
    if (chdir(folder.c_str()) != 0) {
        return korvane::Failure::fromErrno(errno);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using korvane::WindowArguments;
    // The command line is read before the window system is reached: --help needs no display.
    WindowArguments arguments;
    {
        const QCoreApplication reader(argc, argv);
        korvane::loadTranslations(korvane::userLanguage());
        arguments = korvane::parseWindowArguments(argc, argv);
    }
    switch (arguments.action) {
        case WindowArguments::Action::help:
        case WindowArguments::Action::version:
            std::fputs(arguments.text.toLocal8Bit().constData(), stdout);
            return 0;
        case WindowArguments::Action::usageError:
            std::fputs(arguments.text.toLocal8Bit().constData(), stderr);
            return 2;
        case WindowArguments::Action::run:
            break;
    }
    std::optional<korvane::Failure> notEntered;
    if (!arguments.folder.empty()) {
        notEntered = enterFolder(arguments.folder);
    }

    // The working folder, where the start-up step opens, is read on a worker thread while
    // Qt starts and the window is built; the start-up step takes what it read.
    std::error_code noFolder;
    korvane::FolderReadAhead readAhead(std::filesystem::current_path(noFolder).string());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    // In the user's language: Russian where the locale is Russian, else English.
    korvane::loadTranslations(korvane::userLanguage());
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvane.Korvane"));
    // The program ends when the main window closes, not when a batch run hides it.
    QApplication::setQuitOnLastWindowClosed(false);

    korvane::QtDialogs dialogs;
    korvane::frmMain window(dialogs);
    // The start-up step runs before the window is ever shown; when the table cannot be
    // read it has told the user, and the program ends without a window.
    if (!window.load(&readAhead)) {
        return 1;
    }
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    window.show();
    if (notEntered) {
        // The window opened on the working folder instead.
        korvane::tellFolderNotOpened(window, arguments.folder, *notEntered);
    }
    return QApplication::exec();
}
