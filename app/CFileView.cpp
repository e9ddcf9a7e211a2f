/*
 * Fills a dock pane's tree with one item per model entity and one child per series or link flow,
 * each item carrying a pointer into the model and an image index telling what kind of object that
 * pointer is. entityOf and seriesOf read the pointer back only when the index matches the kind
 * asked for. The Explorer menu's two commands copy check boxes into the model through the economy
 * pointer that fillEntityTree sets, so a fill must come before either command runs. The filter box
 * only hides and shows the existing items and never rebuilds the tree.
 */
#include "CFileView.h"

#include "Artwork.h"
#include "CBrennicDoc.h"
#include "CViewTree.h"
#include "CommandIds.h"
#include "KeyboardMenus.h"
#include "MessageBoxes.h"
#include "ModelText.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Qt::UserRole is the first role left free for applications; ExplorerItem answers these two roles
// from its own fields, and objectOf reads them back.
constexpr int ImageRole = Qt::UserRole;
constexpr int ObjectRole = Qt::UserRole + 1;

// An item that holds what it shows itself rather than as role values: a large model has
// hundreds of thousands, and each role value costs an allocation. Only its check box,
// which the user changes, is kept by the tree item as usual.
class ExplorerItem : public QTreeWidgetItem {
public:
    // The object pointer is borrowed and points into the model, so the item must be deleted
    // (through clear) before that object goes away.
    ExplorerItem(const std::string& name, int image, const QIcon& icon, void* object, bool visible)
        : text_(displayText(name)), icon_(icon), image_(image), object_(object)
    {
        // Without this flag the user could not tick the box that toggleVisible and
        // showTickedSeries read.
        setFlags(flags() | Qt::ItemIsUserCheckable);
        setCheckState(0, visible ? Qt::Checked : Qt::Unchecked);
    }

    // Only column 0 is answered from the fields; other columns and roles, including the check
    // state set in the constructor, fall through to the base item's own storage.
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: return text_;
            case Qt::DecorationRole: return icon_;
            case ImageRole: return image_;
            // The pointer travels as an integer of pointer width, which objectOf casts back.
            case ObjectRole: return QVariant::fromValue(reinterpret_cast<quintptr>(object_));
            default: break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString text_;
    QIcon icon_;
    int image_;
    void* object_;
};

// Null for a null item and for an item of the other kind, even though that item holds a pointer.
// An item that never set ImageRole reads 0, which equals EntityImage, but its ObjectRole is empty
// and also gives null.
void* objectOf(const QTreeWidgetItem* item, int image)
{
    if (!item || item->data(0, ImageRole).toInt() != image)
        return nullptr;
    return reinterpret_cast<void*>(item->data(0, ObjectRole).value<quintptr>());
}

}

