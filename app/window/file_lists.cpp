/*
 * Fills three lists for choosing files: a drive list of root folders, a folder list showing the
 * way down to the open folder, and a file list filtered by a pattern. The first two announce
 * changes by signals, driveChanged and pathChanged, and the file list is refilled through its
 * setPath. Entries of the folder list carry their full path as item data, because their text is
 * indented for display.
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
    // Collected as bytes and converted at the end, so that a UTF-8 character of several bytes
    // stays whole.
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal
                // digits after it is kept as it stands.
                path += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return QString::fromStdString(path);
}

bool underUserMounts(const QString& path) {
    for (const char* top : {"/media/", "/mnt/", "/run/media/"})
        if (path.startsWith(QLatin1String(top))) return true;
    return false;
}

// The slash after root keeps "/home/ab" from counting as inside "/home/a". The root "/" needs its
// own case, since adding a slash would make it "//".
bool isWithin(const QString& path, const QString& root) {
    if (root == QLatin1String("/")) return path.startsWith('/');
    return path == root || path.startsWith(root + '/');
}

}  // namespace

QStringList driveRoots(std::string_view mountTable, const QString& home) {
    QStringList roots{QStringLiteral("/")};
    // cleanPath takes off a trailing slash, which isWithin would otherwise double.
    if (!home.isEmpty() && home != QLatin1String("/")) roots << QDir::cleanPath(home);
    while (!mountTable.empty()) {
        // The last line may lack a newline: find then gives npos, which is cut to the table's size
        // before 1 is added below.
        const std::size_t end = std::min(mountTable.find('\n'), mountTable.size());
        const std::string_view line = mountTable.substr(0, end);
        mountTable.remove_prefix(std::min(end + 1, mountTable.size()));
        const std::size_t first = line.find(' ');
        if (first == std::string_view::npos) continue;
        const std::string_view rest = line.substr(first + 1);
        // The mount point is the second field of a line, between the first blank and the next.
        const QString point = unescapedMountPoint(rest.substr(0, rest.find(' ')));
        if (underUserMounts(point) && !roots.contains(point)) roots << point;
    }
    return roots;
}

// When the mount table cannot be opened, the list still has "/" and the home folder.
DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    QByteArray table;
    if (mounts.open(QIODevice::ReadOnly)) table = mounts.readAll();
    addItems(driveRoots(std::string_view(table.constData(), static_cast<std::size_t>(table.size())), QDir::homePath()));
    // activated comes only from the user's choice, not from setCurrentIndex; so setDrive emits
    // driveChanged itself, and setDriveOf changes the entry silently.
    connect(this, &QComboBox::activated, this, [this](int index) { emit driveChanged(itemText(index)); });
}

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
        // Copied out now, because the item may be gone when the queued call runs.
        const QString folder = item->data(Qt::UserRole).toString();
        QMetaObject::invokeMethod(this, [this, folder] { setPath(folder); }, Qt::QueuedConnection);
    });
}

bool FolderList::setPath(const QString& folder) {
    const QFileInfo info(folder);
    // An empty text is refused by name, since QDir takes it for the current folder. On false the
    // list and the open folder stay as they were.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !QDir(folder).isReadable()) return false;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    // Opening the folder that is open already neither refills the list nor emits, so handlers that
    // set each other's path come to rest.
    if (clean == path_) return true;
    // Set before fill, which builds the list from path_.
    path_ = clean;
    fill();
    emit pathChanged(path_);
    return true;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QListWidgetItem* item = currentItem();
    // Enter has nothing to open here, so the event is ignored and passes on to the parent widget.
    if (enter && (item == nullptr || item->data(Qt::UserRole).toString() == path_)) {
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
    // Enter has opened a folder, so it is kept from the parent, whatever the base class left the
    // event as.
    if (enter) event->accept();
}

// The folders from the root down to the open one, each indented one step further, then its
// subfolders one more step in; the open folder is the current entry.
void FolderList::fill() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    // For "/a/b" this collects "/", "/a" and "/a/b", shown with 0, 2 and 4 blanks; the subfolders
    // get 6. The second test ends the walk where a path is its own parent.
    for (QString p = path_;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == QLatin1String("/") || QFileInfo(p).path() == p) break;
    }
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, ' ') + name, this);
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // Done before the subfolders are added, while the open folder is still the last row.
    setCurrentRow(count() - 1);
    const QStringList subfolders =
        QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& sub : subfolders) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, ' ') + sub, this);
        item->setData(Qt::UserRole, QDir(path_).filePath(sub));
    }
}

FileList::FileList(const QString& pattern, QWidget* parent) : QListWidget(parent), pattern_(pattern) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Refills even for the same folder, so calling it again shows files that have come or gone. A
// folder that does not exist gives an empty list.
void FileList::setPath(const QString& folder) {
    path_ = folder;
    clear();
    QDir dir(folder);
    dir.setNameFilters({pattern_});  // matched without regard to case
    addItems(dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware));
}

// The current entry, which with several files selected is just one of them; empty when there is
// none.
QString FileList::fileName() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->text() : QString();
}

}  // namespace marlquin::window
