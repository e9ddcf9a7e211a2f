/*
 * Builds the Model Editor tree: a Settings group of three numbers and, for the chosen entity, its
 * descriptive text, its attribute numbers, one group per link and one per product with its inputs.
 * Each editable field keeps its --set address text under AddressRole in the value column.
 * refreshValues reads every field's value from the document by that address. fieldChanged parses
 * an edited field back into a StartValue and hands it to the commands' edit. The updating_ flag
 * brackets every write the pane makes to the items, so the itemChanged signals those writes raise
 * are ignored.
 */
#include "ModelEditor.h"

#include "CBrennicDoc.h"
#include "DocumentCommands.h"
#include "MessageBoxes.h"
#include "ModelAddress.h"
#include "ModelText.h"
#include "StartValueReading.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <variant>

namespace {

// Groups are created expanded, so every field shows without a click.
QTreeWidgetItem* addGroup(QTreeWidgetItem* parent, const QString& label)
{
    auto* item = new QTreeWidgetItem(parent, {label});
    item->setToolTip(0, label);  // whole where the column cuts it short
    item->setExpanded(true);
    return item;
}

// A read-only row: it has no AddressRole, so refreshValues and fieldChanged skip it.
QTreeWidgetItem* addText(QTreeWidgetItem* parent, const QString& label, const QString& text)
{
    auto* item = new QTreeWidgetItem(parent, {label, text});
    item->setToolTip(1, text);
    return item;
}

// The three investment kinds all show as "Investment"; the stored TypeCode still tells them apart.
const char* linkTypeName(LinkType type)
{
    switch (type) {
    case LinkType::None: return "None";
    case LinkType::Wages: return "Wages";
    case LinkType::Products: return "Products";
    case LinkType::Tax: return "Tax";
    case LinkType::Infrastructure: return "Infrastructure";
    case LinkType::Expenses: return "Expenses";
    case LinkType::ProducerInvestment:
    case LinkType::ConsumerInvestment:
    case LinkType::Investment2: return "Investment";
    case LinkType::Welfare: return "Welfare";
    case LinkType::StabilityPayment: return "StabilityPayment";
    case LinkType::StabilityTax: return "StabilityTax";
    case LinkType::Owner: return "Owner";
    }
    // Reached only for a value outside the listed ones, which then shows as an empty type.
    return "";
}

}

