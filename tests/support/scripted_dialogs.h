#pragma once
// Dialogs answered from a script. A box that the test did not script fails the test and
// is answered at once (a message with its first button, an input with Cancel), so a
// forgotten answer can never hang a run.

#include <deque>
#include <functional>
#include <vector>

#include "ui/controls/dialogs.h"

namespace korvane::testing {

struct ShownBox {
    enum class Kind { Message, Input } kind;
    QString text;  // the message text, or the input box's prompt
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    QString defaultText;  // input boxes only
};

class ScriptedDialogs : public Dialogs {
public:
    ~ScriptedDialogs() override;

    // The next box must be a message box; it is answered with `answer`.
    void answerMessage(MessageAnswer answer);
    // The same, the answer computed when the box appears (to change the world before Retry).
    void answerMessage(std::function<MessageAnswer(const ShownBox&)> answer);
    // The next box must be an input box; it is answered with `text` (empty: Cancel).
    void answerInput(QString text);

    // Every box shown so far, in order.
    const std::vector<ShownBox>& shown() const { return shown_; }
    // Scripted answers not yet used.
    std::size_t pending() const { return script_.size(); }

    MessageAnswer message(QWidget* owner, const QString& text, MessageButtons buttons,
                          MessageIcon icon) override;
    QString input(QWidget* owner, const QString& prompt, const QString& defaultText) override;

private:
    struct Step {
        ShownBox::Kind kind;
        std::function<MessageAnswer(const ShownBox&)> message;
        QString input;
    };
    std::deque<Step> script_;
    std::vector<ShownBox> shown_;
};

}  // namespace korvane::testing
