/*
 * Builds the Properties dock: a header-less two-column tree above a framed, word-wrapping
 * description label, stacked with no margins or spacing. The grid takes its font from the menu
 * font at construction and again each time the dock's or the application's font changes.
 */
#include "CPropertiesWnd.h"

#include "Artwork.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

CPropertiesWnd::CPropertiesWnd(QWidget* parent) : QDockWidget(tr("Properties"), parent)
{
    setObjectName(QStringLiteral("Properties"));
    setWindowIcon(Artwork::properties());
    setAllowedAreas(Qt::AllDockWidgetAreas);

    auto* inside = new QWidget(this);
    auto* layout = new QVBoxLayout(inside);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    grid_ = new QTreeWidget(inside);
    grid_->setColumnCount(2);
    grid_->setHeaderLabels({tr("Property"), tr("Value")});
    grid_->setHeaderHidden(true);
    grid_->setRootIsDecorated(false);
    grid_->setAlternatingRowColors(true);
    // Stretch 1 gives the grid all spare height; the description keeps its 48-pixel minimum.
    layout->addWidget(grid_, 1);

    description_ = new QLabel(inside);
    description_->setFrameShape(QFrame::StyledPanel);
    description_->setMinimumHeight(48);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(description_);

    setWidget(inside);
    // Focus given to the dock goes on to the grid.
    setFocusProxy(grid_);
    setGridFont();
}

void CPropertiesWnd::changeEvent(QEvent* event)
{
    // The base handler runs first, so the dock's own font change is done before the grid's font is
    // set again.
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        setGridFont();
}

void CPropertiesWnd::setGridFont()
{
    grid_->setFont(QApplication::font("QMenu"));
}
