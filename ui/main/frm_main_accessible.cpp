#include "ui/main/frm_main_accessible.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>
#include <mutex>

namespace korvane {
namespace {

// The window as a screen reader sees it. The toolkit's own answer lists every child widget,
// hidden ones included (only marked invisible); a control the window never shows is no
// part of what the user can reach.
class ShownControlsAccessible : public QAccessibleWidget {
public:
    explicit ShownControlsAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    int childCount() const override { return int(shownControls().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> controls = shownControls();
        return index >= 0 && index < controls.size() ? QAccessible::queryAccessibleInterface(controls[index])
                                                     : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() != nullptr && child->object()->isWidgetType()
                   ? int(shownControls().indexOf(static_cast<QWidget*>(child->object())))
                   : -1;
    }

private:
    QList<QWidget*> shownControls() const {
        QList<QWidget*> controls;
        for (QObject* child : widget()->children()) {
            if (child->isWidgetType()) {
                auto* control = static_cast<QWidget*>(child);
                if (!control->isWindow() && !control->isHidden()) {
                    controls.append(control);
                }
            }
        }
        return controls;
    }
};

// The drive list. On Linux the toolkit names a combo box by its current text and leaves its
// label to a relation with a QLabel, which the drive list has none of: here its name is its
// accessible name ("Drive") and the drive shown is its value, read out as "Drive, combo
// box, /".
class DriveListAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DriveListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    // The drive shown is also the list's text (AT-SPI has no value text for a combo box of
    // this kind; a screen reader reads the text).
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = list()->currentText();
        const int end = endOffset < 0 || endOffset > all.size() ? int(all.size()) : endOffset;
        return startOffset >= 0 && startOffset <= end ? all.mid(startOffset, end - startOffset) : QString();
    }
    int characterCount() const override { return int(list()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? list()->currentText() : QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        return QStringList(showMenuAction()) << QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            list()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* frmMainAccessible(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("korvane::frmMain")) {
        return new ShownControlsAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("korvane::DriveList")) {
        return new DriveListAccessible(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

}  // namespace

void installFrmMainAccessible() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(frmMainAccessible); });
}

}  // namespace korvane
