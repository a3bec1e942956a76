/*
 * Fills the drive, folder and file lists from the file system and keeps their selections steady
 * while they are refilled. Drives come from the mount table, and folder and file names go through
 * one natural sort. Each list announces or restores its own state: the drive and folder lists emit
 * a signal when another place is opened, while the file list follows its folder through a watcher
 * and rebuilds itself only when the names differ.
 */
#include "app/window/file_lists.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace marlquin::window {

namespace {

// Mount tables write a blank, a tab, a newline and a backslash in a path as octal escapes.
QString unescapedMountPoint(std::string_view field) {
    // Bytes are gathered first and decoded as UTF-8 at the end, so a character of several bytes
    // stays whole.
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank.
                path += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return QString::fromStdString(path);
}

// The closing slash in each prefix keeps out /mnt itself and names such as /mnt2.
bool underUserMounts(const QString& path) {
    for (const char* top : {"/media/", "/mnt/", "/run/media/"})
        if (path.startsWith(QLatin1String(top))) return true;
    return false;
}

// The added slash keeps /media/disk2 from counting as inside /media/disk. The root needs its own
// case, because adding a slash to it would give "//".
bool isWithin(const QString& path, const QString& root) {
    if (root == QLatin1String("/")) return path.startsWith('/');
    return path == root || path.startsWith(root + '/');
}

}  // namespace

QStringList driveRoots(std::string_view mountTable, const QString& home) {
    QStringList roots{QStringLiteral("/")};
    if (!home.isEmpty() && home != QLatin1String("/")) roots << QDir::cleanPath(home);
    while (!mountTable.empty()) {
        // Without a newline find gives npos, which is cut to the table's size; the last line is
        // then read whole and the loop ends.
        const std::size_t end = std::min(mountTable.find('\n'), mountTable.size());
        const std::string_view line = mountTable.substr(0, end);
        mountTable.remove_prefix(std::min(end + 1, mountTable.size()));
        // The mount point is the second field: "/dev/sdb1 /media/disk ext4 rw" gives /media/disk.
        // Lines without a blank are skipped.
        const std::size_t first = line.find(' ');
        if (first == std::string_view::npos) continue;
        const std::string_view rest = line.substr(first + 1);
        const QString point = unescapedMountPoint(rest.substr(0, rest.find(' ')));
        if (underUserMounts(point) && !roots.contains(point)) roots << point;
    }
    return roots;
}

namespace {

// Runs of digits compare as numbers, the rest letter by letter without regard to case; names
// equal so by their text.
bool naturallyBefore(const QString& a, const QString& b) {
    // Two positions are needed, since runs of digits that are equal as numbers can differ in
    // length, as 7 and 007 do.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i, startB = j;
            while (i < a.size() && a[i].isDigit()) ++i;
            while (j < b.size() && b[j].isDigit()) ++j;
            QStringView digitsA = QStringView(a).mid(startA, i - startA);
            QStringView digitsB = QStringView(b).mid(startB, j - startB);
            while (digitsA.size() > 1 && digitsA.front() == u'0') digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0') digitsB = digitsB.mid(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. No conversion takes place, so a run of any length is
            // handled: for "a2" and "a010" the runs are 2 and 10, and "a2" comes first.
            if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size();
            if (const int order = digitsA.compare(digitsB); order != 0) return order < 0;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // One name has run out: the one with less left comes first, so "m" is before "m2".
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Names such as "m_02" and "m_2" get here as equals; comparing their text gives them a fixed
    // order.
    return a < b;
}

}  // namespace

void sortNaturally(QStringList& names) { std::stable_sort(names.begin(), names.end(), naturallyBefore); }

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    // If the mount table cannot be opened, the list still offers the root and the home folder.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    QByteArray table;
    if (mounts.open(QIODevice::ReadOnly)) table = mounts.readAll();
    addItems(driveRoots(std::string_view(table.constData(), static_cast<std::size_t>(table.size())), QDir::homePath()));
    // activated comes from the user's choice, not from setCurrentIndex(). That is why setDriveOf()
    // is silent and setDrive() emits the signal itself.
    connect(this, &QComboBox::activated, this, [this](int index) { emit driveChanged(itemText(index)); });
}

