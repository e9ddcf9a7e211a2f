#pragma once

#include "RunOverrides.h"

#include <QUndoCommand>

#include <vector>

class DocumentCommands;

// One change of the model's numbers, undoable: the starting values it sets and those that
// give back what was there, each applied as --set applies them, then the run again. It is
// made after the change has been applied and run, so its first redo does nothing.
class ModelEdit : public QUndoCommand {
public:
    ModelEdit(DocumentCommands& commands, std::vector<StartValue> before, std::vector<StartValue> after,
              const QString& text);

    void undo() override;
    void redo() override;

    const std::vector<StartValue>& before() const { return before_; }
    const std::vector<StartValue>& after() const { return after_; }

private:
    DocumentCommands& commands_;
    std::vector<StartValue> before_;
    std::vector<StartValue> after_;
    bool applied_ = true;
};
