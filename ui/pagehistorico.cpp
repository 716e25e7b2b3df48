/*
 * Builds the case history page: a heading, a Print button and a grid on the history source with
 * the host's right-click grid menu. Each showing rebinds the navigator and grid menu to the
 * history and, when the patient query is open, reads the history again for the current patient.
 * Then every column except DATA and NOTA is hidden. The same column filter also runs on every
 * reset of the grid's model.
 */
#include "ui/pagehistorico.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/datasetmodel.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/dbwidgets/dbtext.h"
#include "lib/dbwidgets/errors.h"
#include "ui/helpcontext.h"
#include "ui/pageparts.h"

#include <QGridLayout>
#include <QMenu>
#include <QToolButton>

TPageHistorico::TPageHistorico(PageHost& host, int helpContext, QWidget* parent)
    : TPage(host, helpContext, parent)
{
    heading = patientHeading(*this);
    btnImprimir = printButton(*this, PatientReport::CaseHistory);
    btnImprimir->setObjectName(QStringLiteral("btnImprimirHistorico"));
    DBGrid3 = new dbw::DBGrid(&host.dm().dsHistorico, this);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setAccessibleName(QStringLiteral("Case History"));
    // The grid gets its own help context, kGridHelp (400), apart from the page's.
    setHelpContext(DBGrid3, kGridHelp);
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid3, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        this->host().gridMenu()->popup(DBGrid3->viewport()->mapToGlobal(at));
    });
    // Resets are followed so the column filter is applied again to whatever columns the model now
    // has.
    connect(DBGrid3->dataSetModel(), &QAbstractItemModel::modelReset, this,
            &TPageHistorico::showListedColumns);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(4);
    grid->addWidget(heading, 0, 0);
    grid->addWidget(btnImprimir, 0, 1, Qt::AlignRight);
    grid->addWidget(DBGrid3, 1, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    setTabOrder(btnImprimir, DBGrid3);
}

void TPageHistorico::pageShow()
{
    Tdm& dm = this->dm();
    host().BindNavigator(&dm.dsHistorico);
    host().BindGridMenu(&dm.dsHistorico);
    refreshPrintButton(btnImprimir, host(), PatientReport::CaseHistory);
    // The window closed the case history when the page was left: read it afresh for the current patient.
    dbw::guarded(this, [&dm] {
        // Reopened only while the patient query is open, as a detail of it on "ID".
        if (dm.qryPaciente.isActive())
            dm.ReopenDetail(dm.qryHistorico, QStringLiteral("ID"));
    });
    // The filter runs here too, whether or not the reopen happened.
    showListedColumns();
    DBGrid3->setFocus();
}

void TPageHistorico::showListedColumns()
{
    // The date and the remark; the row's number is the program's own.
    const dbw::DataSetModel* model = DBGrid3->dataSetModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const ds::Field* f = model->fieldAt(c);
        // Example: fields ID, DATA, NOTA give hidden, shown, shown; a column with no field is
        // always hidden.
        DBGrid3->setColumnHidden(
            c, !f || (f->fieldName() != QLatin1String("DATA") && f->fieldName() != QLatin1String("NOTA")));
    }
    // fitColumns is called after the hiding, once the set of visible columns is final.
    DBGrid3->fitColumns();
}
