#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>

namespace ds {

class DataSet;

enum class FieldType
{
    Integer,
    Float,
    Text,
    Date,
    Time,
    DateTime,
    Memo,
    Boolean,
    Binary
};

// How one field of a dataset is configured. A lookup field has no column of its own: it shows
// `lookupResultField` of the row of `lookupDataSet` whose `lookupKeyField` equals this dataset's `keyField`.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for text
    bool required = false;
    bool visible = true;
    bool readOnly = false;
    QString displayLabel; // empty: the name
    int displayWidth = 0; // characters; 0: from the size
    QString editMask;

    DataSet* lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;
    QString keyField;

    bool isLookup() const { return lookupDataSet != nullptr; }
};

class Field
{
public:
    // The text shown for a row's value (also used when the value is edited as text).
    using GetText = std::function<QString(const Field&, int row)>;
    // Turns typed text into the stored value.
    using SetText = std::function<void(Field&, const QString&)>;

    Field(DataSet& owner, FieldDef def, int index);

    DataSet& dataSet() const { return m_owner; }
    int index() const { return m_index; }
    const QString& fieldName() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool isRequired() const { return m_def.required; }
    bool isVisible() const { return m_def.visible; }
    bool isReadOnly() const { return m_def.readOnly; }
    bool isLookup() const { return m_def.isLookup(); }
    const FieldDef& definition() const { return m_def; }
    QString displayLabel() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    void setDisplayLabel(const QString& label) { m_def.displayLabel = label; }
    int displayWidth() const;
    const QString& editMask() const { return m_def.editMask; }
    void setEditMask(const QString& mask) { m_def.editMask = mask; }
    void setVisible(bool visible) { m_def.visible = visible; }
    void setRequired(bool required) { m_def.required = required; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Values of the current row (the row as edited while the dataset edits or inserts it).
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const; // 0 when empty
    QDate asDate() const;
    QTime asTime() const;
    // The value the row had when last read from or written to the database (the OLD_ parameters).
    QVariant oldValue() const;
    // Starts editing the current row when the dataset is browsing (or a new row when it has none).
    // Empty text is stored as no value. On a lookup field, sets the key field from the lookup row
    // whose result equals `value`.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

    // Any row, without moving the current one.
    QVariant value(int row) const;
    QString displayText(int row) const;
    QString displayText() const;
    // Entry through text: the entry text reaction where there is one, else conversion by type.
    void setText(const QString& text);

    GetText onGetText;
    SetText onSetText;

    // Default conversions, shared with controls and the entry reaction.
    QString formatValue(const QVariant& value) const;
    QVariant parseText(const QString& text) const;

private:
    DataSet& m_owner;
    FieldDef m_def;
    int m_index;
    int m_tag = 0;
};

bool isEmptyValue(const QVariant& v);

} // namespace ds
