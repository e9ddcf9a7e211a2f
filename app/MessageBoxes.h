#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A question with its answers as buttons, in the order shown.
struct Question {
    QString caption;
    QString text;
    QStringList choices;
    int defaultChoice = 0;  // the button Enter presses
    int escapeChoice = 0;   // the answer when the box is closed or Escape is pressed
};

// The one way the shell talks to the user in a modal box; tests replace it to read the
// messages back instead of waiting for a click.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void inform(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void warn(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Returns the index of the chosen answer.
    virtual int ask(QWidget* parent, const Question& question) = 0;
};

// Modal boxes; unattended (taking a picture of the window) they go to the error stream
// instead, since nobody is there to close them, and every question gets its escape answer.
class QtMessageBoxes : public MessageBoxes {
public:
    void setUnattended(bool unattended) { unattended_ = unattended; }

    void inform(QWidget* parent, const QString& caption, const QString& text) override;
    void warn(QWidget* parent, const QString& caption, const QString& text) override;
    int ask(QWidget* parent, const Question& question) override;

private:
    bool unattended_ = false;
};
