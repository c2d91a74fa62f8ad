#include "ui/controls/app_icon.h"

// The icons are compiled into this static library; a static library's resources must be
// registered by hand, and Q_INIT_RESOURCE must stand outside any namespace.
static void registerIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace korvane {

QIcon appIcon() {
    registerIcons();
    QIcon icon;
    icon.addFile(QStringLiteral(":/korvane/icon-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/korvane/icon-32.png"), QSize(32, 32));
    return icon;
}

}  // namespace korvane
