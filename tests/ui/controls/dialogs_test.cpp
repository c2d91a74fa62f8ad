// The real message and input boxes: whatever the length of the name they show, they fit the
// screen with every button in reach, and the name is shown (and copied) as it is; each button
// and key gives its answer.

#include "ui/controls/dialogs.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

namespace korvane {
namespace {

// Runs `inspect` on the box that `open` opens, once it is on screen; `inspect` closes it.
template <typename Open>
auto withBox(Open open, const std::function<void(QDialog&)>& inspect) {
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no box";
            return;
        }
        inspect(*box);
    });
    return open();
}

QString withInputBox(const QString& prompt, const QString& defaultText,
                     const std::function<void(QDialog&)>& inspect) {
    return withBox([&] { return QtDialogs().input(nullptr, prompt, defaultText); }, inspect);
}

MessageAnswer withMessageBox(const QString& text, MessageButtons buttons,
                             const std::function<void(QDialog&)>& inspect) {
    return withBox([&] { return QtDialogs().message(nullptr, text, buttons, MessageIcon::Critical); },
                   inspect);
}

QPushButton* buttonOf(QDialog& box, const QString& text) {
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The box and each of `buttons` lie within the screen's available area; the text shown is
// `text` exactly (or, where given, `shownText`), in more than `lines` lines; a screen reader
// hears `text`.
void expectInReach(QDialog& box, const char* textName, const QString& text, int lines,
                   std::initializer_list<const char*> buttons, const QString& shownText = {}) {
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().width(), screen.width());
    auto* shown = box.findChild<QTextEdit*>(QString::fromLatin1(textName));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toPlainText(), shownText.isNull() ? text : shownText)
        << "what is selected and copied is the text itself";
    EXPECT_EQ(shown->accessibleName(), text);
    EXPECT_GT(shown->height(), lines * shown->fontMetrics().height()) << "the long name did not wrap";
    EXPECT_GE(shown->height(), static_cast<int>(shown->document()->size().height())) << "lines cut off";
    for (const char* name : buttons) {
        QPushButton* button = buttonOf(box, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screen.contains(onScreen)) << name << " is out of reach";
    }
}

// The longest names a Linux file system takes, 255 bytes, with no space to break them at.
const QString kLongName = QString(125, u'Ш') + QStringLiteral("a.txt");
const QString kLongLatin = QString(251, u'W') + QStringLiteral(".txt");

TEST(InputBox, longestNames_fitTheScreen_promptWraps_fieldScrolls_buttonsInReach) {
    QString typed;
    const QString answer =
        withInputBox(QStringLiteral("Original name:\r\n\r\n") + kLongName, kLongLatin, [&](QDialog& box) {
            expectInReach(box, "inputPrompt", QStringLiteral("Original name:\n\n") + kLongName, 3,
                          {"OK", "Cancel"});
            auto* field = box.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), kLongLatin) << "the whole text is in the field";
            EXPECT_EQ(box.focusWidget(), field);
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClicks(field, QStringLiteral("x"));
            typed = field->text();
            QTest::keyClick(field, Qt::Key_Return);  // OK is the default button
        });
    EXPECT_EQ(answer, kLongLatin + QStringLiteral("x"));
    EXPECT_EQ(typed, answer);
}

TEST(InputBox, cancelAndEsc_giveTheEmptyText) {
    EXPECT_EQ(withInputBox(QStringLiteral("ж"), QStringLiteral("zh"),
                           [](QDialog& box) { buttonOf(box, QStringLiteral("Cancel"))->click(); }),
              QString());
    EXPECT_EQ(withInputBox(QStringLiteral("ж"), QStringLiteral("zh"),
                           [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }),
              QString());
}

TEST(InputBox, shortText_opensAPlainBoxWithTheTextSelected) {
    const QString answer = withInputBox(QStringLiteral("ж"), QStringLiteral("zh"), [](QDialog& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Korvane"));
        auto* field = box.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->selectedText(), QStringLiteral("zh")) << "typing replaces the default";
        QTest::keyClicks(field, QStringLiteral("j"));
        QTest::keyClick(field, Qt::Key_Enter);
    });
    EXPECT_EQ(answer, QStringLiteral("j"));
}

// A screen reader hears the field by its prompt, as a label beside it would name it: the
// original name in Edit's box, the letter in the letters editor's.
TEST(InputBox, fieldIsNamedByItsPrompt) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Original name:\r\n\r\nЖук.txt"), QStringLiteral("Original name: Жук.txt")},
        {QStringLiteral("ж"), QStringLiteral("ж")},
    };
    for (const auto& [prompt, name] : cases) {
        withInputBox(prompt, QStringLiteral("Zhuk.txt"), [&name = name](QDialog& box) {
            auto* field = box.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
            ASSERT_NE(heard, nullptr);
            EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), name.toStdString());
            box.reject();
        });
    }
}

