#include "ui/controls/dialogs.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// Windows' texts end lines with CR LF; a Qt label wants LF.
QString displayText(QString text) {
    // Only the pairs are replaced; a lone CR or LF stays as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The widest a box's contents may be on the screen `owner` stands on (else the primary one):
// the screen's available width, less room for the window's frame and the box's own margins,
// so that every button of the box stays in reach.
int widestContents(const QWidget* owner, const QLayout& layout) {
    constexpr int kFrameAllowance = 48;
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const int available = screen != nullptr ? screen->availableGeometry().width() : 800;
    const QMargins margins = layout.contentsMargins();
    return std::max(available - kFrameAllowance - margins.left() - margins.right(), 1);
}

// The text of a box, as a label would show it, that also wraps inside a word: a file name
// is one long word, and may be wider than the screen. The text stays exactly as given, so
// that what a user selects and copies is the name itself; a screen reader hears it as the
// box's text.
class BoxText : public QTextEdit {
public:
    // Shows `shown` where given (a text shortened for the box), and is heard as `text`.
    explicit BoxText(const QString& text, const QString& shown = {}) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QPalette colours = palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        setPalette(colours);
        document()->setDocumentMargin(0);
        setPlainText(shown.isNull() ? text : shown);
        setAccessibleName(text);
        if (!shown.isNull() && shown != text) {
            setToolTip(text);
        }
    }

    // As wide as its longest line, up to `widest`, and as high as its lines then are.
    // The text wraps at that width itself, not at the widget's: until the box is laid out
    // the widget has a default width of its own, and the height measured at that width
    // would cut lines off wherever the box is narrower.
    void fitWithin(int widest) {
        const QFontMetrics metrics(font());
        int natural = 1;
        for (const QString& line : toPlainText().split(u'\n')) {
            natural = std::max(natural, metrics.horizontalAdvance(line) + 2);
        }
        const int width = std::min(natural, std::max(widest, 1));
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(width);
        setFixedSize(width, static_cast<int>(std::ceil(document()->size().height())) + 1);
    }
};

// The widest a word of a message may be, in average characters: a longer one (a file name
// of 255 bytes has no space to break at) is shortened in its middle with "…", so that the
// box keeps a reasonable width and both ends of the name, its extension too, stay in sight.
constexpr int kWidestWordChars = 60;

QString shortenedLongWords(const QString& text, const QFontMetrics& metrics) {
    const int widest = metrics.averageCharWidth() * kWidestWordChars;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        QStringList words = line.split(u' ');
        for (QString& word : words) {
            if (metrics.horizontalAdvance(word) > widest) {
                word = metrics.elidedText(word, Qt::ElideMiddle, widest);
            }
        }
        line = words.join(u' ');
    }
    return lines.join(u'\n');
}

// A message box is an alert for a screen reader, as the desktop's own are: read out when it
// appears, its text as its description.
constexpr const char* kMessageBoxName = "messageBox";

class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) {
            if (auto* shown = widget()->findChild<QTextEdit*>(QStringLiteral("messageText"))) {
                return shown->accessibleName();
            }
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* alertAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QDialog") && object != nullptr &&
        object->objectName() == QLatin1String(kMessageBoxName)) {
        return new AlertAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installAlertAccessible() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(alertAccessible); });
}

// A message box whose buttons stand in the order given, the first one the default.
// (QMessageBox reorders buttons by role, which would move Abort to the end.)
class MessageDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(MessageDialog)

