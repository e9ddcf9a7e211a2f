/*
 * Maps a look identifier to a widget style name and, for looks in the table, a palette built from
 * four colours, then applies both to the whole application. tintOf picks the colours, paletteFrom
 * spreads them over the palette roles, and apply sets the style first and then the palette.
 */
#include "ApplicationLook.h"

#include "CommandIds.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace ApplicationLook {
namespace {

struct Tint {
    QColor window;
    QColor base;
    QColor text;
    QColor highlight;
};

// The constructor seeds every role from the window colour, and the lines below override the rest.
// One text colour serves window, button and tooltip text alike, so each look needs only four
// colours.
QPalette paletteFrom(const Tint& tint)
{
    QPalette p(tint.window);
    p.setColor(QPalette::Base, tint.base);
    // lighter(110) gives a colour 10% lighter than the window, used for alternating rows.
    p.setColor(QPalette::AlternateBase, tint.window.lighter(110));
    p.setColor(QPalette::Text, tint.text);
    p.setColor(QPalette::WindowText, tint.text);
    p.setColor(QPalette::ButtonText, tint.text);
    p.setColor(QPalette::Button, tint.window);
    p.setColor(QPalette::Highlight, tint.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, tint.base);
    p.setColor(QPalette::ToolTipText, tint.text);
    // Disabled text is a grey chosen against the text colour. Light text (lightness above 128,
    // such as the 235 grey of LookOffice2007Black) gets the darker 110 grey. Dark text such as
    // black gets 150.
    p.setColor(QPalette::Disabled, QPalette::Text, tint.text.lightness() > 128 ? QColor(110, 110, 110) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Disabled, QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, p.color(QPalette::Disabled, QPalette::Text));
    return p;
}

// Identifiers outside the switch return nothing, and palette() passes that on so the current
// palette stays.
std::optional<Tint> tintOf(int look)
{
    const QColor black(0, 0, 0);
    switch (look) {
    case CommandId::LookWindows2000: return Tint{{212, 208, 200}, Qt::white, black, {10, 36, 106}};
    case CommandId::LookOfficeXP: return Tint{{219, 216, 209}, Qt::white, black, {49, 106, 197}};
    case CommandId::LookWindowsXP: return Tint{{236, 233, 216}, Qt::white, black, {49, 106, 197}};
    case CommandId::LookOffice2003: return Tint{{195, 218, 249}, Qt::white, black, {251, 200, 121}};
    case CommandId::LookVS2005: return Tint{{238, 237, 229}, Qt::white, black, {193, 210, 238}};
    case CommandId::LookVS2008: return Tint{{233, 236, 250}, Qt::white, black, {51, 94, 168}};
    case CommandId::LookOffice2007Blue: return Tint{{196, 217, 241}, Qt::white, {21, 66, 139}, {255, 213, 141}};
    case CommandId::LookOffice2007Black: return Tint{{53, 53, 53}, {30, 30, 30}, {235, 235, 235}, {255, 170, 60}};
    case CommandId::LookOffice2007Silver: return Tint{{208, 212, 221}, Qt::white, {76, 83, 92}, {255, 213, 141}};
    case CommandId::LookOffice2007Aqua: return Tint{{201, 230, 238}, Qt::white, {30, 70, 90}, {120, 200, 220}};
    case CommandId::LookWindows7: return Tint{{240, 240, 240}, Qt::white, black, {51, 153, 255}};
    default: return std::nullopt;
    }
}

}

QString styleName(int look)
{
    // Only identifiers from LookWindows2000 to LookWindowsXP inclusive take the "Windows" style;
    // every other value, in the table or not, gets "Fusion".
    return look >= CommandId::LookWindows2000 && look <= CommandId::LookWindowsXP ? QStringLiteral("Windows")
                                                                                 : QStringLiteral("Fusion");
}

std::optional<QPalette> palette(int look)
{
    const auto tint = tintOf(look);
    if (!tint)
        return std::nullopt;
    return paletteFrom(*tint);
}

void apply(int look)
{
    const QString wanted = styleName(look);
    // The names are compared without case, so a style already in place is not replaced by a new
    // instance. If create() returns null, the current style stays.
    if (QApplication::style()->name().compare(wanted, Qt::CaseInsensitive) != 0) {
        if (QStyle* style = QStyleFactory::create(wanted))
            QApplication::setStyle(style);
    }
    // A look with no palette leaves the application's palette as it was.
    if (const auto p = palette(look))
        QApplication::setPalette(*p);
}

}
