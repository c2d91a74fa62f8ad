#include "ui/letters/letters_command.h"

#include "ui/letters/frm_letters.h"

namespace korvane {

void runLettersCommand(QWidget* owner, Dialogs& dialogs, const std::function<void()>& startupStep) {
    {
        // The editor is discarded when it closes, before the main window reloads.
        frmLetters editor(owner, dialogs);
        editor.exec();
    }
    startupStep();
}

}  // namespace korvane
