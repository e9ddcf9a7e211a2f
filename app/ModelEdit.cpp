/*
 * An undo stack entry for changed start values; undo and redo each pass one list to the document
 * commands to apply and rerun.
 */
#include "ModelEdit.h"

#include "DocumentCommands.h"

ModelEdit::ModelEdit(DocumentCommands& commands, std::vector<StartValue> before, std::vector<StartValue> after,
                     const QString& text)
    : QUndoCommand(text), commands_(commands), before_(std::move(before)), after_(std::move(after))
{
}

void ModelEdit::undo()
{
    commands_.applyAndRun(before_);
}

void ModelEdit::redo()
{
    // When applied_ is set, the first redo only clears the flag; every later redo applies after_.
    if (applied_) {
        applied_ = false;
        return;
    }
    commands_.applyAndRun(after_);
}
