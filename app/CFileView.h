#pragma once

#include <QDockWidget>
#include <QIcon>

class CBrennicDoc;
class CViewTree;
class MessageBoxes;
class QLineEdit;
class QMenu;
class QTreeWidgetItem;
class TalvorEntity;
class TalvorEconomy;
class TalvorEntityDataTimeSeries;

// The "File View" pane: every entity of the model with its series and link flows, each
// with a check box that "Toggle Visible" copies into the model's Visible flag.
class CFileView : public QDockWidget {
    Q_OBJECT
public:
    // Image index of an item, telling what its data points at.
    enum ItemImage { EntityImage = 0, SeriesImage = 1 };

    CFileView(MessageBoxes& messages, QWidget* parent = nullptr);

    // Governments, then producers, then consumers, each in key order, each followed by its
    // series in map order and its links' flows in stored order.
    void fillEntityTree(CBrennicDoc& document);
    // Called whenever the registries are emptied, so no item outlives its object.
    void clear();

    // Sets the selected item's object Visible from its check box; does not invert it.
    void toggleVisible();
    // Toggle Visible on every item at once: each object's Visible from its check box.
    void showTickedSeries();
    // Shows only the entities whose name holds text, with all their series, and the
    // series whose name holds it, under their entity (case ignored); empty shows all.
    void applyFilter(const QString& text);
    QLineEdit* filterBox() const { return filter_; }

    CViewTree* tree() const { return tree_; }
    QMenu* explorerMenu() const { return explorerMenu_; }

    static TalvorEntity* entityOf(const QTreeWidgetItem* item);
    static TalvorEntityDataTimeSeries* seriesOf(const QTreeWidgetItem* item);

private:
    // The entity's item with its series and link flows beneath it, not yet in the tree.
    QTreeWidgetItem* makeEntityItem(TalvorEntity& entity) const;
    void showExplorerMenu(const QPoint& globalPos, bool fromKeyboard);

    MessageBoxes& messages_;
    // The model the items point into; showing a series needs its scale.
    TalvorEconomy* economy_ = nullptr;
    // Drawn once and shared by every item: a large model has hundreds of thousands.
    QIcon entityIcon_;
    QIcon seriesIcon_;
    CViewTree* tree_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QMenu* explorerMenu_ = nullptr;
};
