/*
 * Keeps a drop-down of mount points in step with drive_, the raw path that decides the selection.
 * Construction and refresh() both go through fill(), which rebuilds the rows around drive_ without
 * a signal. A user's pick and setDrive() store the new drive before raising Change, so a slot
 * calling drive() gets the new value.
 */
#include "ui/controls/drive_list.h"

#include <QLocale>
#include <QSignalBlocker>

#include "core/text.h"
#include "fs/drives.h"
#include "fs/mount_table.h"
#include "fs/volume_labels.h"
#include "ui/controls/qt_text.h"

namespace korvane {
namespace {

QByteArray bytes(const std::string& s) {
    return {s.data(), static_cast<qsizetype>(s.size())};
}

}  // namespace

namespace {

// "STICK, 16 GB" for the volume mounted at `drive`, "16 GB" for one without a label.
QString describeSystemVolume(const std::string& drive) {
    std::string device;
    for (const Mount& mount : currentMounts()) {
        if (mount.mountPoint == drive) {
            device = mount.device;  // the last mount there is the one seen
        }
    }
    const VolumeInfo info = volumeInfo(drive, device);
    QStringList parts;
    if (!info.label.empty()) {
        parts << shownText(decodeFileName(info.label));
    }
    // Counted in powers of 1000 with one decimal: 1,500,000,000 bytes read "1.5 GB" in an English
    // locale.
    if (info.size) {
        parts << QLocale().formattedDataSize(static_cast<qint64>(*info.size), 1, QLocale::DataSizeSIFormat);
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

DriveList::DriveList(QWidget* parent, DriveSource source, Describe describe)
    : QComboBox(parent),
      source_(source ? std::move(source) : DriveSource(systemDrives)),
      describe_(describe ? std::move(describe)
                : source ? Describe()
                         : Describe(describeSystemVolume)) {
    setEditable(false);
    fill(source_());
    // activated follows the user's choice only, but also comes when the same row is picked again,
    // hence the comparison.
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
    // With drive_ "/b" and a new list of "/a" and "/c", "/b" is added as a third row and selected.
    // Only an empty drive_ takes the first row; with no rows it stays empty.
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
    QString text = shownText(decodeFileName(drive));
    if (describe_) {
        if (const QString about = describe_(drive); !about.isEmpty()) {
            text += QStringLiteral("  (") + about + QStringLiteral(")");
        }
    }
    addItem(text, bytes(drive));
}

void DriveList::setDrive(const std::string& drive) {
    if (drive == drive_) {
        return;
    }
    {
        // The blocker silences the whole object, Change included, so its scope must end before the
        // emit below.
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
