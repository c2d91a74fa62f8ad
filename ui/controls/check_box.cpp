/*
 * Builds a QCheckBox from its caption and parent, adding no state.
 */
#include "ui/controls/check_box.h"

namespace korvane {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

}  // namespace korvane
