/*
 * Builds the follow-up record pages from one form that a Config sets up: the source, the report,
 * the notes field and caption, and an optional one-line field. TFollowUpPage puts the heading and
 * Print in row 0, the date caption in row 2, the date, Search and optional line field in row 3,
 * and the notes in row 4. Row 1 is left for subclasses. The reassessments and referrals pages only
 * pass a Config and set object names. The guidance page adds a kind list in row 1, filters its
 * query by the chosen kind through a TIPO parameter, and gives the chosen kind to the data module
 * through a callback it clears on destruction.
 */
#include "ui/pagefollowup.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/dbtext.h"
#include "lib/dbwidgets/errors.h"
#include "ui/linkcaption.h"
#include "ui/pageparts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

TFollowUpPage::TFollowUpPage(PageHost& host, int helpContext, const Config& config, QWidget* parent)
    : TPage(host, helpContext, parent), m_config(config)
{
    // Every widget binds to the one configured source. searchButton receives dataSet(), which
    // dereferences source->dataSet(), so the source must already have a data set here.
    ds::DataSource* source = config.source;
    heading = patientHeading(*this);
    btnImprimir = printButton(*this, config.report);
    edtData = new dbw::DBEdit(source, QStringLiteral("DATA"), this);
    btnLocalizar = searchButton(*this, dataSet());
    notes = new TNotesPanel(source, config.memoField, config.memoCaption, this);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 8, 8, 8);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(2);
    m_grid->addWidget(heading, 0, 0, 1, 3);
    m_grid->addWidget(btnImprimir, 0, 3, Qt::AlignRight);
    m_grid->addWidget(captionFor(QStringLiteral("&DATE"), edtData), 2, 0);
    m_grid->addWidget(edtData, 3, 0);
    m_grid->addWidget(btnLocalizar, 3, 1);
    // beforeNotes is the last widget before the memo in tab order: Search, or the line field when
    // one is configured.
    QWidget* beforeNotes = btnLocalizar;
    setTabOrder(btnImprimir, edtData);
    setTabOrder(edtData, btnLocalizar);
    // With an empty lineField, no line field is built and edtLinha stays null.
    if (!config.lineField.isEmpty()) {
        edtLinha = new dbw::DBEdit(source, config.lineField, this);
        m_grid->addWidget(captionFor(config.lineCaption, edtLinha), 2, 2, 1, 2);
        m_grid->addWidget(edtLinha, 3, 2, 1, 2);
        setTabOrder(btnLocalizar, edtLinha);
        beforeNotes = edtLinha;
    }
    m_grid->addWidget(notes, 4, 0, 1, 4);
    setTabOrder(beforeNotes, notes->memo);
    // Row 4 and columns 2 and 3 take the spare room, so the notes grow with the page.
    m_grid->setRowStretch(4, 1);
    m_grid->setColumnStretch(2, 1);
    m_grid->setColumnStretch(3, 1);
}

ds::DataSet& TFollowUpPage::dataSet() const
{
    // m_config is a copy of the Config passed in, but the source pointer inside it must stay valid
    // for as long as the page lives.
    return *m_config.source->dataSet();
}

dbw::DBMemo* TFollowUpPage::notesMemo() const
{
    return notes->memo;
}

void TFollowUpPage::pageShow()
{
    // Each showing rebinds the navigator to this page's source and checks again whether Print can
    // run; this form binds no grid menu.
    host().BindNavigator(m_config.source);
    refreshPrintButton(btnImprimir, host(), m_config.report);
    edtData->setFocus();
}

// ---- the pages ----------------------------------------------------------------------------------------

TPageReavaliacoes::TPageReavaliacoes(PageHost& host, int helpContext, QWidget* parent)
    : TFollowUpPage(host, helpContext,
                    {.source = &host.dm().dsReavaliacao,
                     .report = PatientReport::Revaluations,
                     .memoField = QStringLiteral("OBSERVACOES"),
                     .memoCaption = QStringLiteral("NOTES")},
                    parent)
{
    // No line field is configured here, so edtLinha stays null and only the date and memo are
    // renamed.
    edtData->setObjectName(QStringLiteral("DBEdit21"));
    notes->memo->setObjectName(QStringLiteral("mmoReavaliacao"));
}

TPageIndicacoes::TPageIndicacoes(PageHost& host, int helpContext, QWidget* parent)
    : TFollowUpPage(host, helpContext,
                    {.source = &host.dm().dsIndicacao,
                     .report = PatientReport::Recommendations,
                     .memoField = QStringLiteral("OBSERVACOES"),
                     .memoCaption = QStringLiteral("NOTES"),
                     .lineField = QStringLiteral("INDICACAO"),
                     .lineCaption = QStringLiteral("SUGGESTION")},
                    parent)
{
    edtData->setObjectName(QStringLiteral("DBEdit22"));
    // edtLinha exists here only because INDICACAO is configured as the line field.
    edtLinha->setObjectName(QStringLiteral("DBEdit23"));
    notes->memo->setObjectName(QStringLiteral("mmoIndicacoes"));
}

