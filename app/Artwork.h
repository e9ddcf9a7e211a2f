#pragma once

#include <QIcon>

// Small icons drawn in code, for the toolbars, the explorer's items and the panes.
namespace Artwork {

QIcon cut();
QIcon copy();
QIcon paste();
QIcon print();
QIcon properties();
// Explorer items: an entity (image 0) and a series (image 1).
QIcon entity();
QIcon series();
QIcon application();

}
