#pragma once
// The modal boxes the windows ask the user with, behind one small interface so that
// tests can answer them from a script. Every box carries the application title.

#include <QString>

#include "core/step_answer.h"

class QWidget;

namespace korvane {

inline const QString kAppTitle = QStringLiteral("Korvane");

enum class MessageButtons { Ok, AbortRetryIgnore, YesNo };
enum class MessageIcon { None, Critical, Question, Warning };
enum class MessageAnswer { Ok, Abort, Retry, Ignore, Yes, No };

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal message box; its first button is the default. Returns the button pressed.
    virtual MessageAnswer message(QWidget* owner, const QString& text, MessageButtons buttons,
                                  MessageIcon icon) = 0;

    // A modal input box with OK and Cancel. Returns the text as the user left it on OK,
    // the empty text on Cancel.
    virtual QString input(QWidget* owner, const QString& prompt, const QString& defaultText) = 0;
};

// The answer to an Abort / Retry / Ignore box as a run or an undo takes it: any button but
// Retry and Ignore (the box closed another way) is Abort.
StepAnswer stepAnswerOf(MessageAnswer answer);

// The real boxes, built on Qt widgets.
class QtDialogs : public Dialogs {
  public:
    MessageAnswer message(QWidget* owner, const QString& text, MessageButtons buttons,
                          MessageIcon icon) override;
    QString input(QWidget* owner, const QString& prompt, const QString& defaultText) override;
};

}  // namespace korvane
