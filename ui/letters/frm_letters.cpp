#include "ui/letters/frm_letters.h"

#include <QBrush>
#include <QFont>
#include <QFontDatabase>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <exception>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/letters_location.h"
#include "core/standard_tables.h"
#include "core/table_check.h"
#include "core/text.h"
#include "l10n/failure_text.h"
#include "ui/controls/dialogs.h"
#include "ui/controls/qt_text.h"
#include "ui/controls/twips.h"

namespace korvane {
namespace {

// The window's layout in twips, relative to the client area's top left.
constexpr int kClientWidth = 3135;
constexpr int kClientHeight = 2895;
constexpr TwipRect kList1{120, 120, 1575, 2670};
constexpr TwipRect kCmdOK{1800, 120, 1215, 495};
constexpr TwipRect kCmdCancel{1800, 720, 1215, 495};
// Below Cancel, at the same left edge, width and spacing.
constexpr TwipRect kCmdStandard{1800, 1320, 1215, 495};
constexpr int kListPointSize = 12;

constexpr int kYoCode = 184;
constexpr int kFirstLetterCode = 224;
constexpr int kLastLetterCode = 255;

// Bold 12-point "Courier New" where it is installed and covers Cyrillic, else the
// system's fixed-pitch font at that size and weight.
QFont listFont() {
    const QString courier = QStringLiteral("Courier New");
    QFont font = QFontDatabase::families().contains(courier) &&
                         QFontDatabase::writingSystems(courier).contains(QFontDatabase::Cyrillic)
                     ? QFont(courier)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kListPointSize);
    font.setBold(true);
    return font;
}

// The table slot of each row: ё, then а to я.
std::vector<int> rowCodes() {
    std::vector<int> codes{kYoCode};
    for (int code = kFirstLetterCode; code <= kLastLetterCode; ++code) {
        codes.push_back(code);
    }
    return codes;
}

QString letterOfCode(int code) {
    return QString::fromStdU32String(fromCp1251(std::string(1, char(code))));
}

QString lowerCase(const QString& text) {
    return QString::fromStdU32String(toLower(text.toStdU32String()));
}

QString makeRow(const QString& letter, const QString& latin) {
    return letter + QStringLiteral(" - ") + latin;
}

// Why `latin` cannot be a letter's Latin text, or the empty text when it can.
// "/" and NUL end or split a name on every system, so no name made with them could be given.
// The table file's fields are separated by commas and line breaks, so a text holding one
// would shift every later letter on the next load; and it is written in Windows-1251, so a
// character outside that code page would make the save fail and cost every edit of the session.
QString whyRefused(const QString& latin) {
    if (latin.contains(u'/') || latin.contains(QChar(u'\0'))) {
        return frmLetters::tr("cannot hold a \"/\" or a NUL character, because no file name can");
    }
    if (latin.contains(u',') || latin.contains(u'\r') || latin.contains(u'\n')) {
        return frmLetters::tr(
            "cannot hold a comma or a line break, because they separate the "
            "entries of \"Letters.txt\"");
    }
    if (!toCp1251(latin.toStdU32String()).has_value()) {
        return frmLetters::tr(
            "holds a character that \"Letters.txt\" cannot store (it is written "
            "in the Windows-1251 code page)");
    }
    return {};
}

// A row's warnings, one a line, in the language loaded.
QString warningText(const RowWarnings& warning) {
    QStringList lines;
    if (!warning.sameText.empty()) {
        QString letters;
        for (std::size_t i = 0; i < warning.sameLetters.size(); ++i) {
            if (i > 0) {
                letters +=
                    i + 1 == warning.sameLetters.size() ? frmLetters::tr(" and ") : QStringLiteral(", ");
            }
            letters += toQString(warning.sameLetters[i]);
        }
        const QString latin = toQString(warning.sameLatin);
        lines << (warning.sameLetters.size() == 2
                      ? frmLetters::tr("%1 both give \"%2\": names can clash").arg(letters, latin)
                      : frmLetters::tr("%1 all give \"%2\": names can clash").arg(letters, latin));
    }
    if (warning.refusedOnWindows) {
        lines << frmLetters::tr("Files with this letter cannot be copied to FAT, exFAT or NTFS");
    }
    if (warning.notPrintableAscii) {
        lines << frmLetters::tr("Some players and older programs cannot show this");
    }
    return lines.join(u'\n');
}

// The table-file failure message for whatever the table file's reader or writer threw:
// its own failures, and anything else (no memory, say) as a failure of number 0. Call it
// only inside a catch block.
QString tableFileMessage(const std::string& path, TableFileStep step) {
    return tableFileFailureText(currentFailure(), path, step);
}

}  // namespace