TPageOrientacoes::TPageOrientacoes(PageHost& host, int helpContext, QWidget* parent)
    : TFollowUpPage(host, helpContext,
                    {.source = &host.dm().dsOrientacao,
                     .report = PatientReport::Guidelines,
                     .memoField = QStringLiteral("CONTEUDO"),
                     .memoCaption = QStringLiteral("GUIDANCE")},
                    parent)
{
    edtData->setObjectName(QStringLiteral("DBEdit24"));
    btnLocalizar->setObjectName(QStringLiteral("btnLocalizarOrientacao"));
    notes->memo->setObjectName(QStringLiteral("mmoOrientacao"));
    // The kind list and its caption fill row 1, which the base form leaves free.
    cbxTipoOrientacao = new QComboBox(this);
    cbxTipoOrientacao->setObjectName(QStringLiteral("cbxTipoOrientacao"));
    lblTipoOrientacao = new TLinkCaption(QStringLiteral("KIND OF GUIDANCE"), this);
    lblTipoOrientacao->setObjectName(QStringLiteral("lblTipoOrientacao"));
    lblTipoOrientacao->setBuddy(cbxTipoOrientacao);
    cbxTipoOrientacao->setAccessibleName(QStringLiteral("KIND OF GUIDANCE"));
    layoutGrid()->addWidget(lblTipoOrientacao, 1, 0, 1, 2, Qt::AlignBottom);
    layoutGrid()->addWidget(cbxTipoOrientacao, 1, 2, 1, 2);
    // The tab chain is spliced so Tab goes Print, kind caption, kind list, then the date, ahead of
    // the base form's date, Search and memo.
    setTabOrder(btnImprimir, lblTipoOrientacao);
    setTabOrder(lblTipoOrientacao, cbxTipoOrientacao);
    setTabOrder(cbxTipoOrientacao, edtData);
    // Search starts disabled because no kind is chosen yet; updateSearch later ties it to whether
    // the guidance query is open.
    btnLocalizar->setEnabled(false);
    // activated is emitted only when the user picks an item, so the setCurrentIndex calls in
    // fillKinds and in the rollback never reopen the query.
    connect(cbxTipoOrientacao, qOverload<int>(&QComboBox::activated), this,
            &TPageOrientacoes::cbxTipoOrientacaoClick);
    connect(lblTipoOrientacao, &TLinkCaption::clicked, this, &TPageOrientacoes::lblTipoOrientacaoClick);
    // The data module reads the chosen kind through this callback; the destructor clears it so no
    // callback is left that captures a destroyed page.
    host.dm().ChosenGuidanceKind = [this] { return chosenKind(); };
}

TPageOrientacoes::~TPageOrientacoes()
{
    dm().ChosenGuidanceKind = nullptr;
}

int TPageOrientacoes::chosenKind() const
{
    // 0 until the first successful switch; afterwards, the ID of the last kind whose switch got
    // past closing the query.
    return m_kind;
}

void TPageOrientacoes::pageShow()
{
    dbw::guarded(this, [this] { fillKinds(); });
    host().BindNavigator(&dm().dsOrientacao);
    // With no kind chosen the query is closed again, even if it had been left open, so the page
    // shows nothing.
    if (m_kind == 0)
        dbw::guarded(this, [this] { dm().qryOrientacao.close(); });
    refreshPrintButton(btnImprimir, host(), PatientReport::Guidelines);
    // Search is enabled only if the query is still open after the steps above.
    updateSearch();
    cbxTipoOrientacao->setFocus();
}

void TPageOrientacoes::fillKinds()
{
    // Read afresh each time, so kinds added or renamed meanwhile are listed; the chosen kind stays chosen.
    ds::DataSet& kinds = dm().qryTipoOrientacao;
    if (!kinds.isActive())
        kinds.open();
    const ds::Field* id = kinds.fieldByName(QStringLiteral("ID"));
    const ds::Field* text = kinds.fieldByName(QStringLiteral("DESCRICAO"));
    cbxTipoOrientacao->clear();
    // Each item shows DESCRICAO and carries ID as its data, the value that m_kind and the TIPO
    // parameter hold.
    for (int row = 0; row < kinds.rowCount(); ++row)
        cbxTipoOrientacao->addItem(text->value(row).toString(), id->value(row).toInt());
    // findData gives -1 when no item carries m_kind, and index -1 leaves the list showing no
    // choice.
    cbxTipoOrientacao->setCurrentIndex(cbxTipoOrientacao->findData(m_kind));
}

void TPageOrientacoes::cbxTipoOrientacaoClick(int index)
{
    // The item's data is the kind's ID put there by fillKinds.
    const int kind = cbxTipoOrientacao->itemData(index).toInt();
    // done is false when any step inside throws. Steps after the failing one are skipped.
    const bool done = dbw::guarded(this, [this, kind] {
        ds::DataSet& guidance = dm().qryOrientacao;
        guidance.close(); // a pending record of the kind shown so far is saved first
        // m_kind changes only after the previous kind's records are closed, so a failing close
        // keeps the previous kind chosen.
        m_kind = kind;
        guidance.setParam(QStringLiteral("TIPO"), kind);
        guidance.open();
    });
    if (!done) // the list goes on naming the kind shown
        cbxTipoOrientacao->setCurrentIndex(cbxTipoOrientacao->findData(m_kind));
    // Search and the notes are refreshed whether or not the switch succeeded.
    updateSearch();
    // The host is asked to refresh the notes because the records behind the memo may have changed
    // with the kind.
    host().requestNotesRefresh();
}

void TPageOrientacoes::updateSearch()
{
    // Search is enabled only while the guidance query is open.
    btnLocalizar->setEnabled(dm().qryOrientacao.isActive());
}

void TPageOrientacoes::patientChanged()
{
    // The data module reopens the guidance for the new patient; without a kind there is nothing to show.
    if (m_kind == 0)
        dbw::guarded(this, [this] { dm().qryOrientacao.close(); });
    // With a kind chosen, Search follows whatever state the data module left the query in.
    updateSearch();
}

void TPageOrientacoes::lblTipoOrientacaoClick()
{
    // The list is read again right after the editor call so it reflects the kinds table; the
    // current choice is kept when its ID is still listed.
    host().OpenTableEditor(QStringLiteral("Kind of Guidance"), dm().qryTipoOrientacao);
    lblTipoOrientacao->setUsed(true);
    dbw::guarded(this, [this] { fillKinds(); });
}
