#pragma once

#include "lib/dbwidgets/fieldlink.h"

#include <QPlainTextEdit>

namespace dbw {

// A multi-line box bound to a field; typing sets the field. With deferred loading on, the memo does
// not show its text by itself when the row changes, the row is saved or its changes are cancelled:
// it shows the field's display label in parentheses and takes no typing until loadMemo() runs (also on
// a double-click or Enter).
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget* parent = nullptr);
    DBMemo(ds::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source) { m_link->setDataSource(source); }
    ds::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& name) { m_link->setFieldName(name); }
    const QString& dataField() const { return m_link->fieldName(); }
    ds::Field* field() const { return m_link->field(); }

    void setDeferredLoad(bool deferred);
    bool deferredLoad() const { return m_deferred; }
    bool isLoaded() const { return m_loaded; }

public slots:
    void loadMemo();

signals:
    void loadedChanged(bool loaded);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onFieldChanged(bool wholeRow);
    void onStateChanged(ds::DataSet::State state);
    void unload();
    void showText();
    void setLoaded(bool loaded);
    void onTextChanged();

    FieldLink* m_link;
    bool m_deferred = false;
    bool m_loaded = true;
    bool m_showing = false;
};

} // namespace dbw
