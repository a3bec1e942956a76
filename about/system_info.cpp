/*
 * Looks up programs on PATH and starts the first system information tool found there, or tells the
 * user that there is none.
 */
#include "about/system_info.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/process.h"
#include "ui/message_seam.h"

namespace marlquin::about {

bool GetKeyValue(KeyRoot root, const std::string& keyName, const std::string& subKeyRef, std::string& keyVal) {
    keyVal.clear();
    // A name with a slash is a path, not a key to search PATH for.
    if (root != KeyRoot::Programs || subKeyRef != "PATH" || keyName.find('/') != std::string::npos) return false;
    std::string path = platform::findProgram(keyName);
    if (path.empty()) return false;
    keyVal = std::move(path);
    return true;
}

void StartSysInfo(QWidget* owner) {
    for (std::string_view tool : kSystemInfoTools) {
        std::string path;
        if (!GetKeyValue(KeyRoot::Programs, std::string(tool), "PATH", path)) continue;
        // A tool that is found but does not start ends the search: the later ones are not tried.
        if (QProcess::startDetached(QString::fromStdString(path), QStringList())) return;
        break;
    }
    ui::showMessage(owner, kSystemInfoUnavailable, Buttons::OK);
}

}  // namespace marlquin::about
