#pragma once

#include "KeyState.h"

// The modifier keys as the window system reports them right now.
class QtKeyState : public KeyState {
public:
    bool ctrlDown() const override;
    bool altDown() const override;
};
