/*
 * Provides the building blocks the pages share: captions that name their control for assistive
 * tools, the bold patient heading, a caption holder with a red "not saved" mark, icon, Print and
 * Search buttons, and the notes panel with font-size buttons. The Print button follows the host's
 * menu entry for its report, both in its enabled state and in what a click triggers. The pending
 * mark follows its source through two signals.
 */
#include "ui/pageparts.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/dbtext.h"
#include "lib/dbwidgets/errors.h"
#include "ui/datedlg.h"
#include "ui/icons.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

QLabel* captionFor(const QString& text, QWidget* control)
{
    auto* label = new QLabel(text);
    label->setBuddy(control);
    // The & mnemonic marker is stripped, so "&DATE" gives "DATE".
    control->setAccessibleName(QString(text).remove(u'&')); // what the screen shows, not the field's name
    return label;
}

dbw::DBText* patientHeading(TPage& page)
{
    auto* name = new dbw::DBText(&page.dm().dsPaciente, QStringLiteral("NOME"), &page);
    QFont f = name->font();
    f.setBold(true);
    f.setPointSize(10);
    name->setFont(f);
    return name;
}

QWidget* withPendingMark(QLabel* caption, ds::DataSource* source)
{
    // The holder is built without a parent; adding it to a layout reparents it.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(caption);
    auto* mark = new QLabel(QStringLiteral("not saved"), holder);
    mark->setObjectName(QStringLiteral("pendingMark"));
    QPalette red = mark->palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x10, 0x10));
    mark->setPalette(red);
    QFont bold = mark->font();
    bold.setBold(true);
    mark->setFont(bold);
    row->addWidget(mark);
    row->addStretch();
    // The mark shows only when the source has an active data set being edited; a source with no
    // data set hides it.
    const auto follow = [mark, source] {
        const ds::DataSet* data = source->dataSet();
        mark->setVisible(data && data->isActive() && data->isEditing());
    };
    // The mark is the connections' context object, so they end when the mark is destroyed.
    QObject::connect(source, &ds::DataSource::stateChanged, mark, follow);
    QObject::connect(source, &ds::DataSource::dataSetChanged, mark, follow);
    mark->setVisible(false);
    // follow() sets the real starting state right after the default hide.
    follow();
    return holder;
}

QToolButton* iconButton(QStyle::StandardPixmap icon, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    // The icon comes from the parent's style, so parent must not be null.
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAccessibleName(hint);
    button->setStatusTip(hint);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void refreshPrintButton(QToolButton* button, PageHost& host, PatientReport report)
{
    const QAction* entry = host.reportEntry(report);
    // Disabled when the host has no entry for this report, or the entry is disabled.
    button->setEnabled(entry && entry->isEnabled());
}

QToolButton* printButton(TPage& page, PatientReport report)
{
    auto* button = new QToolButton(&page);
    button->setIcon(printerIcon());
    button->setAccessibleName(QStringLiteral("Print"));
    button->setStatusTip(QStringLiteral("Print"));
    button->setFocusPolicy(Qt::StrongFocus);
    PageHost& host = page.host();
    // The entry is looked up again at click time and triggered only if it exists and is enabled.
    QObject::connect(button, &QToolButton::clicked, button, [&host, report] {
        if (QAction* entry = host.reportEntry(report); entry && entry->isEnabled())
            entry->trigger();
    });
    // The button follows its menu entry, which may be disabled while the report cannot run.
    if (QAction* entry = host.reportEntry(report))
        QObject::connect(entry, &QAction::changed, button,
                         [button, &host, report] { refreshPrintButton(button, host, report); });
    refreshPrintButton(button, host, report);
    return button;
}

TNotesPanel::TNotesPanel(ds::DataSource* source, const QString& field, const QString& captionText,
                         QWidget* parent)
    : QWidget(parent)
{
    memo = new dbw::DBMemo(source, field, this);
    memo->setDeferredLoad(true);
    memo->setFont(QFont(QStringLiteral("Tahoma"), kStartPointSize));
    caption = captionFor(captionText, memo);
    // captionFor makes a label with no parent; here it is put inside the panel.
    caption->setParent(this);
    btnAumentar = iconButton(QStyle::SP_ArrowUp, QStringLiteral("Aumentar Fonte"), this);
    btnDiminuir = iconButton(QStyle::SP_ArrowDown, QStringLiteral("Diminuir Fonte"), this);
    connect(btnAumentar, &QToolButton::clicked, this, &TNotesPanel::enlargeFont);
    connect(btnDiminuir, &QToolButton::clicked, this, &TNotesPanel::shrinkFont);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(btnAumentar, 0, 1);
    grid->addWidget(btnDiminuir, 0, 2);
    grid->addWidget(memo, 1, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    setTabOrder(memo, btnAumentar);
    setTabOrder(btnAumentar, btnDiminuir);
}

void TNotesPanel::enlargeFont()
{
    // Sizes step by one point within kMinPointSize..kMaxPointSize; a press at a limit does
    // nothing.
    if (memo->font().pointSize() < kMaxPointSize)
        setPointSize(memo->font().pointSize() + 1);
}

void TNotesPanel::shrinkFont()
{
    if (memo->font().pointSize() > kMinPointSize)
        setPointSize(memo->font().pointSize() - 1);
}

void TNotesPanel::setPointSize(int size)
{
    // Only the point size changes; the Tahoma family set at construction is kept.
    QFont f = memo->font();
    f.setPointSize(size);
    memo->setFont(f);
}

QToolButton* searchButton(TPage& page, ds::DataSet& dataSet)
{
    QToolButton* button = iconButton(QStyle::SP_FileDialogContentsView, QStringLiteral("Search"), &page);
    QObject::connect(button, &QToolButton::clicked, &page, [&page, &dataSet] {
        // Opens GoToDate on the data set's DATA field. The fieldByName result is dereferenced, so
        // the data set must have that field.
        dbw::guarded(&page, [&] { GoToDate(*dataSet.fieldByName(QStringLiteral("DATA")), &page); });
    });
    return button;
}
