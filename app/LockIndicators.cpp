/*
 * Reads the Caps, Num and Scroll Lock indicators from the X server's keyboard extension when built
 * with X11 and running on an X display; otherwise nothing.
 */
#include "LockIndicators.h"

#include <QGuiApplication>

#if BRENNIC_WITH_X11
#include <X11/XKBlib.h>
#endif

std::optional<LockKeys> lockKeys()
{
#if BRENNIC_WITH_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    // By name, as servers number their indicators differently.
    auto on = [display](const char* name, bool& lit) {
        Bool state = False;
        // With only_if_exists set, a name the server has never interned gives None, and that
        // indicator counts as unknown.
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
            return false;
        lit = state == True;
        return true;
    };
    LockKeys keys;
    // Caps and Num Lock must both be readable, or nothing is returned.
    if (!on("Caps Lock", keys.caps) || !on("Num Lock", keys.num))
        return std::nullopt;
    // Scroll Lock is optional; if it cannot be read, it stays false.
    on("Scroll Lock", keys.scroll);
    return keys;
#else
    return std::nullopt;
#endif
}