// The failure question of a run names both files: with the longest names it stays narrow,
// each name shortened in its middle (its start and its extension in sight), the whole text
// in its tooltip and heard by a screen reader; each of its buttons can be pressed.
TEST(MessageBox, failureQuestionWithTheLongestNames_shortensThemInTheMiddle_everyButtonInReach) {
    const QString question = QStringLiteral("Error 17: File exists\r\n\r\nRename\r\n") + kLongName +
                             QStringLiteral("\r\nto\r\n") + kLongLatin;
    const MessageAnswer answer = withMessageBox(question, MessageButtons::AbortRetryIgnore, [](QDialog& box) {
        const QString full = QStringLiteral("Error 17: File exists\n\nRename\n") + kLongName +
                             QStringLiteral("\nto\n") + kLongLatin;
        auto* text = box.findChild<QTextEdit*>(QStringLiteral("messageText"));
        ASSERT_NE(text, nullptr);
        const QStringList lines = text->toPlainText().split(u'\n');
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[0], QStringLiteral("Error 17: File exists"));
        for (const int at : {3, 5}) {
            const QString name = at == 3 ? kLongName : kLongLatin;
            EXPECT_TRUE(lines[at].contains(QChar(0x2026))) << lines[at].toStdString();
            EXPECT_LT(lines[at].size(), name.size());
            EXPECT_EQ(lines[at].left(3), name.left(3));
            EXPECT_TRUE(lines[at].endsWith(QStringLiteral(".txt")));
        }
        EXPECT_EQ(text->toolTip(), full);
        expectInReach(box, "messageText", full, 5, {"&Abort", "&Retry", "&Ignore"}, text->toPlainText());
        EXPECT_LT(box.width(), text->fontMetrics().horizontalAdvance(kLongLatin))
            << "the box is as wide as the name";
        buttonOf(box, QStringLiteral("&Ignore"))->click();
    });
    EXPECT_EQ(answer, MessageAnswer::Ignore);
}

// What each kind of box answers to Enter (its first button) and to Esc: OK and Yes/No boxes
// close on Esc with OK and No; Abort, Retry, Ignore must be answered.
struct KeyCase {
    const char* name;
    MessageButtons buttons;
    Qt::Key key;
    std::optional<MessageAnswer> answer;  // none: the box stays open
    bool onTheText = false;               // the key is pressed after a click on the text
};

class MessageBoxKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MessageBoxKeys, answerTheKey) {
    const KeyCase& c = GetParam();
    bool stayedOpen = false;
    const MessageAnswer answer = withMessageBox(QStringLiteral("Жук.txt"), c.buttons, [&](QDialog& box) {
        if (c.onTheText) {
            box.findChild<QWidget*>(QStringLiteral("messageText"))->setFocus();
        }
        QTest::keyClick(box.focusWidget() != nullptr ? box.focusWidget() : &box, c.key);
        stayedOpen = box.isVisible();
        if (stayedOpen) {
            buttonOf(box, QStringLiteral("&Retry"))->click();
        }
    });
    if (c.answer) {
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(answer, *c.answer);
    } else {
        EXPECT_TRUE(stayedOpen) << "the key closed a box that must be answered";
        EXPECT_EQ(answer, MessageAnswer::Retry);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MessageBoxKeys,
    ::testing::Values(
        KeyCase{"okEnter", MessageButtons::Ok, Qt::Key_Return, MessageAnswer::Ok},
        KeyCase{"okEsc", MessageButtons::Ok, Qt::Key_Escape, MessageAnswer::Ok},
        KeyCase{"yesNoEnter", MessageButtons::YesNo, Qt::Key_Return, MessageAnswer::Yes},
        KeyCase{"yesNoEsc", MessageButtons::YesNo, Qt::Key_Escape, MessageAnswer::No},
        KeyCase{"abortRetryIgnoreEnter", MessageButtons::AbortRetryIgnore, Qt::Key_Return,
                MessageAnswer::Abort},
        KeyCase{"abortRetryIgnoreEsc", MessageButtons::AbortRetryIgnore, Qt::Key_Escape, std::nullopt},
        // The text can be selected, and so take the focus: the keys still answer.
        KeyCase{"enterOnTheText", MessageButtons::AbortRetryIgnore, Qt::Key_Return, MessageAnswer::Abort,
                true},
        KeyCase{"escOnTheText", MessageButtons::YesNo, Qt::Key_Escape, MessageAnswer::No, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
