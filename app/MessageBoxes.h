#pragma once

#include <QString>

class QWidget;

// The one way the shell talks to the user in a modal box; tests replace it to read the
// messages back instead of waiting for a click.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void inform(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void warn(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// Modal boxes; unattended (taking a picture of the window) they go to the error stream
// instead, since nobody is there to close them.
class QtMessageBoxes : public MessageBoxes {
public:
    void setUnattended(bool unattended) { unattended_ = unattended; }

    void inform(QWidget* parent, const QString& caption, const QString& text) override;
    void warn(QWidget* parent, const QString& caption, const QString& text) override;

private:
    bool unattended_ = false;
};