frmLetters::frmLetters(QWidget* owner, Dialogs& dialogs) : QDialog(owner), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmLetters"));
    setWindowTitle(tr("Letters"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    if (owner != nullptr) {
        setWindowIcon(owner->windowIcon());
    }
    setFixedSize(toPixels(kClientWidth, kClientHeight));

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(tr("Letters"));
    List1->setGeometry(toPixels(kList1));
    List1->setFont(listFont());
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(toPixels(kCmdOK));
    cmdOK->setDefault(true);

    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(toPixels(kCmdCancel));

    cmdStandard = new QPushButton(tr("Standard..."), this);
    cmdStandard->setObjectName(QStringLiteral("cmdStandard"));
    cmdStandard->setGeometry(toPixels(kCmdStandard));
    auto* standards = new QMenu(cmdStandard);
    standards->setObjectName(QStringLiteral("mnuStandard"));
    for (const StandardTable& standard : standardTables()) {
        standards->addAction(QString::fromUtf8(standard.name.data(), qsizetype(standard.name.size())), this,
                             [this, &standard] { useStandard(standard); });
    }
    cmdStandard->setMenu(standards);

    setTabOrder(List1, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdStandard);
    List1->setFocus();

    // Enter on the list is left unhandled by the view and reaches the dialog, which
    // presses the default button; Esc and the close button reject, as Cancel does.
    connect(List1, &QAbstractItemView::doubleClicked, this, [this] { List1_DblClick(); });
    // F2 edits the current row from the keyboard, as in a file manager.
    auto* editKey = new QShortcut(QKeySequence(Qt::Key_F2), List1, nullptr, nullptr, Qt::WidgetShortcut);
    connect(editKey, &QShortcut::activated, this, [this] { List1_DblClick(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    Form_Load();
}

void frmLetters::Form_Load() {
    files_ = lettersFiles();
    try {
        LoadLetters(Letters, files_.read);
    } catch (const std::exception&) {
        // The window is not shown yet, so the message stands over the owner.
        dialogs_.message(parentWidget(), tableFileMessage(files_.read, TableFileStep::Load),
                         MessageButtons::Ok, MessageIcon::Critical);
        done(Rejected);
        return;
    }

    for (int code : rowCodes()) {
        List1->addItem(makeRow(letterOfCode(code), lowerCase(QString::fromStdU32String(Letters[code]))));
    }
    markRows();
    // No row is current either: otherwise the view would mark the first row as soon
    // as it takes the focus.
    List1->setCurrentIndex(QModelIndex());
    loaded_ = true;
}

int frmLetters::exec() {
    if (!loaded_) {
        return Rejected;
    }
    return QDialog::exec();
}

QStringList frmLetters::rows() const {
    QStringList texts;
    for (int i = 0; i < List1->count(); ++i) {
        texts.append(List1->item(i)->text());
    }
    return texts;
}

int frmLetters::selectedRow() const {
    const QModelIndexList selected = List1->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void frmLetters::List1_DblClick() {
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    QListWidgetItem* item = List1->item(row);
    const QString letter = item->text().left(1);
    const QString latin = item->text().mid(4);

    const QString answer = dialogs_.input(this, letter, latin);
    if (answer.isEmpty()) {
        return;
    }
    const QString refusal = whyRefused(answer);
    if (!refusal.isEmpty()) {
        dialogs_.message(
            this, tr("The Latin text of \"%1\" %2.\r\nThe letter keeps its text.").arg(letter, refusal),
            MessageButtons::Ok, MessageIcon::Critical);
        return;
    }
    item->setText(makeRow(letter, lowerCase(answer)));
    markRows();
}

void frmLetters::useStandard(const StandardTable& standard) {
    LetterTable table;
    loadStandardTable(standard, table);
    const std::vector<int> codes = rowCodes();
    for (int row = 0; row < List1->count() && row < int(codes.size()); ++row) {
        QListWidgetItem* item = List1->item(row);
        item->setText(makeRow(item->text().left(1), lowerCase(QString::fromStdU32String(table[codes[static_cast<std::size_t>(row)]]))));
    }
    markRows();
    // The table is chosen: Enter now saves it. (With the focus left on "Standard...", Enter
    // would open its menu again.)
    cmdOK->setFocus();
}

std::vector<std::u32string> frmLetters::rowTexts() const {
    std::vector<std::u32string> texts;
    texts.reserve(std::size_t(List1->count()));
    for (int i = 0; i < List1->count(); ++i) {
        texts.push_back(List1->item(i)->text().toStdU32String());
    }
    return texts;
}

void frmLetters::markRows() {
    const std::vector<RowWarnings> warnings = checkTableRows(rowTexts());
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        const RowWarnings& warning = warnings[std::size_t(i)];
        if (warning.any()) {
            item->setForeground(QBrush(Qt::red));
            item->setToolTip(warningText(warning));
        } else {
            item->setData(Qt::ForegroundRole, QVariant());
            item->setData(Qt::ToolTipRole, QVariant());
        }
    }
}

void frmLetters::cmdOK_Click() {
    const std::vector<std::u32string> texts = rowTexts();
    try {
        SaveLetters(texts, files_.save);
    } catch (const std::exception&) {
        dialogs_.message(this, tableFileMessage(files_.save, TableFileStep::Save), MessageButtons::Ok,
                         MessageIcon::Critical);
        done(Rejected);
        return;
    }
    done(Accepted);
}

void frmLetters::cmdCancel_Click() {
    done(Rejected);
}

}  // namespace korvane
