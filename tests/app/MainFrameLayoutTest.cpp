/*
 * Checks the main frame's fixed layout: the menu bar, accelerators, standard toolbar, status bar,
 * docked panes, view switches, about box, pane focus cycling and window title. describe and
 * describeMenuBar flatten the menu bar into text lines, so the whole structure is compared in one
 * QCOMPARE. Each line carries the entry's text, its action data as the command number, and its
 * shortcut. init clears stored settings before each slot, and every slot builds a fresh Shell, so
 * no slot sees layout changes left by another.
 */
#include "CAboutDlg.h"
#include "CBrennicView.h"
#include "CViewTree.h"
#include "CFileView.h"
#include "CPropertiesWnd.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// One line per menu entry: "text|command|shortcut", "-" for a separator, "> text" for a
// submenu followed by its entries indented by two blanks.
void describe(const QMenu* menu, const QString& indent, QStringList& lines)
{
    // Separators and submenus are listed whether visible or not; plain entries only when visible,
    // so hidden actions stay out of the expected list.
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            lines.append(indent + QStringLiteral("-"));
        else if (action->menu()) {
            lines.append(indent + QStringLiteral("> ") + action->text());
            // Each level adds two blanks: an entry inside Office 2007, under Application Look,
            // under View, is indented by six.
            describe(action->menu(), indent + QStringLiteral("  "), lines);
        } else if (action->isVisible())
            lines.append(indent + QStringLiteral("%1|%2|%3").arg(action->text(), action->data().toString(),
                                                                 action->shortcut().toString()));
    }
}

QStringList describeMenuBar(const QMenuBar* bar)
{
    QStringList lines;
    for (const QAction* top : bar->actions()) {
        // Top-level menu names have no indent, and their entries start at two blanks.
        lines.append(QStringLiteral("> ") + top->text());
        describe(top->menu(), QStringLiteral("  "), lines);
    }
    return lines;
}

}

class MainFrameLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void menuBarCarriesEveryCommandWithItsTextIdentifierAndShortcut()
    {
        Shell shell;
        const QStringList expected{
            "> &File",
            "  &New|57600|Ctrl+N",
            "  &Open...|57601|Ctrl+O",
            "  &Save|57603|Ctrl+S",
            "  Save &As...|57604|",
            "  Save Model As...|32776|",
            "  Export CSV|32774|",
            "  Export CSV with Every Digit...|32813|",
            "  Export Picture...|32804|",
            "  -",
            "  Run Ex&periment...|32811|",
            "  Export Experiment &Results...|32812|",
            "  -",
            "  Recent File|57616|",
            "  -",
            "  E&xit|57665|",
            "> Edit",
            "  &Undo|57643|Ctrl+Z",
            "  &Redo|57644|Ctrl+Y",
            "  -",
            "  Calculate|32773|",
            "> &View",
            "  View Entity Relationship|32771|",
            "  View TimeGraph|32772|",
            "  Camera Lines in Time Graph|32801|",
            "  Fit Time Graph|32802|Home",
            "  Chart|32805|",
            "  Money Flows|32800|",
            "  Model Editor|32810|",
            "  -",
            "  > &Toolbars and Docking Windows",
            "    Standard|59392|",
            "    File View|133|",
            "    Properties|150|",
            "    Chart|32805|",
            "    -",
            "    Customize...|126|",
            "  &Status Bar|59393|",
            "  > &Application Look",
            "    Windows &2000|205|",
            "    Office &XP|206|",
            "    &Windows XP|207|",
            "    Office 200&3|208|",
            "    Visual Studio 200&5|209|",
            "    Visual Studio 200&8|210|",
            "    > Office 200&7",
            "      &Blue Style|215|",
            "      B&lack Style|216|",
            "      &Silver Style|217|",
            "      &Aqua Style|218|",
            "> &Help",
            "  &About Brennic...|57664|",
        };
        // The whole bar is one list, so the order of menus and entries counts as much as their
        // texts.
        QCOMPARE(describeMenuBar(shell.frame->menuBar()), expected);
    }

    void acceleratorsWithoutMenuEntriesReachTheirCommands()
    {
        Shell shell;
        // Every shortcut of the command's action is listed in the order the action holds them, so
        // the second keys are checked too.
        const auto shortcuts = [&](int id) {
            QStringList keys;
            for (const QKeySequence& key : shell.frame->action(id)->shortcuts())
                keys.append(key.toString());
            return keys;
        };
        QCOMPARE(shortcuts(57607), QStringList{"Ctrl+P"});
        QCOMPARE(shortcuts(57643), (QStringList{"Ctrl+Z", "Alt+Backspace"}));
        QCOMPARE(shortcuts(57635), (QStringList{"Ctrl+X", "Shift+Del"}));
        QCOMPARE(shortcuts(57634), (QStringList{"Ctrl+C", "Ctrl+Ins"}));
        QCOMPARE(shortcuts(57637), (QStringList{"Ctrl+V", "Shift+Ins"}));
        QCOMPARE(shortcuts(57680), QStringList{"F6"});
        QCOMPARE(shortcuts(57681), QStringList{"Shift+F6"});
        // Nothing handles the clipboard, and there is no edit to undo yet, so they are
        // greyed rather than silent.
        for (int id : {57643, 57635, 57634, 57637})
            QVERIFY(!shell.frame->action(id)->isEnabled());
    }

    void standardToolbarHoldsItsButtonsInOrder()
    {
        Shell shell;
        QToolBar* bar = shell.frame->standardToolBar();
        QCOMPARE(bar->windowTitle(), QStringLiteral("Standard"));
        QList<int> ids;
        for (const QAction* action : bar->actions())
            ids.append(action->isSeparator() ? 0 : action->data().toInt());
        QCOMPARE(ids, (QList<int>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664, 0, 126}));
        QCOMPARE(shell.frame->action(126)->text(), QStringLiteral("Customize..."));
        // Every button except Customize, 126, must carry an icon.
        for (const QAction* action : bar->actions())
            QVERIFY(action->isSeparator() || action->data().toInt() == 126 || !action->icon().isNull());
    }

    void statusBarShowsReadyAndTheLockIndicatorsInOrder()
    {
        Shell shell;
        QCOMPARE(shell.frame->messagePane()->text(), QStringLiteral("Ready"));
        QStringList indicators;
        // Only labels whose object name starts with Indicator are taken, in findChildren order,
        // which the expected CAP, NUM, SCRL order relies on.
        for (const QLabel* label : shell.frame->statusBar()->findChildren<QLabel*>()) {
            if (label->objectName().startsWith(QStringLiteral("Indicator")))
                indicators.append(label->text());
        }
        QCOMPARE(indicators, (QStringList{"CAP", "NUM", "SCRL"}));

        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        // 59393 is the Status Bar entry; triggering it twice hides the bar, then shows it again.
        shell.trigger(59393);
        QVERIFY(shell.frame->statusBar()->isHidden());
        shell.trigger(59393);
        QVERIFY(!shell.frame->statusBar()->isHidden());
    }

    void panesDockLeftAndRightWithTheirTitlesAndAnEmptyGrid()
    {
        Shell shell;
        QCOMPARE(shell.frame->fileView()->windowTitle(), QStringLiteral("File View"));
        QCOMPARE(shell.frame->dockWidgetArea(shell.frame->fileView()), Qt::LeftDockWidgetArea);
        QCOMPARE(shell.frame->propertiesPane()->windowTitle(), QStringLiteral("Properties"));
        QCOMPARE(shell.frame->dockWidgetArea(shell.frame->propertiesPane()), Qt::RightDockWidgetArea);
        QVERIFY(!shell.frame->fileView()->windowIcon().isNull());
        QVERIFY(!shell.frame->propertiesPane()->windowIcon().isNull());

        QTreeWidget* grid = shell.frame->propertiesPane()->grid();
        // The header texts are set even though the header itself is hidden.
        QVERIFY(grid->isHeaderHidden());
        QCOMPARE(grid->headerItem()->text(0), QStringLiteral("Property"));
        QCOMPARE(grid->headerItem()->text(1), QStringLiteral("Value"));
        QCOMPARE(grid->topLevelItemCount(), 0);
        shell.openThroughDialog(example("worked.xml"));
        shell.trigger(32773);
        // Opening a model and running Calculate, 32773, must still leave the grid without rows.
        QCOMPARE(grid->topLevelItemCount(), 0);
    }

    void explorerToolbarButtonSaysProperties()
    {
        Shell shell;
        QAction* button = nullptr;
        for (QAction* action : shell.frame->fileView()->findChildren<QAction*>()) {
            // The Properties button is found by its data value 135 among the file view's actions.
            if (action->data().toInt() == 135)
                button = action;
        }
        QVERIFY(button);
        button->trigger();
        QCOMPARE(shell.messages.shown.size(), 1);
        // The message text, four dots included, is compared exactly.
        QCOMPARE(shell.messages.shown[0].text, QStringLiteral("Properties...."));
    }

    void freshViewShowsTheDiagramAndTheViewCommandsMoveTheCheckMark()
    {
        Shell shell;
        // View Entity Relationship and View TimeGraph act as a pair: a fresh view checks the
        // diagram, and triggering either moves the single check mark.
        QAction* diagram = shell.frame->action(32771);
        QAction* graph = shell.frame->action(32772);
        QVERIFY(diagram->isChecked());
        QVERIFY(!graph->isChecked());
        graph->trigger();
        QVERIFY(shell.frame->view()->showsTimeGraph());
        QVERIFY(!diagram->isChecked());
        QVERIFY(graph->isChecked());
        diagram->trigger();
        QVERIFY(!shell.frame->view()->showsTimeGraph());
        QVERIFY(diagram->isChecked());
        QVERIFY(!graph->isChecked());
    }

    void aboutBoxIsTitledAboutBrennicWithAnOkButton()
    {
        // Built on its own, without a shell or a frame.
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Brennic"));
        const auto* buttons = about.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
    }

    void nextAndPreviousPaneMoveTheFocusAroundTheViewAndThePanes()
    {
        Shell shell;
        shell.frame->show();
        shell.frame->activateWindow();
        // Focus checks need an active window, so the slot is skipped, not failed, where the window
        // system does not activate it.
        if (!QTest::qWaitForWindowActive(shell.frame.get()))
            QSKIP("the window system did not activate the window");
        QWidget* view = shell.frame->view();
        QWidget* tree = shell.frame->fileView()->tree();
        QWidget* grid = shell.frame->propertiesPane()->grid();
        view->setFocus();
        // Next pane, 57680, moves the focus from the view to the tree, to the grid and back to the
        // view; previous, 57681, then goes from the view to the grid.
        shell.trigger(57680);
        QVERIFY(tree->hasFocus());
        shell.trigger(57680);
        QVERIFY(grid->hasFocus());
        shell.trigger(57680);
        QVERIFY(view->hasFocus());
        shell.trigger(57681);
        QVERIFY(grid->hasFocus());
    }

    void windowTitleNamesTheOpenModel()
    {
        Shell shell;
        // The title reads Untitled for a new document, the file name once a model is open, and
        // Untitled again after New, 57600.
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("Untitled - Brennic"));
        shell.openThroughDialog(example("worked.xml"));
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml - Brennic"));
        shell.trigger(57600);
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("Untitled - Brennic"));
    }
};

BRENNIC_TEST_SUITE(MainFrameLayoutTest)

#include "MainFrameLayoutTest.moc"