public:
    MessageDialog(QWidget* owner, const QString& text, MessageButtons buttons, MessageIcon icon)
        : QDialog(owner),
          escapeAnswers_(buttons != MessageButtons::AbortRetryIgnore),
          answer_(buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok) {
        setObjectName(QLatin1String(kMessageBoxName));
        installAlertAccessible();
        setWindowTitle(kAppTitle);
        setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
        if (!escapeAnswers_) {
            // Abort, Retry, Ignore has no Cancel: the box must be answered.
            setWindowFlag(Qt::WindowCloseButtonHint, false);
        }

        auto* body = new QHBoxLayout;
        int iconRoom = 0;  // the icon's width and the space after it
        if (icon != MessageIcon::None) {
            auto* picture = new QLabel;
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            const QStyle::StandardPixmap pixmap =
                icon == MessageIcon::Critical   ? QStyle::SP_MessageBoxCritical
                : icon == MessageIcon::Question ? QStyle::SP_MessageBoxQuestion
                                                : QStyle::SP_MessageBoxWarning;
            picture->setPixmap(style()->standardIcon(pixmap).pixmap(size, size));
            picture->setAlignment(Qt::AlignTop);
            body->addWidget(picture);
            iconRoom = size + std::max(body->spacing(), 0);
        }
        const QString full = displayText(text);
        auto* label = new BoxText(full, shortenedLongWords(full, QFontMetrics(font())));
        label->setObjectName(QStringLiteral("messageText"));
        body->addWidget(label, 1, Qt::AlignTop | Qt::AlignLeft);

        std::vector<std::pair<QString, MessageAnswer>> choices;
        if (buttons == MessageButtons::Ok) {
            choices = {{tr("OK"), MessageAnswer::Ok}};
        } else if (buttons == MessageButtons::YesNo) {
            choices = {{tr("&Yes"), MessageAnswer::Yes}, {tr("&No"), MessageAnswer::No}};
        } else {
            choices = {{tr("&Abort"), MessageAnswer::Abort},
                       {tr("&Retry"), MessageAnswer::Retry},
                       {tr("&Ignore"), MessageAnswer::Ignore}};
        }
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            auto* button = new QPushButton(choices[i].first);
            const MessageAnswer answer = choices[i].second;
            connect(button, &QPushButton::clicked, this, [this, answer] {
                answer_ = answer;
                accept();
            });
            if (i == 0) {
                button->setDefault(true);
                button->setFocus();
            }
            row->addWidget(button);
        }
        row->addStretch(1);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(body);
        layout->addLayout(row);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        label->fitWithin(widestContents(owner, *layout) - iconRoom);
    }

    MessageAnswer answer() const { return answer_; }

protected:
    // Esc and the close button answer OK, or No; Abort, Retry, Ignore must be answered.
    void reject() override {
        if (escapeAnswers_) {
            QDialog::reject();
        }
    }

private:
    bool escapeAnswers_;
    MessageAnswer answer_;  // until a button is pressed: what Esc answers
};

// The input box: the prompt above a field holding the default text, OK (the default) and
// Cancel. Never wider than the screen it opens on: a long prompt wraps and a long text
// scrolls in its field, so that the buttons stay in reach.
class InputDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(InputDialog)

public:
    InputDialog(QWidget* owner, const QString& prompt, const QString& defaultText) : QDialog(owner) {
        setObjectName(QStringLiteral("inputBox"));
        setWindowTitle(kAppTitle);
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

        auto* label = new BoxText(displayText(prompt));
        label->setObjectName(QStringLiteral("inputPrompt"));
        field_ = new QLineEdit(defaultText);
        field_->setObjectName(QStringLiteral("inputText"));
        // Named by its prompt, as the label of a plain input box would name it: the prompt is
        // no label, and a screen reader would otherwise hear an unnamed field.
        field_->setAccessibleName(displayText(prompt).split(u'\n', Qt::SkipEmptyParts).join(u' '));
        field_->selectAll();

        auto* ok = new QPushButton(tr("OK"));
        ok->setDefault(true);
        auto* cancel = new QPushButton(tr("Cancel"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(ok);
        row->addWidget(cancel);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(field_);
        layout->addLayout(row);

        // As wide as the prompt or the text needs, within the screen; at least as wide as a
        // plain input box.
        const int widest = widestContents(owner, *layout);
        label->fitWithin(widest);
        const QFontMetrics metrics(field_->font());
        const int wanted =
            std::max({kNarrowest, label->width(),
                      metrics.horizontalAdvance(defaultText) + 4 * metrics.averageCharWidth()});
        const QMargins margins = layout->contentsMargins();
        setMaximumWidth(widest + margins.left() + margins.right());
        resize(std::min(wanted, widest) + margins.left() + margins.right(), sizeHint().height());
        field_->setFocus();
    }

    QString text() const { return field_->text(); }

private:
    static constexpr int kNarrowest = 320;
    QLineEdit* field_;
};

}  // namespace

MessageAnswer QtDialogs::message(QWidget* owner, const QString& text, MessageButtons buttons,
                                 MessageIcon icon) {
    MessageDialog box(owner, text, buttons, icon);
    QTimer::singleShot(0, &box, [&box] {
        QAccessibleEvent alert(&box, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    });
    box.exec();
    return box.answer();
}

QString QtDialogs::input(QWidget* owner, const QString& prompt, const QString& defaultText) {
    InputDialog box(owner, prompt, defaultText);
    return box.exec() == QDialog::Accepted ? box.text() : QString();
}

StepAnswer stepAnswerOf(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Retry:
            return StepAnswer::Retry;
        case MessageAnswer::Ignore:
            return StepAnswer::Ignore;
        case MessageAnswer::Abort:
        case MessageAnswer::Ok:
        case MessageAnswer::Yes:
        case MessageAnswer::No:
            break;
    }
    return StepAnswer::Abort;
}

}  // namespace korvane