// The toolbar's Properties button only shows an information box; Show Ticked Series is also added
// to that toolbar, and because it is the same action as the menu entry both trigger one handler.
CFileView::CFileView(MessageBoxes& messages, QWidget* parent)
    : QDockWidget(tr("File View"), parent), messages_(messages), entityIcon_(Artwork::entity()),
      seriesIcon_(Artwork::series())
{
    setObjectName(QStringLiteral("FileView"));
    setWindowIcon(entityIcon_);
    setAllowedAreas(Qt::AllDockWidgetAreas);

    auto* inside = new QWidget(this);
    auto* layout = new QVBoxLayout(inside);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(1);

    auto* toolbar = new QToolBar(inside);
    toolbar->setIconSize(QSize(16, 16));
    QAction* propertiesAction = toolbar->addAction(Artwork::properties(), tr("Properties"));
    propertiesAction->setData(CommandId::FileViewProperties);
    connect(propertiesAction, &QAction::triggered, this,
            [this] { messages_.inform(this, tr("Brennic"), tr("Properties....")); });
    layout->addWidget(toolbar);

    filter_ = new QLineEdit(inside);
    filter_->setObjectName(QStringLiteral("ExplorerFilter"));
    filter_->setPlaceholderText(tr("Filter by entity or series"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, this, &CFileView::applyFilter);
    layout->addWidget(filter_);

    tree_ = new CViewTree(inside);
    layout->addWidget(tree_);
    setWidget(inside);
    // Focus given to the pane goes on to the tree, where the keyboard and the context menu act.
    setFocusProxy(tree_);

    explorerMenu_ = new QMenu(tr("Explorer"), this);
    QAction* toggle = explorerMenu_->addAction(tr("Toggle Visible"));
    toggle->setData(CommandId::ToggleVisible);
    connect(toggle, &QAction::triggered, this, &CFileView::toggleVisible);
    QAction* showTicked = explorerMenu_->addAction(tr("Show Ticked Series"));
    showTicked->setData(CommandId::ShowTickedSeries);
    connect(showTicked, &QAction::triggered, this, &CFileView::showTickedSeries);
    toolbar->addAction(showTicked);
    connect(tree_, &CViewTree::contextMenuWanted, this, &CFileView::showExplorerMenu);
}

void CFileView::clear()
{
    tree_->clear();
}

void CFileView::fillEntityTree(CBrennicDoc& document)
{
    // Old items go first, since their pointers may refer to objects that no longer exist.
    clear();
    economy_ = &document;
    // Built whole before the tree takes it: one insertion instead of one per item.
    QList<QTreeWidgetItem*> entities;
    for (auto& [name, government] : document.governments)
        entities.append(makeEntityItem(government));
    for (auto* registry : {&document.producers, &document.consumers}) {
        for (auto& [govName, group] : *registry) {
            for (auto& [name, entity] : group)
                entities.append(makeEntityItem(entity));
        }
    }
    tree_->addTopLevelItems(entities);
    // New items all start shown, so a filter the user left typed in is applied to them again.
    if (!filter_->text().isEmpty())
        applyFilter(filter_->text());
}

QTreeWidgetItem* CFileView::makeEntityItem(TalvorEntity& entity) const
{
    QTreeWidgetItem* top = new ExplorerItem(entity.Name, EntityImage, entityIcon_, &entity, entity.Visible);
    QList<QTreeWidgetItem*> series;
    series.reserve(static_cast<qsizetype>(entity.Data.Series.size() + entity.Links.size()));
    for (auto& [key, s] : entity.Data.Series)
        series.append(new ExplorerItem(s.Name, SeriesImage, seriesIcon_, &s, s.Visible));
    for (auto& link : entity.Links)
        series.append(new ExplorerItem(link.Flow.Name, SeriesImage, seriesIcon_, &link.Flow, link.Flow.Visible));
    top->addChildren(series);
    return top;
}

void CFileView::toggleVisible()
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    // The box is read, not inverted. An entity whose box already matches its flag keeps that flag,
    // yet the change is still noted.
    const bool checked = item->checkState(0) == Qt::Checked;
    if (TalvorEntity* entity = entityOf(item)) {
        entity->Visible = checked;
        economy_->noteChange();
    } else if (TalvorEntityDataTimeSeries* series = seriesOf(item))
        economy_->showSeries(*series, checked);
}

void CFileView::showTickedSeries()
{
    // Called once before the loop, whatever the boxes hold.
    economy_->noteChange();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = tree_->topLevelItem(i);
        if (TalvorEntity* entity = entityOf(top))
            entity->Visible = top->checkState(0) == Qt::Checked;
        for (int k = 0; k < top->childCount(); ++k) {
            const QTreeWidgetItem* child = top->child(k);
            if (TalvorEntityDataTimeSeries* series = seriesOf(child))
                economy_->showSeries(*series, child->checkState(0) == Qt::Checked);
        }
    }
}

void CFileView::applyFilter(const QString& text)
{
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree_->topLevelItem(i);
        // An empty text matches every name. Example, filter "oil": entity "Oil Co" matches, so all
        // its children stay shown; entity "Farm" with a series "Oil imports" keeps only that child
        // and stays visible.
        const bool entityMatches = top->text(0).contains(text, Qt::CaseInsensitive);
        bool anySeries = false;
        for (int k = 0; k < top->childCount(); ++k) {
            QTreeWidgetItem* child = top->child(k);
            const bool shown = entityMatches || child->text(0).contains(text, Qt::CaseInsensitive);
            child->setHidden(!shown);
            anySeries = anySeries || shown;
        }
        top->setHidden(!entityMatches && !anySeries);
        // Expanded only when a child alone matched, so the match can be seen; items whose own name
        // matched keep the expansion the user left them with.
        if (!text.isEmpty() && !entityMatches && anySeries)
            top->setExpanded(true);
    }
}

TalvorEntity* CFileView::entityOf(const QTreeWidgetItem* item)
{
    return static_cast<TalvorEntity*>(objectOf(item, EntityImage));
}

TalvorEntityDataTimeSeries* CFileView::seriesOf(const QTreeWidgetItem* item)
{
    return static_cast<TalvorEntityDataTimeSeries*>(objectOf(item, SeriesImage));
}

// A keyboard request goes through KeyboardMenus; a mouse request opens the menu at the pointer.
void CFileView::showExplorerMenu(const QPoint& globalPos, bool fromKeyboard)
{
    if (fromKeyboard)
        KeyboardMenus::popup(*explorerMenu_, globalPos);
    else
        explorerMenu_->popup(globalPos);
}