// For /home/u/models both "/" and "/home/u" match, and the longer one wins. A path that does not
// start with a slash fits no drive and changes nothing.
bool DriveList::setDriveOf(const QString& path) {
    int best = -1;
    for (int i = 0; i < count(); ++i)
        if (isWithin(path, itemText(i)) && (best < 0 || itemText(i).size() > itemText(best).size())) best = i;
    if (best < 0) return false;
    setCurrentIndex(best);
    currentFolders_.insert(itemText(best), path);
    return true;
}

bool DriveList::setDrive(const QString& root) {
    const int index = findText(root);
    if (index < 0) return false;
    setCurrentIndex(index);
    emit driveChanged(root);
    return true;
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click or Enter opens the entry's folder, once the list is done with the event
    // (opening refills the list and so deletes the entry).
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString folder = item->data(Qt::UserRole).toString();
        // The call is queued with the folder's path, not the entry, and is dropped if the list is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this, folder] { setPath(folder); }, Qt::QueuedConnection);
    });
}

bool FolderList::setPath(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !QDir(folder).isReadable()) return false;
    // Cleaning makes different spellings of a folder equal, /a/b/../c and /a/c for instance, so
    // opening the folder that is already open neither refills the list nor emits the signal.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == path_) return true;
    path_ = clean;
    // The list is filled before the signal, so receivers see the new folder's entries.
    fill();
    emit pathChanged(path_);
    return true;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QListWidgetItem* item = currentItem();
    // On the open folder setPath() would change nothing, so Enter is passed on to the parent
    // instead.
    if (enter && (item == nullptr || item->data(Qt::UserRole).toString() == path_)) {
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
    // Accepted here so that an Enter which opened a folder does not also reach the window.
    if (enter) event->accept();
}

// The folders from the root down to the open one, each indented one step further, then its
// subfolders one more step in; the open folder is the current entry.
void FolderList::fill() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    // Climbs to the root, putting each parent in front: /home/u gives "/", "/home", "/home/u",
    // indented by 0, 2 and 4 blanks, and its subfolders by 6.
    for (QString p = path_;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == QLatin1String("/") || QFileInfo(p).path() == p) break;
    }
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, ' ') + name, this);
        // The full path goes with the entry, as the text is only an indented name.
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // Must come before the subfolders are added, while the last row is still the open folder.
    setCurrentRow(count() - 1);
    QStringList subfolders = QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNaturally(subfolders);
    for (const QString& sub : subfolders) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, ' ') + sub, this);
        item->setData(Qt::UserRole, QDir(path_).filePath(sub));
    }
}

void FolderList::refresh() {
    if (path_.isEmpty()) return;
    const int row = currentRow();
    fill();
    // If the row no longer exists, the open folder stays current, as fill() left it.
    if (row >= 0 && row < count()) setCurrentRow(row);
}

FileList::FileList(const QString& pattern, QWidget* parent) : QListWidget(parent), pattern_(pattern) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });
}

QStringList FileList::namesInFolder() const {
    QDir dir(path_);
    dir.setNameFilters({pattern_});  // matched without regard to case
    QStringList names = dir.entryList(QDir::Files, QDir::NoSort);
    sortNaturally(names);
    return names;
}

void FileList::setPath(const QString& folder) {
    // Only the folder on show is watched, so the previous one is removed first.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_ = folder;
    clear();
    addItems(namesInFolder());
    if (!folder.isEmpty()) watcher_.addPath(folder);
}

void FileList::refresh() {
    const QStringList names = namesInFolder();
    QStringList shown;
    for (int i = 0; i < count(); ++i) shown << item(i)->text();
    // The folder also changes through files that do not match the pattern; returning here leaves
    // the entries and their selection untouched.
    if (names == shown) return;
    QStringList selected;
    // Names are saved rather than entries, because clear() deletes the entries.
    for (const QListWidgetItem* entry : selectedItems()) selected << entry->text();
    const QString current = fileName();
    const QSignalBlocker quiet(this);  // no Click for entries that only come back
    clear();
    addItems(names);
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        // NoUpdate moves the current entry without selecting it; the selection is restored
        // separately from the saved names.
        if (entry->text() == current) setCurrentItem(entry, QItemSelectionModel::NoUpdate);
        entry->setSelected(selected.contains(entry->text()));
    }
}

QString FileList::fileName() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->text() : QString();
}

}  // namespace marlquin::window
