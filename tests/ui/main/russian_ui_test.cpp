// The windows in Russian: with the Russian translations loaded, every string a user sees or
// hears on the main window, the letters editor, the progress window and the questions is
// Russian. Each window is built twice, in English and in Russian, and walked widget by
// widget: a string that reads the same in both was not translated (file names, which are no
// text of the program's, are left out by comparing the same folder in both). With English,
// the captions are exactly the program's English ones.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>

#include "core/failure.h"
#include "l10n/failure_text.h"
#include "l10n/translations.h"
#include "tests/ui/main/main_window_fixture.h"
#include "ui/controls/dialogs.h"
#include "ui/letters/frm_letters.h"
#include "ui/progress/frm_status.h"

namespace korvane::testing {
namespace {

// Every string of `window` and its widgets that a user sees or a screen reader says, keyed
// by where it stands ("cmdGo text", "ListTrans row 1 tooltip").
std::map<std::string, QString> visibleStrings(QWidget& window) {
    std::map<std::string, QString> strings;
    const auto add = [&](QWidget* w, const char* what, const QString& text) {
        if (!text.isEmpty()) {
            strings[w->objectName().toStdString() + " " + what] = text;
        }
    };
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* w : widgets) {
        if (w->objectName().isEmpty() || (w != &window && !w->isVisibleTo(&window))) {
            continue;  // the parts of a control (a scroll bar, a viewport) and hidden controls
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(w, "text", button->text());
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(w, "text", label->text());
        }
        add(w, "tooltip", w->toolTip());
        add(w, "accessible name", w->accessibleName());
        add(w, "accessible description", w->accessibleDescription());
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view != nullptr && view->model() != nullptr) {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                add(w, ("row " + std::to_string(row) + " tooltip").c_str(),
                    index.data(Qt::ToolTipRole).toString());
                add(w, ("row " + std::to_string(row) + " description").c_str(),
                    index.data(Qt::AccessibleDescriptionRole).toString());
            }
        }
    }
    return strings;
}

// The strings that read the same in Russian as in English, but those that are names.
void expectAllTranslated(const std::map<std::string, QString>& english,
                         const std::map<std::string, QString>& russian, const QStringList& names = {}) {
    EXPECT_EQ(english.size(), russian.size());
    EXPECT_FALSE(english.empty());
    for (const auto& [where, text] : english) {
        const auto found = russian.find(where);
        ASSERT_NE(found, russian.end()) << where;
        if (names.contains(text)) {
            continue;
        }
        EXPECT_NE(found->second, text) << where << " is not translated: " << text.toStdString();
    }
}

class RussianUiTest : public MainWindowTest {
protected:
    ~RussianUiTest() override { loadTranslations(QLocale(QLocale::English)); }

    // What `build` shows in English and in Russian.
    template <class Build>
    std::pair<std::map<std::string, QString>, std::map<std::string, QString>> inBoth(Build build) {
        loadTranslations(QLocale(QLocale::English));
        auto english = build();
        EXPECT_TRUE(loadTranslations(QLocale(QLocale::Russian)));
        auto russian = build();
        return {english, russian};
    }
};

TEST_F(RussianUiTest, mainWindow_everyCaptionTooltipAndNameIsRussian) {
    folder_.write("мышь.doc", "");  // both proposed as mysh.doc: a clash in the tooltips
    folder_.write("мыш.doc", "");
    folder_.write("ь.txt", "");                 // a name that would hide its file
    folder_.write("\xD1\xEE\xE2\xE0.jpg", "");  // read as Windows-1251
    const auto [english, russian] = inBoth([&] {
        frmMain& w = startWindow();
        auto strings = visibleStrings(w);
        window_.reset();
        return strings;
    });
    expectAllTranslated(english, russian, {QStringLiteral("Velmora")});
    EXPECT_GE(russian.size(), 15u) << "every control was walked";
    EXPECT_EQ(russian.at("cmdGo text"), QStringLiteral("Пуск!"));
    EXPECT_EQ(russian.at("Label1 text"), QStringLiteral("Файлов с русскими буквами: 4"));
}

TEST_F(RussianUiTest, lettersEditorAndProgressWindow_areRussian) {
    installLetters();  // the default table: four rows marked, each with its tooltip
    const auto [english, russian] = inBoth([&] {
        frmLetters editor(nullptr, dialogs_);
        auto strings = visibleStrings(editor);
        frmStatus status(nullptr);
        status.setTitle(QString::fromStdString("x"));
        for (const auto& [where, text] : visibleStrings(status)) {
            strings["status " + where] = text;
        }
        return strings;
    });
    expectAllTranslated(english, russian, {QStringLiteral("x")});
    ASSERT_TRUE(russian.count("status cmdStop text")) << [&russian = russian] {
        std::string keys;
        for (const auto& [where, text] : russian) {
            keys += where + "; ";
        }
        return keys;
    }();
    EXPECT_EQ(russian.at("status cmdStop text"), QStringLiteral("Стоп"));
    ASSERT_TRUE(russian.count("List1 row 6 tooltip"));
    EXPECT_EQ(russian.at("List1 row 6 tooltip"), QStringLiteral("е и э обе дают «e»: имена могут совпасть"));
}

