/*
 * Keeps recent file paths, newest first and at most Capacity of them, under the keys File1, File2
 * and on in one settings group; every change rewrites the whole group.
 */
#include "RecentFiles.h"

#include "AppSettings.h"
#include "FileChooser.h"

namespace {

const QString Group = QStringLiteral("Recent File List");

QString keyOf(int index)
{
    // Keys count from 1, so index 0 is File1.
    return QStringLiteral("File%1").arg(index + 1);
}

}

RecentFiles::RecentFiles()
{
    QSettings settings = AppSettings::open();
    settings.beginGroup(Group);
    for (int i = 0; i < Capacity; ++i) {
        const QString path = settings.value(keyOf(i)).toString();
        // Empty and repeated stored entries are dropped on load.
        if (!path.isEmpty() && !paths_.contains(path))
            paths_.append(path);
    }
}

void RecentFiles::add(const QString& path)
{
    // The path is made whole first, so two spellings of one file leave one entry.
    const QString clean = wholePath(path);
    paths_.removeAll(clean);
    paths_.prepend(clean);
    while (paths_.size() > Capacity)
        paths_.removeLast();
    store();
}

void RecentFiles::remove(const QString& path)
{
    if (paths_.removeAll(wholePath(path)) > 0)
        store();
}

void RecentFiles::store() const
{
    QSettings settings = AppSettings::open();
    settings.beginGroup(Group);
    // Clears every key in the group, so keys past a shortened list do not linger.
    settings.remove(QString());
    for (int i = 0; i < paths_.size(); ++i)
        settings.setValue(keyOf(i), paths_[i]);
}