ModelEditor::ModelEditor(CBrennicDoc& document, DocumentCommands& commands, MessageBoxes& messages, QWidget* parent)
    : QDockWidget(tr("Model Editor"), parent), document_(document), commands_(commands), messages_(messages)
{
    setObjectName(QStringLiteral("ModelEditor"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    fields_ = new QTreeWidget(this);
    fields_->setObjectName(QStringLiteral("ModelEditorFields"));
    fields_->setColumnCount(2);
    fields_->setHeaderLabels({tr("Attribute"), tr("Value")});
    // Sized by fitNameColumn, not to its contents: an input's long name pushed the values
    // out of a narrow pane.
    fields_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    // Lets eventFilter see the viewport's resizes, so the name column is refitted as the pane
    // changes width.
    fields_->viewport()->installEventFilter(this);
    fields_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    setWidget(fields_);
    setFocusProxy(fields_);
    // Connected before the first rebuild; rebuild sets updating_, so the items it creates are not
    // taken for edits.
    connect(fields_, &QTreeWidget::itemChanged, this, &ModelEditor::fieldChanged);
    // No entity is chosen yet, so only the Settings group is built.
    rebuild();
}

void ModelEditor::showEntity(const EntityName& entity)
{
    entity_ = entity;
    rebuild();
}

void ModelEditor::clear()
{
    entity_.reset();
    rebuild();
}

// A walk over every item in the tree that returns the first whose value column holds the address
// text, or null when none does.
QTreeWidgetItem* ModelEditor::field(const QString& address) const
{
    for (QTreeWidgetItemIterator it(fields_); *it; ++it) {
        if ((*it)->data(1, AddressRole).toString() == address)
            return *it;
    }
    return nullptr;
}

void ModelEditor::rebuild()
{
    // Set before clear so that nothing created or filled from here on reaches fieldChanged as an
    // edit.
    updating_ = true;
    fields_->clear();
    auto addNumber = [this](QTreeWidgetItem* parent, const StartValue& address, const QString& label) {
        auto* item = new QTreeWidgetItem(parent, {label});
        item->setData(1, AddressRole, QString::fromStdString(formatAddress(address)));
        // A number field is typed into, never ticked.
        item->setFlags((item->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsUserCheckable);
        item->setToolTip(0, QString::fromStdString(formatAddress(address)));
        return item;
    };
    auto addFlag = [this](QTreeWidgetItem* parent, const StartValue& address, const QString& label) {
        auto* item = new QTreeWidgetItem(parent, {label});
        item->setData(1, AddressRole, QString::fromStdString(formatAddress(address)));
        // SwitchRole makes refreshValues and fieldChanged use the check state instead of the text.
        item->setData(1, SwitchRole, true);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // Setting a check state is what makes the box appear; refreshValues then sets the real
        // one.
        item->setCheckState(1, Qt::Unchecked);
        return item;
    };

    QTreeWidgetItem* settings = addGroup(fields_->invisibleRootItem(), tr("Settings"));
    StartValue setting;
    setting.scope = StartValue::Scope::Settings;
    // The settings are listed even when no entity is shown.
    for (const char* name : {"DataYears", "MaxCash", "Profit"}) {
        setting.attribute = name;
        addNumber(settings, setting, QString::fromLatin1(name));
    }

    TalvorEntity* entity = nullptr;
    // An empty government marks the name as a government itself. Otherwise a producer of that
    // government is tried first, then a consumer. When nothing matches, entity stays null and only
    // the settings show.
    if (entity_ && entity_->government.empty())
        entity = document_.findGovernment(entity_->name);
    else if (entity_ && !(entity = document_.findProducer(entity_->government, entity_->name)))
        entity = document_.findConsumer(entity_->government, entity_->name);
    if (entity) {
        QTreeWidgetItem* top = addGroup(fields_->invisibleRootItem(), displayText(entity->Name));
        addText(top, tr("Type"), QString::fromLatin1(entityTypeName(entity->Kind)));
        if (entity->Kind != EntityKind::Government)
            addText(top, tr("GovName"), displayText(entity->GovName));
        addText(top, tr("Description"), displayText(entity->Description));

        StartValue attribute;
        attribute.scope = StartValue::Scope::Entity;
        // Safe to dereference: entity is only found when entity_ holds a name.
        attribute.entity = *entity_;
        const bool trading = entity->Kind != EntityKind::Government;
        // Example counts: a producer gets Balance, Count, TaxRate, ProfitMargin, InvestmentRate
        // and the eight common names, 13 fields. A government gets Balance, Count, MaxCash and the
        // eight, 11. A consumer gets Balance, Count, TaxRate and the eight, 11.
        std::vector<const char*> names{"Balance", "Count"};
        if (trading)
            names.push_back("TaxRate");
        if (entity->Kind == EntityKind::Producer) {
            names.push_back("ProfitMargin");
            names.push_back("InvestmentRate");
        }
        if (entity->Kind == EntityKind::Government)
            names.push_back("MaxCash");
        for (const char* name : {"StabilityPercent", "StabilityTaxRate", "R", "G", "B", "X", "Y", "Z"})
            names.push_back(name);
        for (const char* name : names) {
            attribute.attribute = name;
            addNumber(top, attribute, QString::fromLatin1(name));
        }

        if (!entity->Links.empty()) {
            QTreeWidgetItem* links = addGroup(fields_->invisibleRootItem(), tr("Links"));
            for (const TalvorEntityLink& link : entity->Links) {
                QTreeWidgetItem* item = addGroup(links, displayText(link.Name));
                addText(item, tr("Type"), QString::fromLatin1(linkTypeName(link.TypeCode)));
                // A target in another government shows as "government/name".
                addText(item, tr("Target"),
                        link.LinkToGov.empty() ? displayText(link.LinkTo)
                                               : displayText(link.LinkToGov + "/" + link.LinkTo));
                StartValue number;
                number.scope = StartValue::Scope::Link;
                number.entity = *entity_;
                // A link number is addressed by entity, link name as part, and attribute.
                number.part = link.Name;
                for (const char* name : {"Rate", "Value", "Factor"}) {
                    number.attribute = name;
                    addNumber(item, number, QString::fromLatin1(name));
                }
                number.attribute = "UseConstant";
                // UseConstant is a check box, written as 1 or 0.
                addFlag(item, number, QStringLiteral("UseConstant"));
            }
        }

        if (!entity->Data.Products.empty()) {
            QTreeWidgetItem* products = addGroup(fields_->invisibleRootItem(), tr("Products"));
            for (const auto& [name, product] : entity->Data.Products) {
                QTreeWidgetItem* item = addGroup(products, displayText(name));
                StartValue number;
                number.scope = StartValue::Scope::Product;
                number.entity = *entity_;
                number.part = name;
                for (const char* attribute : {"UnitPrice", "WageRate", "LabourRate"}) {
                    number.attribute = attribute;
                    addNumber(item, number, QString::fromLatin1(attribute));
                }
                for (const auto& [inputName, input] : product.SecondaryProducts) {
                    QTreeWidgetItem* inputItem = addGroup(
                        item, tr("Input %1 (%2)")
                                  .arg(displayText(inputName),
                                       displayText(input.Government + "/" + input.Producer + "#" + input.ProductName)));
                    // Copies the product's address, so the entity and the product name as part are
                    // kept, and adds the input's name.
                    StartValue ratio = number;
                    ratio.scope = StartValue::Scope::Input;
                    ratio.input = inputName;
                    ratio.attribute = "ProductRatio";
                    addNumber(inputItem, ratio, QStringLiteral("ProductRatio"));
                }
            }
        }
    }
    // Cleared before refreshValues, which brackets its own writes the same way.
    updating_ = false;
    refreshValues();
    // Fitted after the values are in, so the column is measured on the finished tree.
    fitNameColumn();
}

void ModelEditor::fitNameColumn()
{
    fields_->resizeColumnToContents(0);
    // Example: a 500-pixel viewport caps the names at 300 pixels, so a 350-pixel name is cut to
    // 300. A 100-pixel viewport would give 60, but the floor keeps 80.
    const int most = std::max(80, fields_->viewport()->width() * 3 / 5);
    if (fields_->columnWidth(0) > most)
        fields_->setColumnWidth(0, most);
}

bool ModelEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fields_->viewport() && event->type() == QEvent::Resize)
        fitNameColumn();
    // The event is always passed on; resizes are only watched, never consumed.
    return QDockWidget::eventFilter(watched, event);
}

void ModelEditor::refreshValues()
{
    updating_ = true;
    for (QTreeWidgetItemIterator it(fields_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const QString address = item->data(1, AddressRole).toString();
        // Groups and text rows carry no address and keep what they show.
        if (address.isEmpty())
            continue;
        const auto parsed = parseStartValueAddress(address.toStdString());
        const StartValue* start = std::get_if<StartValue>(&parsed);
        std::optional<double> value;
        // An address that no longer parses, or has no current value, leaves the field blank or
        // unchecked.
        if (start) value = currentStartValue(document_, *start);
        if (item->data(1, SwitchRole).toBool())
            item->setCheckState(1, value && *value != 0 ? Qt::Checked : Qt::Unchecked);
        else
            item->setText(1, value ? editableNumber(*value) : QString());
    }
    updating_ = false;
}

void ModelEditor::fieldChanged(QTreeWidgetItem* item, int column)
{
    // Ignores the pane's own writes and any change to the name column.
    if (updating_ || column != 1)
        return;
    const QString address = item->data(1, AddressRole).toString();
    if (address.isEmpty())
        return;
    const auto parsed = parseStartValueAddress(address.toStdString());
    const StartValue* start = std::get_if<StartValue>(&parsed);
    if (!start)
        return;
    StartValue change = *start;
    if (item->data(1, SwitchRole).toBool()) {
        change.value = item->checkState(1) == Qt::Checked ? 1 : 0;
    } else {
        const auto value = parseAddressValue(item->text(1).toStdString());
        // Text that does not read as a number is reported with its address. The field is then
        // refilled from the model, so the bad text does not stay.
        if (const std::string* why = std::get_if<std::string>(&value)) {
            messages_.warn(this, tr("Model Editor"), tr("%1: %2").arg(address, displayText(*why)));
            refreshValues();
            return;
        }
        change.value = std::get<double>(value);
    }
    // An unchanged value adds no step to the undo stack. The refresh still rewrites the text in
    // its usual form, so "1e6" reads "1000000".
    const std::optional<double> now = currentStartValue(document_, change);
    if (now && *now == change.value) {
        refreshValues();
        return;
    }
    // edit hands back a reason only when it refuses the change. Either way the fields are then
    // reread, showing what the model now holds.
    if (const auto refused = commands_.edit(change))
        messages_.warn(this, tr("Model Editor"), tr("%1: %2").arg(address, *refused));
    refreshValues();
}
