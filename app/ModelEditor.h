#pragma once

#include "RunOverrides.h"

#include <QDockWidget>

#include <optional>

class CBrennicDoc;
class DocumentCommands;
class MessageBoxes;
class QTreeWidget;
class QTreeWidgetItem;

// The "Model Editor" pane: the settings and one entity's numbers as the model file gives
// them (attributes, links, products), each an editable field. A change is checked as the
// reader checks the number, goes through the address --set uses and becomes an edit on
// the undo stack, and the model runs again at once. Names, types, targets, descriptions
// and product inputs are shown but not edited: they shape the model rather than number it.
class ModelEditor : public QDockWidget {
    Q_OBJECT
public:
    // Role of a field's address text, in the value column.
    static constexpr int AddressRole = Qt::UserRole + 10;
    // True for a field that is a check box (UseConstant): present or absent, 1 or 0.
    static constexpr int SwitchRole = Qt::UserRole + 11;

    ModelEditor(CBrennicDoc& document, DocumentCommands& commands, MessageBoxes& messages, QWidget* parent = nullptr);

    // Shows the entity's fields; none when the model holds no such entity.
    void showEntity(const EntityName& entity);
    // Shows the settings only: the model the entity was in is gone.
    void clear();
    // Reads every field's value again from the model.
    void refreshValues();

    QTreeWidget* fields() const { return fields_; }
    // The field of the address's text, or null.
    QTreeWidgetItem* field(const QString& address) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void fieldChanged(QTreeWidgetItem* item, int column);
    // The names as wide as they need, up to a little over half the pane.
    void fitNameColumn();

    CBrennicDoc& document_;
    DocumentCommands& commands_;
    MessageBoxes& messages_;
    QTreeWidget* fields_ = nullptr;
    std::optional<EntityName> entity_;
    // Set while the pane itself writes the fields, so that is not taken for an edit.
    bool updating_ = false;
};
