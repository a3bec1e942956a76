#pragma once
// The drive, folder and file lists of the main window, as a desktop user expects them on Linux:
// the drives are the roots of the file systems a user works on, the folder list shows the path
// from the root down to the folder and the folder's subfolders, the file list the folder's files
// that match a pattern, without regard to case.
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QHash>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <string_view>

namespace marlquin::window {

// "/", the home folder, then the mount points under /media, /mnt and /run/media named in a mount
// table (the text of /proc/self/mounts), each once, in that order.
QStringList driveRoots(std::string_view mountTable, const QString& home);

// Names in the order a person reads them: digits as numbers ("m_2" before "m_10"), case aside.
void sortNaturally(QStringList& names);

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    QString drive() const { return currentText(); }
    // Shows the drive whose root holds the path (the longest root that is a prefix of it), and
    // makes the path that drive's current folder.
    bool setDriveOf(const QString& path);
    // The folder last shown on the drive, or its root.
    QString currentFolderOf(const QString& root) const { return currentFolders_.value(root, root); }
    // Shows the drive named; false, and no change, when no drive has that root.
    bool setDrive(const QString& root);

signals:
    void driveChanged(const QString& root);

private:
    QHash<QString, QString> currentFolders_;
};

class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Opens a folder; false, and no change, when it is not a folder that can be listed.
    bool setPath(const QString& folder);
    // Reads the open folder again, keeping the entry that is current.
    void refresh();

signals:
    void pathChanged(const QString& folder);

protected:
    // Enter opens the current entry's folder; on the open folder itself it is left to the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    QString path_;
};

class FileList : public QListWidget {
    Q_OBJECT
public:
    FileList(const QString& pattern, QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Shows the folder's files and follows the folder from then on: files that come, go or are
    // renamed appear and go at once.
    void setPath(const QString& folder);
    // Reads the folder again; the selected and the current entries that are still there stay so.
    void refresh();
    // The name of the current entry, or "" when there is none.
    QString fileName() const;

private:
    QStringList namesInFolder() const;
    QString pattern_;
    QString path_;
    QFileSystemWatcher watcher_;
};

}  // namespace marlquin::window
