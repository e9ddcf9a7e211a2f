/*
 * Checks the entity explorer tree that CFileView fills from the open document, and the way its
 * check boxes and Toggle Visible reach the model and the time graph. Top-level items are entities
 * and their children are series; CFileView::entityOf and seriesOf lead from an item back to the
 * model object it shows. chooseToggleVisible selects an item, sets its box and fires the first
 * explorer menu action, which one test checks is Toggle Visible. Setting a box alone does not
 * touch the model; only Toggle Visible or showTickedSeries copy boxes into the Visible flags.
 * pixelsOfColour reads the rendered frame to confirm the graph follows these changes, as well as
 * edits, Undo, Redo, New and Open.
 */
#include "CBrennicView.h"
#include "CFileView.h"
#include "CViewTree.h"
#include "ModelEditor.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

bool sorted(const QStringList& labels)
{
    // Compares the Latin-1 bytes, so the order is plain byte order: uppercase names sort before
    // lowercase ones, and "Zeta" comes before "alpha".
    return std::is_sorted(labels.begin(), labels.end(),
                          [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); });
}

// Pixels of the time graph in a series' own colour (the grid and labels use others).
int pixelsOfColour(CBrennicView& view, QColor colour)
{
    // Grabs what the view renders now, so counts reflect the latest frame rather than an older
    // one.
    const QImage frame = view.grabFramebuffer();
    int count = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QColor pixel = frame.pixelColor(x, y);
            // Each channel may differ by at most 7; for (200, 0, 0) the red channel may range from
            // 193 to 207, absorbing blending near line edges.
            if (std::abs(pixel.red() - colour.red()) < 8 && std::abs(pixel.green() - colour.green()) < 8 &&
                std::abs(pixel.blue() - colour.blue()) < 8)
                ++count;
        }
    }
    return count;
}

void chooseToggleVisible(Shell& shell, QTreeWidgetItem* item, Qt::CheckState box)
{
    CViewTree* tree = shell.frame->fileView()->tree();
    // The item must be current first, because Toggle Visible acts on the current item; with none
    // selected it changes nothing.
    tree->setCurrentItem(item);
    item->setCheckState(0, box);
    // The first explorer menu action is Toggle Visible with data 32775, as
    // rightClickSelectsTheItemUnderThePointerBeforeTheMenuOpens checks.
    shell.frame->fileView()->explorerMenu()->actions().constFirst()->trigger();
}

}

class EntityExplorerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void explorerStaysEmptyUntilAModelIsRead()
    {
        Shell shell;
        QVERIFY(shell.topLevelLabels().isEmpty());
    }

    void openingTheWorkedExampleListsGovernmentsThenProducersThenConsumers()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        QCOMPARE(shell.messages.shown.size(), 0);
        // Governments come first, then producers, then consumers.
        QCOMPARE(shell.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));

        const FileRequest& asked = shell.files.requests.constLast();
        // The open dialog offers XML files plus an any-file filter, and it appends xml when no
        // suffix is given.
        QCOMPARE(asked.filters, (QStringList{"Xml (*.xml)", "*.* (*)"}));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("xml"));
    }

    void seriesFollowInNameOrderThenTheLinksFlows()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        // G1's series come first in byte order, and the link Welfare is always last.
        const QStringList g1 = Shell::childLabels(shell.topLevelItem("G1"));
        QVERIFY(g1.size() > 2);
        QCOMPARE(g1.constLast(), QStringLiteral("Welfare"));
        QVERIFY(sorted(g1.mid(0, g1.size() - 1)));
        QVERIFY(g1.contains(QStringLiteral("Balance")));
        QCOMPARE(Shell::childLabels(shell.topLevelItem("C1")).constLast(), QStringLiteral("Products"));
    }

    void governmentsAreOrderedByNameAndOthersByGovernmentThenName()
    {
        Shell shell;
        shell.openThroughDialog(testData("order.xml"));
        // A and B are governments and lead in name order; the others follow grouped by their
        // government, then by name.
        QCOMPARE(shell.topLevelLabels(), (QStringList{"A", "B", "Zed", "Alpha", "Yak", "Bee"}));
        const QStringList alpha = Shell::childLabels(shell.topLevelItem("Alpha"));
        QCOMPARE(alpha.mid(alpha.size() - 2), (QStringList{"Tax", "Wages"}));
    }

    void checkBoxesShowTheVisibleFlags()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        for (const QString& name : shell.topLevelLabels()) {
            QTreeWidgetItem* entity = shell.topLevelItem(name);
            // Every entity box starts checked, and entityOf leads back to the entity with the same
            // name.
            QCOMPARE(entity->checkState(0), Qt::Checked);
            QCOMPARE(CFileView::entityOf(entity)->Name, name.toStdString());
            for (int i = 0; i < entity->childCount(); ++i) {
                QTreeWidgetItem* series = entity->child(i);
                const bool balance = series->text(0) == QStringLiteral("Balance");
                // Only Balance starts visible; every other series box starts unchecked, matching
                // its Visible flag.
                QCOMPARE(series->checkState(0), balance ? Qt::Checked : Qt::Unchecked);
                QCOMPARE(CFileView::seriesOf(series)->Visible, balance);
            }
        }
    }

    void everyItemOfAKindSharesOneIcon()
    {
        // A large model has hundreds of thousands of items: an icon drawn for each would
        // cost seconds and hundreds of megabytes.
        Shell shell;
        // Equal cacheKeys mean the same QIcon is shared by every item of a kind, with one icon for
        // entities and one for series.
        shell.openThroughDialog(example("worked.xml"));
        const QStringList names = shell.topLevelLabels();
        const QTreeWidgetItem* first = shell.topLevelItem(names.constFirst());
        QVERIFY(!first->icon(0).isNull());
        QVERIFY(first->childCount() > 1);
        for (const QString& name : names) {
            const QTreeWidgetItem* entity = shell.topLevelItem(name);
            QCOMPARE(entity->icon(0).cacheKey(), first->icon(0).cacheKey());
            for (int i = 0; i < entity->childCount(); ++i)
                QCOMPARE(entity->child(i)->icon(0).cacheKey(), first->child(0)->icon(0).cacheKey());
        }
        // Entities and series still get different icons.
        QVERIFY(first->child(0)->icon(0).cacheKey() != first->icon(0).cacheKey());
    }

    void toggleVisibleCopiesTheBoxAndNeverInvertsTheFlag()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        QTreeWidgetItem* g1 = shell.topLevelItem("G1");
        TalvorEntity* entity = CFileView::entityOf(g1);

        // Clearing the box alone leaves Visible true until Toggle Visible copies it.
        g1->setCheckState(0, Qt::Unchecked);
        QVERIFY(entity->Visible);  // the box alone changes nothing
        chooseToggleVisible(shell, g1, Qt::Unchecked);
        QVERIFY(!entity->Visible);
        // A second toggle with the box still cleared keeps Visible false: the box is copied, not
        // the flag inverted.
        shell.frame->fileView()->toggleVisible();
        QVERIFY(!entity->Visible);
        chooseToggleVisible(shell, g1, Qt::Checked);
        QVERIFY(entity->Visible);

        // A series shown gets the values the time graph draws at once, by the last run's
        // scale; hidden, it drops them.
        QTreeWidgetItem* welfare = g1->child(g1->childCount() - 1);
        // The last child of G1 is the Welfare link series, which starts hidden with no scaled
        // values.
        const TalvorEntityDataTimeSeries& flow = *CFileView::seriesOf(welfare);
        QVERIFY(flow.ScaledValues.empty());
        chooseToggleVisible(shell, welfare, Qt::Checked);
        QVERIFY(flow.Visible);
        QCOMPARE(flow.ScaledValues.size(), flow.Values.size());
        for (std::size_t k = 0; k < flow.Values.size(); ++k)
            QCOMPARE(flow.ScaledValues[k], flow.Values[k] / shell.document.MaxCash);
        chooseToggleVisible(shell, welfare, Qt::Unchecked);
        QVERIFY(!flow.Visible);
        // Hiding the series empties its scaled values again.
        QVERIFY(flow.ScaledValues.empty());
    }

    void toggleVisibleWithNothingSelectedChangesNothing()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        QTreeWidgetItem* g1 = shell.topLevelItem("G1");
        // With no current item, toggleVisible must ignore the cleared box on G1.
        shell.frame->fileView()->tree()->setCurrentItem(nullptr);
        g1->setCheckState(0, Qt::Unchecked);
        shell.frame->fileView()->toggleVisible();
        QVERIFY(CFileView::entityOf(g1)->Visible);
    }

    void rightClickSelectsTheItemUnderThePointerBeforeTheMenuOpens()
    {
        Shell shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        shell.openThroughDialog(example("worked.xml"));
        CViewTree* tree = shell.frame->fileView()->tree();
        tree->setCurrentItem(shell.topLevelItem("G1"));
        QTreeWidgetItem* c1 = shell.topLevelItem("C1");
        // The click lands in the middle of C1's row, while G1 is current, so the event must move
        // the selection.
        const QPoint at = tree->visualItemRect(c1).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        QCOMPARE(tree->currentItem(), c1);
        QMenu* menu = shell.frame->fileView()->explorerMenu();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("Toggle Visible"));
        QCOMPARE(menu->actions().constFirst()->data().toInt(), 32775);
        menu->hide();

        // A keyboard context menu leaves the current item as it is, even though the event position
        // lies over C1.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, tree->viewport()->mapToGlobal(QPoint(1, 1)));
        tree->setCurrentItem(shell.topLevelItem("P1"));
        QApplication::sendEvent(tree->viewport(), &key);
        QCOMPARE(tree->currentItem(), shell.topLevelItem("P1"));
        menu->hide();
    }

    void hidingAnEntityRemovesItsSeriesFromTheTimeGraph()
    {
        Shell shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        shell.openThroughDialog(example("worked.xml"));
        // Command 32772 switches the view to the time graph, where G1's series is drawn in (200,
        // 0, 0).
        shell.trigger(32772);
        CBrennicView& view = *shell.frame->view();
        const QColor g1Colour(200, 0, 0);
        QVERIFY(pixelsOfColour(view, g1Colour) > 0);

        chooseToggleVisible(shell, shell.topLevelItem("G1"), Qt::Unchecked);
        // Hiding G1 through Toggle Visible removes every pixel of its colour from the next frame.
        QCOMPARE(pixelsOfColour(view, g1Colour), 0);
        chooseToggleVisible(shell, shell.topLevelItem("G1"), Qt::Checked);
        QVERIFY(pixelsOfColour(view, g1Colour) > 0);
    }

    void timeGraphShowsEveryChangeMadeInTheWindowAtTheNextFrame()
    {
        // The graph keeps its copy of the results between frames; each way the window
        // changes them must reach the picture.
        Shell shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        shell.openThroughDialog(example("worked.xml"));
        shell.trigger(32772);
        CBrennicView& view = *shell.frame->view();
        view.logic().viewport.showHudText = false;   // the "fps:" line changes every frame
        const QColor g1Colour(200, 0, 0);
        // Reference frame of the freshly opened model; later states must match it exactly when
        // restored.
        const QImage opened = view.grabFramebuffer();
        QVERIFY(pixelsOfColour(view, g1Colour) > 0);

        // Show Ticked Series applies a box cleared without Toggle Visible.
        shell.topLevelItem("G1")->setCheckState(0, Qt::Unchecked);
        // A cleared box alone leaves G1 drawn; only showTickedSeries applies it.
        QVERIFY(pixelsOfColour(view, g1Colour) > 0);
        shell.frame->fileView()->showTickedSeries();
        QCOMPARE(pixelsOfColour(view, g1Colour), 0);
        shell.topLevelItem("G1")->setCheckState(0, Qt::Checked);
        shell.frame->fileView()->showTickedSeries();
        // Ticking again and reapplying must give a frame identical to the opened one.
        QCOMPARE(view.grabFramebuffer(), opened);

        // An edit runs the model again; Undo and Redo run it with the value before and after.
        shell.frame->fileView()->tree()->setCurrentItem(shell.topLevelItem("G1"));
        // The model editor shows fields of the current item, so G1 is selected first to reach
        // Settings.DataYears.
        QTreeWidgetItem* field = shell.frame->modelEditor()->field("Settings.DataYears");
        QVERIFY(field);
        // Editing the text cell stores 6 into DataYears and reruns the model, so the next frame
        // must differ.
        field->setText(1, QStringLiteral("6"));
        QCOMPARE(shell.document.DataYears, 6.0);
        const QImage edited = view.grabFramebuffer();
        QVERIFY(edited != opened);
        // 57643 is Undo, so the frame must return to the opened one; 57644 is Redo, which brings
        // back the edited frame.
        shell.trigger(57643);
        QCOMPARE(view.grabFramebuffer(), opened);
        shell.trigger(57644);
        QCOMPARE(view.grabFramebuffer(), edited);
        shell.trigger(57643);   // unedited again, so that New asks nothing

        // New leaves no series; Open brings the file's back.
        shell.trigger(57600);
        // After New the document holds no governments and nothing in G1's colour is drawn.
        QVERIFY(shell.document.governments.empty());
        QCOMPARE(pixelsOfColour(view, g1Colour), 0);
        shell.openThroughDialog(example("worked.xml"));
        // Reopening the file must restore the opened frame exactly, so no stale series survive
        // New.
        QCOMPARE(view.grabFramebuffer(), opened);
    }

    void newEmptiesTheExplorer()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        shell.trigger(57600);
        QVERIFY(shell.topLevelLabels().isEmpty());
        QVERIFY(shell.document.governments.empty());
        // Calculate (32773) on an empty document must not bring back any explorer items.
        shell.trigger(32773);
        QVERIFY(shell.topLevelLabels().isEmpty());
    }
};

BRENNIC_TEST_SUITE(EntityExplorerTest)

#include "EntityExplorerTest.moc"
