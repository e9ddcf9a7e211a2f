#pragma once

#include "RunOverrides.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// Unsaved edits kept on disk as they are made, so that a crash, a killed process or a
// power cut takes none of them: per model file, one small file of the values its edited
// parts hold now, as --set writes them. While a window holds a model's edits it holds the
// file's lock, so another window of the same model neither offers nor overwrites them;
// a lock whose process is gone is stale, and its edits are offered when the model opens.
class EditJournal {
public:
    EditJournal();
    // Leaves the file: only drop() removes it.
    ~EditJournal();
    EditJournal(const EditJournal&) = delete;
    EditJournal& operator=(const EditJournal&) = delete;

    // Where the files lie: the user's application data, unless a test chose another.
    static QString folder();
    static void setFolder(const QString& folder);

    // Writes what the edits have made of the model at modelPath, replacing what it held.
    // Returns why not; what was written before then stays.
    std::optional<QString> keep(const QString& modelPath, const std::vector<StartValue>& values);
    // The edits are saved or discarded: the file goes.
    void drop();
    // Lets go of the file and its lock, leaving the edits to be offered again.
    void release();

    struct LeftBehind {
        std::vector<StartValue> values;
        bool modelChanged = false;  // the model file differs from the one they were made on
        QStringList unreadable;  // lines that are no value, left out
    };
    // Edits that a window which ended without saving them left for modelPath. This
    // journal takes them over with their lock, to keep or drop; nothing when there are
    // none, or when the window that made them still runs.
    std::optional<LeftBehind> takeOver(const QString& modelPath);

private:
    bool lockFor(const QString& modelPath);

    QString model_;  // the model whose edits this journal holds, if any
    qint64 modelSize_ = -1;
    QDateTime modelModified_;
    std::unique_ptr<QLockFile> lock_;
};
