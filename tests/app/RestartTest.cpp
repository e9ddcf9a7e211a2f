/*
 * Checks what the application carries from one main frame to the next through the settings store:
 * the dock and toolbar layout, and the recent-file entries in the first menu, with their order,
 * their cap, their whole paths and the dropping of one that no longer opens. Each test builds a
 * first Shell in an inner scope, so that shell's frame is destroyed before a second Shell reads
 * the settings back. init empties the store first, so no test sees another's state.
 */
#include "CFileView.h"
#include "CPropertiesWnd.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Collects the visible, enabled recent-file actions of the frame's first menu, in menu order, by
// data ids in the half-open range 57616 to 57620. That range holds four ids, so at most four
// entries come back. An empty list means no recent file is shown.
QList<QAction*> recentEntries(const CMainFrame& frame)
{
    QList<QAction*> entries;
    // Requires a menu bar with at least one action, and that action must carry a menu.
    const QMenu* file = frame.menuBar()->actions().constFirst()->menu();
    for (QAction* action : file->actions()) {
        const int id = action->data().toInt();
        if (id >= 57616 && id < 57620 && action->isVisible() && action->isEnabled())
            entries.append(action);
    }
    return entries;
}

}

class RestartTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each one starts with empty settings and no kept edits.
    void init() { clearSettings(); }

    void layoutSurvivesARestart()
    {
        {
            // The scope ends this shell, including its frame's close and destruction, before the
            // second shell is built. The second shell therefore reads whatever the first frame
            // stored on its way out.
            Shell first;
            first.frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(first.frame.get()));
            first.frame->propertiesPane()->hide();
            first.frame->addDockWidget(Qt::RightDockWidgetArea, first.frame->fileView());
            first.frame->addToolBar(Qt::BottomToolBarArea, first.frame->standardToolBar());
            first.frame->close();
        }
        Shell second;
        second.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.frame.get()));
        QVERIFY(second.frame->propertiesPane()->isHidden());
        QCOMPARE(second.frame->dockWidgetArea(second.frame->fileView()), Qt::RightDockWidgetArea);
        QCOMPARE(second.frame->toolBarArea(second.frame->standardToolBar()), Qt::BottomToolBarArea);
        QVERIFY(!second.frame->action(150)->isChecked());
    }

    void recentFilesSurviveARestartAndReopenTheirModel()
    {
        QTemporaryDir dir;
        QStringList copies;
        // Five copies of one example are opened in turn. That is one more than the four recent
        // slots, so the oldest, model0, must fall off the list.
        for (int i = 0; i < 5; ++i) {
            copies.append(dir.filePath(QStringLiteral("model%1.xml").arg(i)));
            QVERIFY(QFile::copy(example("worked.xml"), copies.constLast()));
        }
        {
            Shell first;
            for (const QString& copy : copies)
                first.openThroughDialog(copy);
        }
        Shell second;
        const QList<QAction*> entries = recentEntries(*second.frame);
        QCOMPARE(entries.size(), 4);
        // The newest entry comes first: entry 0 is model4 with accelerator &1, and entry 3 is
        // model1, the fourth newest.
        QVERIFY(entries[0]->text().startsWith(QStringLiteral("&1 ")));
        QVERIFY(entries[0]->text().endsWith(QStringLiteral("model4.xml")));
        QVERIFY(entries[3]->text().endsWith(QStringLiteral("model1.xml")));

        // Entry 2 is model2. Triggering it loads that file, which then moves to the top of the
        // list.
        entries[2]->trigger();
        QCOMPARE(second.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));
        QCOMPARE(second.frame->windowTitle(), QStringLiteral("model2.xml - Brennic"));
        QVERIFY(recentEntries(*second.frame)[0]->text().endsWith(QStringLiteral("model2.xml")));
    }

    void aModelOpenedByARelativePathIsRememberedByItsWholePath()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(example("worked.xml"), dir.filePath(QStringLiteral("model.xml"))));
        // The working directory is restored straight after openFile and before the opened check.
        // If that check fails and returns early, later tests are not left inside the temporary
        // folder.
        const QString started = QDir::currentPath();
        {
            Shell first;
            QVERIFY(QDir::setCurrent(dir.path()));
            const bool opened = first.frame->openFile(QStringLiteral("model.xml"));
            QVERIFY(QDir::setCurrent(started));
            QVERIFY(opened);
            QCOMPARE(first.frame->recentFiles().paths(), QStringList{QDir(dir.path()).absoluteFilePath("model.xml")});
        }
        // This shell runs in the original directory, so only a whole remembered path can find
        // model.xml. No message shown means the open succeeded.
        Shell second;  // started elsewhere
        recentEntries(*second.frame)[0]->trigger();
        QVERIFY(second.messages.shown.isEmpty());
        QCOMPARE(second.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));
    }

    void aRecentFileThatNoLongerOpensIsReportedAndDropped()
    {
        QTemporaryDir dir;
        const QString gone = dir.filePath(QStringLiteral("gone.xml"));
        QVERIFY(QFile::copy(example("worked.xml"), gone));
        Shell shell;
        shell.openThroughDialog(gone);
        // The file is removed after it was recorded, so its entry can no longer open it. Exactly
        // one message is expected, the entry disappears, and the model loaded before stays in the
        // tree.
        QVERIFY(QFile::remove(gone));
        recentEntries(*shell.frame)[0]->trigger();
        QCOMPARE(shell.messages.shown.size(), 1);
        QVERIFY(recentEntries(*shell.frame).isEmpty());
        QCOMPARE(shell.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));
    }
};

// Registers the suite with TestSuites so that main runs it.
BRENNIC_TEST_SUITE(RestartTest)

#include "RestartTest.moc"
