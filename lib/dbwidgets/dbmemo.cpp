#include "lib/dbwidgets/dbmemo.h"

#include "lib/dbwidgets/errors.h"

#include <QKeyEvent>

namespace dbw {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DBMemo::onFieldChanged);
    connect(m_link, &FieldLink::stateChanged, this, &DBMemo::onStateChanged);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
    showText();
}

DBMemo::DBMemo(ds::DataSource* source, const QString& fieldName, QWidget* parent) : DBMemo(parent)
{
    setDataField(fieldName);
    setDataSource(source);
}

void DBMemo::setDeferredLoad(bool deferred)
{
    m_deferred = deferred;
    if (deferred)
        unload();
    else
        loadMemo();
}

void DBMemo::loadMemo()
{
    setLoaded(true);
    showText();
}

void DBMemo::unload()
{
    setLoaded(false);
    showText();
}

void DBMemo::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged(loaded);
}

void DBMemo::onFieldChanged(bool wholeRow)
{
    if (wholeRow && m_deferred)
        unload();
    else
        showText();
}

void DBMemo::onStateChanged(ds::DataSet::State state)
{
    const bool editing = state == ds::DataSet::State::Edit || state == ds::DataSet::State::Insert;
    // A save or a cancel ends the edit (the memo's own typing never reaches here).
    if (m_deferred && !editing)
        unload();
    else
        showText();
}

void DBMemo::showText()
{
    m_showing = true;
    QString text;
    // The text may still lie on the server: a failed read leaves the memo empty and closed to typing.
    if (m_loaded && runReporting([&] { text = m_link->displayText(); })) {
        setReadOnly(!m_link->canModify());
    } else if (!m_loaded) {
        const ds::Field* f = m_link->field();
        text = f ? QStringLiteral("(%1)").arg(f->displayLabel()) : QString();
        setReadOnly(true);
    } else {
        setReadOnly(true);
    }
    // Laying the text out again costs far more than comparing it: a change of patient shows the same
    // caption over and over.
    if (text != toPlainText())
        setPlainText(text);
    m_showing = false;
}

void DBMemo::onTextChanged()
{
    if (m_showing || !m_loaded || !m_link->canModify())
        return;
    const QString text = toPlainText();
    if (!runReporting([&] { m_link->write([&](ds::Field& f) { f.setText(text); }); }))
        showText();
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    if (!m_loaded && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        loadMemo();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_loaded) {
        loadMemo();
        return;
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

} // namespace dbw
