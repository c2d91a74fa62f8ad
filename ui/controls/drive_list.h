#pragma once
// The drive list: a drop-down list of the system's drives (on Linux, mount points).

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

class DriveList : public QComboBox {
    Q_OBJECT
public:
    // Where the list reads the drives from; systemDrives() unless told otherwise.
    using DriveSource = std::function<std::vector<std::string>()>;

    // What the list shows after a drive's mount point (its label and size, as file managers
    // show them): the system's volumes are described, drives from another source not.
    using Describe = std::function<QString(const std::string& drive)>;

    explicit DriveList(QWidget* parent = nullptr, DriveSource source = {}, Describe describe = {});

    // The drive selected, as a text that the folder list takes as a path.
    std::string drive() const { return drive_; }
    // Selects `drive` (listing it if the list lacks it). A drive other than the one selected
    // raises Change before this returns; the drive already selected raises nothing.
    void setDrive(const std::string& drive);
    // Reads the system's drives again; the selection stays and nothing is raised.
    void refresh();

signals:
    // The selected drive changed, by a set or by the user's pick.
    void Change();

private:
    void fill(const std::vector<std::string>& drives);
    int indexOfDrive(const std::string& drive) const;
    void addDrive(const std::string& drive);

    DriveSource source_;
    Describe describe_;
    std::string drive_;
};

}  // namespace korvane
