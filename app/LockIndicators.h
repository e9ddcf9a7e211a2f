#pragma once

#include <optional>

// Whether the lock keys are on, as the keyboard's indicators show.
struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock keys' state where the window system reports it (on X11, the keyboard's
// indicator state); nothing where it does not.
std::optional<LockKeys> lockKeys();
