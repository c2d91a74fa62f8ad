#pragma once
// A check box read as a number: 1 when checked, 0 when clear.

#include <QCheckBox>

namespace korvane {

class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit CheckBox(const QString& caption, QWidget* parent = nullptr);

    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value == 1); }
};

}  // namespace korvane