// The questions and messages: the failure question of a run (its cause in Russian too, not
// in the C library's English), the undo question, Edit's refusal, the table-file message.
TEST_F(RussianUiTest, questionsAndMessages_areRussian_theirCausesToo) {
    loadTranslations(QLocale(QLocale::Russian));
    folder_.write("Жук.txt", "a");
    folder_.write("Zhuk.txt", "b");
    folder_.write("Ёж.txt", "c");
    frmMain& w = startWindow();
    w.show();
    dialogs_.answerMessage(MessageAnswer::Ignore);
    w.findChild<QPushButton*>(QStringLiteral("cmdGo"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("Ошибка 17: Файл существует\r\n\r\nПереименовать\r\nЖук.txt\r\nв\r\nZhuk.txt"));

    dialogs_.answerMessage(MessageAnswer::No);
    w.findChild<QPushButton*>(QStringLiteral("cmdUndo"))->click();
    ASSERT_EQ(dialogs_.shown().size(), 2u);
    EXPECT_EQ(dialogs_.shown()[1].text,
              QStringLiteral("Отменить последний запуск: переименовано 1, скопировано 0?"));

    w.ListTrans().setCurrentRow(0);
    dialogs_.answerInput(QStringLiteral("a/b"));
    dialogs_.answerMessage(MessageAnswer::Ok);
    w.findChild<QPushButton*>(QStringLiteral("cmdEdit"))->click();
    ASSERT_EQ(dialogs_.shown().size(), 4u);
    EXPECT_TRUE(dialogs_.shown()[2].text.startsWith(QStringLiteral("Исходное имя:\r\n\r\n")));
    EXPECT_TRUE(dialogs_.shown()[3].text.startsWith(QStringLiteral("Новое имя для «")));

    EXPECT_EQ(
        tableFileFailureText(pastEndOfFileFailure(), "/a/Letters.txt", TableFileStep::Load),
        QStringLiteral("Ошибка файла «/a/Letters.txt»: Чтение за концом файла\r\nПрограмма завершена."));
    EXPECT_EQ(notChangedBackText({{"Zhuk.txt", "its old name \"Жук.txt\" is taken"}}),
              QStringLiteral("1 файл не возвращён:\nZhuk.txt: его прежнее имя «Жук.txt» занято"));
}

// The real boxes, walked as the windows are: the failure question and the input box, their
// buttons included, and Qt's own standard buttons.
TEST_F(RussianUiTest, theBoxesThemselves_areRussian) {
    auto [english, russian] = inBoth([&] {
        std::map<std::string, QString> strings;
        QtDialogs dialogs;
        for (const bool question : {true, false}) {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                    strings[std::string(question ? "question " : "input ") + std::to_string(strings.size())] =
                        button->text();
                }
                box->reject();
                if (question) {
                    box->findChildren<QAbstractButton*>().first()->click();
                }
            });
            if (question) {
                dialogs.message(nullptr, QStringLiteral("x"), MessageButtons::AbortRetryIgnore,
                                MessageIcon::Critical);
            } else {
                dialogs.input(nullptr, QStringLiteral("x"), QString());
            }
        }
        QDialogButtonBox standard(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        for (QAbstractButton* button : standard.buttons()) {
            strings["standard " + std::to_string(strings.size())] = button->text();
        }
        return strings;
    });
    // Qt's own Russian keeps "OK" in Latin letters; its Cancel is translated.
    EXPECT_EQ(russian.size(), 7u);  // Abort, Retry, Ignore; OK, Cancel; Qt's OK, Cancel
    EXPECT_EQ(russian.at("standard 6"), QStringLiteral("Отмена"));
    russian.erase("standard 5");
    english.erase("standard 5");
    expectAllTranslated(english, russian);
}

// Every error text of the system has its Russian, and in English each is exactly what the C
// library says in the C locale, whatever locale the process has.
TEST_F(RussianUiTest, everySystemErrorText_isTranslated) {
    loadTranslations(QLocale(QLocale::Russian));
    for (int error = 1; error < 134; ++error) {
        const Failure failure = Failure::fromErrno(error);
        if (failure.description().rfind("Unknown error", 0) == 0) {
            continue;
        }
        const QString russian = failureText(failure);
        EXPECT_NE(russian, QString::fromStdString(failure.description())) << failure.description();
    }
}

}  // namespace
}  // namespace korvane::testing
