// A folder from old archives and old disks through the real main window and the real batch
// run: one name in each legacy code page and in each garbling, one in plain UTF-8, and one
// UTF-8 name garbled into Russian letters whose repair holds none; and a name that still
// looks garbled after every reading.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/core/russian_names.h"
#include "tests/e2e/e2e_fixture.h"
#include "ui/controls/qt_text.h"

namespace korvane::testing {
namespace {

struct Name {
    std::u32string russian;
    std::string latin;
};

// One name for each writing of everyWriting(), in its order, and the last in plain UTF-8.
const std::vector<Name>& names() {
    static const std::vector<Name> all = {
        {U"Договор аренды.pdf", "Dogovor arendy.pdf"},
        {U"Список литературы.docx", "Spisok literatury.docx"},
        {U"Курсовая работа.doc", "Kursovaya rabota.doc"},
        {U"Презентация проекта.pptx", "Prezentatsiya proekta.pptx"},
        {U"Расписание занятий.xls", "Raspisanie zanyatiy.xls"},
        {U"Смета на ремонт.xlsx", "Smeta na remont.xlsx"},
        {U"Выписка из банка.pdf", "Vypiska iz banka.pdf"},
        {U"Инструкция по эксплуатации.pdf", "Instruktsiya po ekspluatatsii.pdf"},
        {U"Сказка о рыбаке.fb2", "Skazka o rybake.fb2"},
        {U"Документы на машину.zip", "Dokumenty na mashinu.zip"},
        {U"Доклад по физике.ppt", "Doklad po fizike.ppt"},
        {U"Заявление на отпуск.doc", "Zayavlenie na otpusk.doc"},
        {U"Телефоны друзей.txt", "Telefony druzey.txt"},
        {U"Отпуск в Крыму 2015", "Otpusk v Krymu 2015"},
        {U"Анкета сотрудника.docx", "Anketa sotrudnika.docx"},
        {U"Рецепт борща.txt", "Retsept borshcha.txt"},
        {U"Свадьба Маши и Пети.avi", "Svadba Mashi i Peti.avi"},
        {U"Новая папка", "Novaya papka"},
        {U"Без названия.txt", "Bez nazvaniya.txt"},
        {U"Письмо директору.rtf", "Pismo direktoru.rtf"},
        {U"Объявление о продаже.txt", "Obyavlenie o prodazhe.txt"},
        {U"Щенок и котёнок.mp4", "Shchenok i kotyonok.mp4"},
        {U"Резюме Иванова.doc", "Rezyume Ivanova.doc"},
        {U"Группа крови.mp3", "Gruppa krovi.mp3"},
        {U"Лекция об интегралах.pdf", "Lektsiya ob integralakh.pdf"},
        {U"Фотографии с моря.jpg", "Fotografii s morya.jpg"},
        {U"Счета за квартиру.pdf", "Scheta za kvartiru.pdf"},
        {U"Чертёж детали.dwg", "Chertyozh detali.dwg"},
        {U"Жёлтый чемодан.txt", "Zhyoltyy chemodan.txt"},
    };
    return all;
}

void makeFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << printableName(path);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
}

class LegacyNamesTest : public EndToEndTest {
protected:
    // Fills the work folder with one file per name, lists it, checks every row's text and
    // tooltips, then presses Go! renaming or, with `copying`, copying each file.
    void listAndGo(bool copying);
};

void LegacyNamesTest::listAndGo(bool copying) {
    const std::vector<Writing>& writings = everyWriting();
    ASSERT_EQ(names().size(), writings.size() + 1);
    // The name shown, and how it may say it was read: a garbling through Latin-1 of bytes
    // that Windows-1252 reads alike is the same bytes, and so is read either way.
    std::map<QString, std::set<QString>> readAs;
    std::vector<std::string> raws;
    for (std::size_t i = 0; i < names().size(); ++i) {
        const bool plain = i == writings.size();
        const std::u32string& russian = names()[i].russian;
        const std::string raw = plain ? toUtf8(russian) : write(russian, writings[i]).value();
        makeFile(workFile(raw), "content of " + raw);
        raws.push_back(raw);
        std::set<QString>& ways = readAs[qStringFromUtf8(toUtf8(russian))];
        if (plain) {
            ways.insert(QString());
            continue;
        }
        for (const Writing& same : writings) {
            if (same.written == writings[i].written &&
                (same.through == Encoding::Utf8) == (writings[i].through == Encoding::Utf8) &&
                write(russian, same) == raw) {
                ways.insert(QStringLiteral("read as ") + QString::fromStdString(describe(same)));
            }
        }
    }
    // "été" in UTF-8 read through Windows-1251: Russian letters that read back as none.
    makeFile(workFile("Г©tГ©.txt"), "not a candidate");
    ASSERT_FALSE(HasFailure());

    frmMain& w = startWindow();
    w.show();

    ASSERT_EQ(w.ListRus().count(), static_cast<int>(names().size()));
    const QAbstractItemModel* rus = w.ListRus().model();
    const QAbstractItemModel* trans = w.ListTrans().model();
    for (int row = 0; row < w.ListRus().count(); ++row) {
        const QString shown = w.ListRus().text(row);
        ASSERT_TRUE(readAs.count(shown)) << "listed as " << shown.toStdString();
        const QString tooltip = rus->data(rus->index(row, 0), Qt::ToolTipRole).toString();
        EXPECT_TRUE(readAs[shown].count(tooltip)) << shown.toStdString() << ": " << tooltip.toStdString();
        // The proposal's tooltip names the original and says the same.
        const QString proposalTip = trans->data(trans->index(row, 0), Qt::ToolTipRole).toString();
        EXPECT_TRUE(proposalTip.startsWith(QStringLiteral("Original name: ") + shown))
            << proposalTip.toStdString();
        EXPECT_TRUE(tooltip.isEmpty() || proposalTip.contains(QStringLiteral("\n") + tooltip))
            << proposalTip.toStdString();
    }

    w.chkCopy().setValue(copying ? 1 : 0);
    FolderSnapshot expected = snapshot();
    for (std::size_t i = 0; i < names().size(); ++i) {
        if (copying) {
            expected.copied("work/" + raws[i], "work/" + names()[i].latin);
        } else {
            expected.renamed("work/" + raws[i], "work/" + names()[i].latin);
        }
    }
    pressGo(w);

    EXPECT_TRUE(dialogs_.shown().empty()) << "no row failed";
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

TEST_F(LegacyNamesTest, folderOfEveryLegacyWriting_listsEachNameAsWritten_andGoGivesEachItsLatinName) {
    listAndGo(false);
}

// A copy opens each file by its original bytes too: every original stays as it was, beside
// a copy under its Latin name.
TEST_F(LegacyNamesTest, folderOfEveryLegacyWriting_copiedUnderLatinNames_keepsEveryOriginal) {
    listAndGo(true);
}

// A name that still looks garbled after every reading is listed as it stands but left
// unchecked, and its proposal's tooltip says why; a garbled name that a reading repairs is
// checked. Go! renames the checked one alone.
TEST_F(LegacyNamesTest, aNameThatStillLooksGarbled_isListedUnchecked_andItsTooltipSaysWhy) {
    const std::string stillGarbled = "РџСЂРёРІРµС‚ ╨Я╨╕╤А.txt";  // two garblings in one name
    const std::string repaired = "РџСЂРёРІРµС‚.txt";              // "Привет.txt" through Windows-1251
    makeFile(workFile(stillGarbled), "a");
    makeFile(workFile(repaired), "b");
    ASSERT_FALSE(HasFailure());

    frmMain& w = startWindow();
    w.show();

    ASSERT_EQ(w.ListRus().count(), 2);
    const QAbstractItemModel* trans = w.ListTrans().model();
    for (int row = 0; row < 2; ++row) {
        const bool garbled = w.ListRus().text(row) == qStringFromUtf8(stillGarbled);
        EXPECT_EQ(w.ListTrans().checked(row), !garbled) << row;
        const QString tip = trans->data(trans->index(row, 0), Qt::ToolTipRole).toString();
        EXPECT_EQ(tip.contains(QStringLiteral("still looks garbled")), garbled) << tip.toStdString();
    }
    FolderSnapshot expected = snapshot();
    expected.renamed("work/" + repaired, "work/Privet.txt");
    pressGo(w);
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

}  // namespace
}  // namespace korvane::testing
