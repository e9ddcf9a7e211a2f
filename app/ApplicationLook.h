#pragma once

#include <QPalette>
#include <QString>

#include <optional>

// The look table: each look identifier (205 to 219) names a widget style and a palette
// that echoes the look's name. Applying a look restyles the whole application at once.
namespace ApplicationLook {

constexpr int Default = 210;
constexpr int First = 205;
constexpr int Last = 219;

// "Windows" or "Fusion". A value outside the table counts as the Office 2007 family.
QString styleName(int look);

// The look's own palette; none for a value outside the table, which keeps the palette
// as it was (the Office 2007 family with its colour style unchanged).
std::optional<QPalette> palette(int look);

// Sets the style and palette on the application.
void apply(int look);

}
