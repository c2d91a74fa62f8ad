#include "ui/controls/drive_list.h"

#include <QSignalBlocker>

#include "core/text.h"
#include "fs/drives.h"
#include "ui/controls/qt_text.h"

namespace korvane {
namespace {

QByteArray bytes(const std::string& s) {
    return {s.data(), static_cast<qsizetype>(s.size())};
}

}  // namespace

DriveList::DriveList(QWidget* parent, DriveSource source)
    : QComboBox(parent), source_(source ? std::move(source) : DriveSource(systemDrives)) {
    setEditable(false);
    fill(source_());
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QByteArray picked = itemData(index).toByteArray();
        const std::string drive(picked.constData(), static_cast<std::size_t>(picked.size()));
        if (drive != drive_) {
            drive_ = drive;
            emit Change();
        }
    });
}

void DriveList::fill(const std::vector<std::string>& drives) {
    const QSignalBlocker quiet(this);
    QComboBox::clear();
    for (const std::string& d : drives) {
        addDrive(d);
    }
    if (!drive_.empty()) {
        if (indexOfDrive(drive_) < 0) {
            addDrive(drive_);
        }
        setCurrentIndex(indexOfDrive(drive_));
    } else if (count() > 0) {
        const QByteArray first = itemData(0).toByteArray();
        drive_.assign(first.constData(), static_cast<std::size_t>(first.size()));
        setCurrentIndex(0);
    }
}

int DriveList::indexOfDrive(const std::string& drive) const {
    return findData(bytes(drive));
}

void DriveList::addDrive(const std::string& drive) {
    addItem(shownText(decodeFileName(drive)), bytes(drive));
}

void DriveList::setDrive(const std::string& drive) {
    if (drive == drive_) {
        return;
    }
    {
        const QSignalBlocker quiet(this);
        if (indexOfDrive(drive) < 0) {
            addDrive(drive);
        }
        setCurrentIndex(indexOfDrive(drive));
    }
    drive_ = drive;
    emit Change();
}

void DriveList::refresh() {
    fill(source_());
}

}  // namespace korvane
