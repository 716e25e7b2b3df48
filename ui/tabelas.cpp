/*
 * Builds the table editor: a grid and a tool bar of dataset actions, all bound to the dialog's own
 * DataSource1, so setting that source's dataset is what feeds every control. The constructor makes
 * the eight actions from one table, passes each to addAction for caption, icon and button shape,
 * then gives them all to addNavigatorKeys for keyboard use. OpenTableEditor runs an editor on its
 * own stack, so the window lives only as long as its exec call.
 */
#include "ui/tabelas.h"

#include "lib/dbwidgets/datasetaction.h"
#include "lib/dbwidgets/dbgrid.h"
#include "ui/icons.h"
#include "ui/navigatorkeys.h"

#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using dbw::DataSetAction;

TfrmTabela::TfrmTabela(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTabela"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(456, 214);

    // The grid starts without a dataset; OpenTableEditor sets one later and calls refreshColumns
    // itself once the ID field is hidden.
    DBGrid1 = new dbw::DBGrid(&DataSource1, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setShowGrid(false);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAccessibleName(QStringLiteral("Navigator"));
    ToolBar1->setFixedHeight(37);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);

    const auto icon = [this](QStyle::StandardPixmap which) { return style()->standardIcon(which); };
    // One row per button, in tool-bar order; name becomes the action's object name and, with "btn"
    // in front, its button's.
    const struct
    {
        DataSetAction::Kind kind;
        const char* name;
        const char* caption;
        QStyle::StandardPixmap picture;
    } commands[] = {
        {DataSetAction::Kind::First, "DataSetFirst1", "First", QStyle::SP_MediaSkipBackward},
        {DataSetAction::Kind::Prior, "DataSetPrior1", "Prior", QStyle::SP_MediaSeekBackward},
        {DataSetAction::Kind::Next, "DataSetNext1", "Next", QStyle::SP_MediaSeekForward},
        {DataSetAction::Kind::Last, "DataSetLast1", "Last", QStyle::SP_MediaSkipForward},
        {DataSetAction::Kind::Insert, "DataSetInsert1", "Insert", QStyle::SP_FileDialogNewFolder},
        {DataSetAction::Kind::Delete, "DataSetDelete1", "Delete", QStyle::SP_TrashIcon},
        {DataSetAction::Kind::Post, "DataSetPost1", "Save", QStyle::SP_DialogSaveButton},
        {DataSetAction::Kind::Cancel, "DataSetCancel1", "Cancel", QStyle::SP_DialogCancelButton},
    };
    // Kept in button order for addNavigatorKeys.
    QList<DataSetAction*> actions;
    for (const auto& command : commands) {
        auto* action = new DataSetAction(command.kind, &DataSource1, this);
        action->setObjectName(QString::fromLatin1(command.name));
        // Insert looks as the main window's does.
        addAction(action, QString::fromLatin1(command.caption),
                  command.kind == DataSetAction::Kind::Insert ? insertIcon() : icon(command.picture));
        actions << action;
    }
    // Esc cancels the row being typed; with nothing to cancel it closes the editor.
    addNavigatorKeys(actions, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid1);
    layout->addWidget(ToolBar1);
}

// Must run after ToolBar1 exists, and only after ToolBar1->addAction does widgetForAction find the
// button made for the action; the caption doubles as tooltip and as the button's accessible name.
void TfrmTabela::addAction(DataSetAction* action, const QString& caption, QIcon icon)
{
    action->setText(caption);
    action->setToolTip(caption);
    action->setIcon(icon);
    ToolBar1->addAction(action);
    QWidget* button = ToolBar1->widgetForAction(action);
    button->setObjectName(QStringLiteral("btn") + action->objectName());
    button->setAccessibleName(caption);
    button->setFixedSize(43, 38);
}

void OpenTableEditor(const QString& caption, ds::DataSet& dataSet, QWidget* centreOver)
{
    TfrmTabela editor;
    editor.setWindowTitle(caption);
    editor.setAccessibleName(caption);
    editor.DataSource1.setDataSet(&dataSet);
    // Opening only a closed dataset leaves an open one's current row and pending edit as they
    // were.
    if (!dataSet.isActive())
        dataSet.open();
    // Hidden before refreshColumns, so ID never gets a grid column; the field stays hidden after
    // the editor closes.
    if (ds::Field* id = dataSet.findField(QStringLiteral("ID")))
        id->setVisible(false);
    editor.DBGrid1->refreshColumns();
    if (centreOver) {
        // The frame rectangle is centred, not the client area, so the title bar is counted in the
        // centring.
        QRect frame = editor.frameGeometry();
        frame.moveCenter(centreOver->frameGeometry().center());
        editor.move(frame.topLeft());
    }
    // Blocks until the editor closes; the dataset is left open.
    editor.exec();
}
