#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <utility>

namespace korvane::testing {

ScriptedDialogs::~ScriptedDialogs() {
    EXPECT_EQ(script_.size(), 0u) << "scripted answers were never asked for";
}

void ScriptedDialogs::answerMessage(MessageAnswer answer) {
    answerMessage([answer](const ShownBox&) { return answer; });
}

void ScriptedDialogs::answerMessage(std::function<MessageAnswer(const ShownBox&)> answer) {
    script_.push_back({ShownBox::Kind::Message, std::move(answer), {}});
}

void ScriptedDialogs::answerInput(QString text) {
    script_.push_back({ShownBox::Kind::Input, {}, std::move(text)});
}

MessageAnswer ScriptedDialogs::message(QWidget*, const QString& text, MessageButtons buttons,
                                       MessageIcon icon) {
    shown_.push_back({ShownBox::Kind::Message, text, buttons, icon, {}});
    const MessageAnswer first =
        buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Abort;
    if (script_.empty() || script_.front().kind != ShownBox::Kind::Message) {
        ADD_FAILURE() << "unscripted message box: " << text.toStdString();
        return first;
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    return step.message(shown_.back());
}

QString ScriptedDialogs::input(QWidget*, const QString& prompt, const QString& defaultText) {
    shown_.push_back({ShownBox::Kind::Input, prompt, MessageButtons::Ok, MessageIcon::None, defaultText});
    if (script_.empty() || script_.front().kind != ShownBox::Kind::Input) {
        ADD_FAILURE() << "unscripted input box: " << prompt.toStdString();
        return {};
    }
    QString answer = std::move(script_.front().input);
    script_.pop_front();
    return answer;
}

}  // namespace korvane::testing
