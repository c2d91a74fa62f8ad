// Korvane: gives Latin names to files whose names hold Russian letters.

#include <QApplication>
#include <filesystem>
#include <system_error>

#include "names/folder_read_ahead.h"
#include "ui/controls/dialogs.h"
#include "ui/main/frm_main.h"

int main(int argc, char** argv) {
    // The working folder, where the start-up step opens, is read on a worker thread while
    // Qt starts and the window is built; the start-up step takes what it read.
    std::error_code noFolder;
    korvane::FolderReadAhead readAhead(std::filesystem::current_path(noFolder).string());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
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
    return QApplication::exec();
}
