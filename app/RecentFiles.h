#pragma once

#include <QString>
#include <QStringList>

// The most recently used model files, newest first, kept in the settings store.
class RecentFiles {
public:
    static constexpr int Capacity = 4;

    // Reads the list from the settings store.
    RecentFiles();

    const QStringList& paths() const { return paths_; }
    // Moves the path to the front, dropping the oldest beyond the capacity.
    void add(const QString& path);
    void remove(const QString& path);

private:
    void store() const;
    QStringList paths_;
};
