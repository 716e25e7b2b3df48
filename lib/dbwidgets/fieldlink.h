#pragma once

#include "lib/dataset/datasource.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace dbw {

// What every data-aware control needs: a data source and a field name, the field looked up anew in
// whatever dataset the source links to, and signals when the control should show the field again.
// It also names the control for accessibility after the field's display label unless the control
// was given a name of its own, and gives it the focus when the dataset asks for its field.
class FieldLink : public QObject
{
    Q_OBJECT

public:
    explicit FieldLink(QWidget* control);

    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }

    ds::DataSet* dataSet() const;
    // Null while there is no dataset or it has no such field.
    ds::Field* field() const;
    // The field of the current row can be shown (an open dataset with a row).
    bool hasValue() const;
    // The user may change the field: an open dataset and a field that is not read-only.
    bool canModify() const;
    // The field's display text in the current row, empty when there is none.
    QString displayText() const;

    // Puts the dataset into edit state and runs `write` with the field, ignoring the echo of the
    // change (this field's value and the state). Exceptions pass to the caller.
    void write(const std::function<void(ds::Field&)>& write);
    bool isWriting() const { return m_writing; }
    // Runs before the dataset saves, so the control can write (or refuse by throwing) what it holds.
    void setRecordUpdater(std::function<void()> updater);

signals:
    // Show the field again. wholeRow: the current row moved or the dataset changed, rather than
    // just this field's value.
    void changed(bool wholeRow);
    // The dataset's state changed other than by this control's own writing.
    void stateChanged(ds::DataSet::State state);

private:
    void onDataChanged(ds::Field* field);
    void onFocusRequested(ds::Field* field);
    bool names(const ds::Field* field) const;
    void updateAccessibleName();

    QWidget* m_control;
    QPointer<ds::DataSource> m_source;
    QString m_fieldName;
    QString m_autoName;
    QList<QMetaObject::Connection> m_links;
    bool m_writing = false;
    std::function<void()> m_updater;
};

} // namespace dbw
