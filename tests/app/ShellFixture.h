#pragma once

#include "CBrennicDoc.h"
#include "CMainFrame.h"
#include "FileChooser.h"
#include "MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidgetItem;

// A file chooser that answers from a queue and remembers what it was asked.
class ScriptedFileChooser : public FileChooser {
public:
    QStringList answers;
    QList<FileRequest> requests;

    QString openFile(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;

private:
    QString next(const FileRequest& request);
};

// Message boxes that only record their caption and text; questions take their answers
// from a queue, and the escape answer when it is empty.
class RecordedMessages : public MessageBoxes {
public:
    struct Message {
        QString caption;
        QString text;
    };
    QList<Message> shown;
    QList<Question> asked;
    QList<int> answers;

    void inform(QWidget* parent, const QString& caption, const QString& text) override;
    void warn(QWidget* parent, const QString& caption, const QString& text) override;
    int ask(QWidget* parent, const Question& question) override;
};

// One document with its main frame, as the application makes them, over the fakes.
struct Shell {
    CBrennicDoc document;
    ScriptedFileChooser files;
    RecordedMessages messages;
    std::unique_ptr<CMainFrame> frame;

    Shell();
    // Runs the Open command with the dialog answering path.
    void openThroughDialog(const QString& path);
    void trigger(int commandId);
    // The explorer's top-level labels, and one item's child labels.
    QStringList topLevelLabels() const;
    static QStringList childLabels(const QTreeWidgetItem* item);
    QTreeWidgetItem* topLevelItem(const QString& label) const;
};

QString testData(const char* name);
QString example(const char* name);
// Empties the settings store and the unsaved edits kept on disk, as on a first start.
void clearSettings();
