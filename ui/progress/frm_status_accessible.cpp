/*
 * Lets assistive tools read the run's progress, through a factory that Qt asks for an object's
 * accessible interface. For the bar's track inside a frmStatus it makes an adapter, for other
 * objects nothing. The adapter stores no progress itself: queries go to the track's parent window
 * and read its current title or fraction.
 */
#include "ui/progress/frm_status_accessible.h"

#include <QAccessibleWidget>
#include <cmath>
#include <mutex>

#include "ui/progress/frm_status.h"

namespace korvane {
namespace {

// The track of the bar (Shape1), as a progress bar from 0 to 100 per cent: what the bar
// drawn over it shows.
class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(QWidget* track) : QAccessibleWidget(track, QAccessible::ProgressBar) {}

    // Qt reaches the value methods through this cast; without it the track would have the role but
    // no readable value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return QStringLiteral("%1%").arg(percent());
        }
        if (t == QAccessible::Name) {
            return statusWindow() != nullptr ? statusWindow()->Title() : QString();
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant&) override {}  // the run alone moves the bar
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    frmStatus* statusWindow() const { return qobject_cast<frmStatus*>(widget()->parentWidget()); }
    // Rounds to the nearest whole per cent: 0.376 gives 38. The window clamps only above 1.0, so a
    // negative fraction is raised to 0 here.
    int percent() const {
        const frmStatus* w = statusWindow();
        const double fraction = w != nullptr ? w->Progress() : 0.0;
        return static_cast<int>(std::lround(std::max(0.0, fraction) * 100.0));
    }
};

QAccessibleInterface* frmStatusAccessible(const QString& className, QObject* object) {
    // The name tells the track from the window's other RectangleShapes; the parent check ensures
    // that the adapter starts out under a frmStatus.
    if (className == QLatin1String("korvane::RectangleShape") && object != nullptr &&
        object->objectName() == QLatin1String("Shape1") &&
        qobject_cast<frmStatus*>(static_cast<QWidget*>(object)->parentWidget()) != nullptr) {
        return new ProgressBarAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void installFrmStatusAccessible() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(frmStatusAccessible); });
}

}  // namespace korvane
