/*
 * Makes temporary folders, remembers them in one list behind a mutex, and removes them in two
 * ways: those on the list at the end of the process, and those of earlier runs by name, owner and
 * age.
 */
#include "ui/viewer/external_copies.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace soronea::ui {
namespace {

// Making and sweeping share this prefix; folders under another one would not be found again.
const QString kPrefix = QStringLiteral("soronea-open-");

struct Made {
    std::mutex lock;
    std::vector<std::filesystem::path> folders;
};

Made& made() {
    static Made m;
    return m;
}

}  // namespace

QString makeExternalCopyFolder(QString* error) {
    QTemporaryDir dir(QDir::temp().filePath(kPrefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid()) {
        if (error) *error = dir.errorString();
        return {};
    }
    // Otherwise the destructor would delete the folder on return.
    dir.setAutoRemove(false);
    const std::lock_guard guard(made().lock);
    made().folders.emplace_back(dir.path().toStdString());
    return dir.path();
}

void removeExternalCopies() {
    const std::lock_guard guard(made().lock);
    for (const auto& folder : made().folders) {
        // With an error code nothing is thrown, so one failure does not stop the rest.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    made().folders.clear();
}

int removeStaleExternalCopies(std::chrono::hours age) {
    const QDir temp = QDir::temp();
    const auto before = std::chrono::system_clock::now() - age;
    int removed = 0;
    for (const QString& name : temp.entryList({kPrefix + QStringLiteral("??????")}, QDir::Dirs | QDir::Hidden)) {
        const std::string path = temp.filePath(name).toStdString();
        struct stat st {};
        // Another user's folder of the same name is theirs to keep, and a link is no folder of ours.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (std::chrono::system_clock::from_time_t(st.st_mtime) > before) continue;
        std::error_code ec;
        // On failure remove_all returns the largest value, not 0, hence the test of ec too.
        if (std::filesystem::remove_all(path, ec) > 0 && !ec) ++removed;
    }
    return removed;
}

}  // namespace soronea::ui
