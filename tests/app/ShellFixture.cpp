/*
 * Implements the fakes and the Shell fixture declared in the header. Queued answers stand in for
 * file dialogs and message boxes, and every request is kept so tests can check what the frame
 * asked. Shell builds a fresh document and a CMainFrame over those fakes and drives the frame by
 * command id. The free helpers build data paths and reset stored state.
 */
#include "ShellFixture.h"

#include "AppSettings.h"
#include "CFileView.h"
#include "CViewTree.h"
#include "EditJournal.h"

#include <QAction>
#include <QDir>
#include <QTest>

// Records the request first, so it is kept even when no answer is queued. An empty queue gives an
// empty string as the dialog's result.
QString ScriptedFileChooser::next(const FileRequest& request)
{
    requests.append(request);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileChooser::openFile(QWidget*, const FileRequest& request)
{
    return next(request);
}

QString ScriptedFileChooser::saveFile(QWidget*, const FileRequest& request)
{
    return next(request);
}

void RecordedMessages::inform(QWidget*, const QString& caption, const QString& text)
{
    shown.append({caption, text});
}

void RecordedMessages::warn(QWidget*, const QString& caption, const QString& text)
{
    shown.append({caption, text});
}

// With no queued answer this returns the question's escapeChoice, so a test that queues nothing
// gets the escape behaviour.
int RecordedMessages::ask(QWidget*, const Question& question)
{
    asked.append(question);
    return answers.isEmpty() ? question.escapeChoice : answers.takeFirst();
}

// The document gets onNewDocument before the frame is built from it. frame is declared after
// document, files and messages, so it is destroyed before them.
Shell::Shell()
{
    document.onNewDocument();
    frame = std::make_unique<CMainFrame>(document, files, messages);
}

void Shell::openThroughDialog(const QString& path)
{
    // The path is queued before the trigger so that the frame's open-file request takes it.
    files.answers.append(path);
    trigger(57601);
}

void Shell::trigger(int commandId)
{
    QAction* action = frame->action(commandId);
    // On a missing action QVERIFY2 records the failure and returns from this helper only; the
    // calling test goes on.
    QVERIFY2(action, qPrintable(QStringLiteral("no action for command %1").arg(commandId)));
    action->trigger();
}

QStringList Shell::topLevelLabels() const
{
    QStringList labels;
    const CViewTree* tree = frame->fileView()->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        labels.append(tree->topLevelItem(i)->text(0));
    return labels;
}

QStringList Shell::childLabels(const QTreeWidgetItem* item)
{
    QStringList labels;
    // A null item yields an empty list rather than being dereferenced.
    for (int i = 0; item && i < item->childCount(); ++i)
        labels.append(item->child(i)->text(0));
    return labels;
}

// Returns the first top-level item whose column-0 text equals label, or nullptr when none does.
QTreeWidgetItem* Shell::topLevelItem(const QString& label) const
{
    const CViewTree* tree = frame->fileView()->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == label)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

QString testData(const char* name)
{
    // The macro is a string literal set by the build, joined with "/" at compile time.
    return QStringLiteral(BRENNIC_TEST_DATA "/") + QString::fromLatin1(name);
}

QString example(const char* name)
{
    return QStringLiteral(BRENNIC_EXAMPLES "/") + QString::fromLatin1(name);
}

void clearSettings()
{
    // The store is cleared and synced so the empty state is on disk before any frame reads it;
    // then the whole folder of kept edits is removed.
    QSettings settings = AppSettings::open();
    settings.clear();
    settings.sync();
    QDir(EditJournal::folder()).removeRecursively();
}
