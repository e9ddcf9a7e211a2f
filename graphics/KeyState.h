#pragma once

// The modifier keys as they are at the moment of asking. The shell answers from its
// toolkit; tests answer with a fake.
class KeyState {
public:
    virtual ~KeyState() = default;
    virtual bool ctrlDown() const = 0;
    virtual bool altDown() const = 0;
};
