/*
 * Builds the sessions page: a patient heading, a Print button, date and time boxes with a Search
 * button, a grid of the session's toys and a notes panel, all bound to the data module's session
 * and toys-in-session sources. The constructor creates the widgets, lays them out in a five-column
 * grid and sets the tab order. Each time the page appears, pageShow points the host's navigator at
 * the session and its grid menu at the toys. pageRecords gives the host the two records that Save
 * covers.
 */
#include "ui/pageconsultas.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/dbtext.h"
#include "ui/linkcaption.h"
#include "ui/pageparts.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

TPageConsultas::TPageConsultas(PageHost& host, int helpContext, QWidget* parent)
    : TPage(host, helpContext, parent)
{
    Tdm& dm = host.dm();
    DBText4 = patientHeading(*this);
    DBText4->setObjectName(QStringLiteral("DBText4"));
    btnImprimir = printButton(*this, PatientReport::Session);
    btnImprimir->setObjectName(QStringLiteral("btnImprimirSessao"));
    DBEdit19 = new dbw::DBEdit(&dm.dsConsulta, QStringLiteral("DATA"), this);
    DBEdit19->setObjectName(QStringLiteral("DBEdit19"));
    btnLocalizarSessao = searchButton(*this, dm.qryConsulta);
    btnLocalizarSessao->setObjectName(QStringLiteral("btnLocalizarSessao"));
    DBEdit20 = new dbw::DBEdit(&dm.dsConsulta, QStringLiteral("HORA"), this);
    DBEdit20->setObjectName(QStringLiteral("DBEdit20"));

    DBGrid2 = new dbw::DBGrid(&dm.dsBrinquedoNaConsulta, this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->horizontalHeader()->hide();
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's right-click pops up the host's single grid menu, which other pages also use. The
    // point is mapped from the viewport's coordinates to the screen's.
    connect(DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        this->host().gridMenu()->popup(DBGrid2->viewport()->mapToGlobal(at));
    });
    lblBrinquedos = new TLinkCaption(QStringLiteral("TOYS"), this);
    lblBrinquedos->setObjectName(QStringLiteral("lblBrinquedos"));
    lblBrinquedos->setBuddy(DBGrid2);
    DBGrid2->setAccessibleName(QStringLiteral("TOYS"));
    // Clicking the caption opens the host's table editor on the toy list, then marks the caption
    // as used.
    connect(lblBrinquedos, &TLinkCaption::clicked, this, [this] {
        this->host().OpenTableEditor(QStringLiteral("Toy"), this->dm().qryBrinquedo);
        lblBrinquedos->setUsed(true);
    });

    notes = new TNotesPanel(&dm.dsConsulta, QStringLiteral("OBSERVACOES"), QStringLiteral("NOTES"), this);
    notes->memo->setObjectName(QStringLiteral("mmoConsulta"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->addWidget(DBText4, 0, 0, 1, 4);
    grid->addWidget(btnImprimir, 0, 4, Qt::AlignRight);
    // The date caption carries the session's "not saved" mark and the toys caption carries the
    // toys' mark, so each mark shows only while its own record is being edited.
    grid->addWidget(withPendingMark(captionFor(QStringLiteral("&DATE"), DBEdit19), &dm.dsConsulta), 1, 0, 1,
                    2);
    grid->addWidget(captionFor(QStringLiteral("TIME"), DBEdit20), 1, 2);
    grid->addWidget(DBEdit19, 2, 0);
    grid->addWidget(btnLocalizarSessao, 2, 1);
    grid->addWidget(DBEdit20, 2, 2);
    grid->addWidget(withPendingMark(lblBrinquedos, &dm.dsBrinquedoNaConsulta), 3, 0, 1, 2);
    grid->addWidget(DBGrid2, 4, 0, 1, 2);
    // The notes take rows 3 and 4 across columns 2 to 4, beside the toys caption and grid; row 4
    // and columns 3 and 4 take the spare room.
    grid->addWidget(notes, 3, 2, 2, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(4, 1);

    // Tab runs Print, date, Search, time, toys caption, toys grid, then the notes memo.
    setTabOrder(btnImprimir, DBEdit19);
    setTabOrder(DBEdit19, btnLocalizarSessao);
    setTabOrder(btnLocalizarSessao, DBEdit20);
    setTabOrder(DBEdit20, lblBrinquedos);
    setTabOrder(lblBrinquedos, DBGrid2);
    setTabOrder(DBGrid2, notes->memo);
}

void TPageConsultas::pageShow()
{
    // Both bindings are made again at each showing because the other pages bind the same navigator
    // and grid menu to their own sources.
    host().BindNavigator(&dm().dsConsulta);
    host().BindGridMenu(&dm().dsBrinquedoNaConsulta);
    // Whether Print can run is read again from the host's report entry at each showing.
    refreshPrintButton(btnImprimir, host(), PatientReport::Session);
    DBEdit19->setFocus();
}

QList<dbw::DataSetAction::PageRecord> TPageConsultas::pageRecords() const
{
    // Each record is paired with the words that name it, session first, then toy.
    return {{&dm().dsConsulta, QStringLiteral("the session")},
            {&dm().dsBrinquedoNaConsulta, QStringLiteral("the toy")}};
}

dbw::DBMemo* TPageConsultas::notesMemo() const
{
    return notes->memo;
}
