/*
 * Builds the family page: the father's and the mother's name, profession, birth date, education
 * and three phones, each bound to that parent's own source, plus a siblings grid. Small helper
 * lambdas create the controls. The layout then gives each parent a block of four rows before the
 * grid, and the page filters events on all fourteen parent controls. When one of those controls
 * gains focus, the filter rebinds the navigator to that control's parent. When the mouse enters a
 * birth box, the filter refreshes the "Current Age" tool-tips of both birth boxes.
 */
#include "ui/pagefamilia.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/dbwidgets/dblookupcombobox.h"
#include "lib/dbwidgets/dbtext.h"
#include "ui/agewords.h"
#include "ui/linkcaption.h"
#include "ui/pageparts.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>

TPageFamilia::TPageFamilia(PageHost& host, int helpContext, QWidget* parent)
    : TPage(host, helpContext, parent)
{
    Tdm& dm = host.dm();
    DBText1 = patientHeading(*this);
    DBText1->setObjectName(QStringLiteral("DBText1"));

    // Creates a DBEdit bound to the named field of the given source and gives it the given object
    // name.
    auto edit = [this](ds::DataSource* source, const char* field, const char* name) {
        auto* e = new dbw::DBEdit(source, QString::fromLatin1(field), this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Both education lists show the "DescrInstrucao" field of their parent's source.
    auto lookup = [this](ds::DataSource* source, const char* name) {
        auto* c = new dbw::DBLookupComboBox(source, QStringLiteral("DescrInstrucao"), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    // The list takes the caption's text as its accessible name. Each caption passes itself to
    // Label21Click, so both captions open the same education editor and mark only the one clicked.
    auto link = [this](const char* name, QWidget* control) {
        auto* caption = new TLinkCaption(QStringLiteral("EDUCATION"), this);
        caption->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(control);
        control->setAccessibleName(QStringLiteral("EDUCATION"));
        connect(caption, &TLinkCaption::clicked, this, [this, caption] { Label21Click(caption); });
        return caption;
    };

    DBEdit6 = edit(&dm.dsPai, "NOME", "DBEdit6");
    DBEdit14 = edit(&dm.dsPai, "PROFISSAO", "DBEdit14");
    DBEdit13 = edit(&dm.dsPai, "NASCIMENTO", "DBEdit13");
    DBLookupComboBox5 = lookup(&dm.dsPai, "DBLookupComboBox5");
    DBEdit26 = edit(&dm.dsPai, "FONE_RES", "DBEdit26");
    DBEdit27 = edit(&dm.dsPai, "FONE_PROF", "DBEdit27");
    DBEdit28 = edit(&dm.dsPai, "FONE_CEL", "DBEdit28");
    DBEdit15 = edit(&dm.dsMae, "NOME", "DBEdit15");
    DBEdit18 = edit(&dm.dsMae, "PROFISSAO", "DBEdit18");
    DBEdit16 = edit(&dm.dsMae, "NASCIMENTO", "DBEdit16");
    DBLookupComboBox6 = lookup(&dm.dsMae, "DBLookupComboBox6");
    DBEdit29 = edit(&dm.dsMae, "FONE_RES", "DBEdit29");
    DBEdit30 = edit(&dm.dsMae, "FONE_PROF", "DBEdit30");
    DBEdit31 = edit(&dm.dsMae, "FONE_CEL", "DBEdit31");
    Label16 = link("Label16", DBLookupComboBox5);
    Label21 = link("Label21", DBLookupComboBox6);

    DBGrid1 = new dbw::DBGrid(&dm.dsIrmao, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        this->host().gridMenu()->popup(DBGrid1->viewport()->mapToGlobal(at));
    });

    // Both lists keep the order name, profession, birth, education, home, office and cell phone.
    // parentRows indexes them by position and the tab order follows them, so adding or moving a
    // control must keep all three in step.
    m_fatherControls = {DBEdit6, DBEdit14, DBEdit13, DBLookupComboBox5, DBEdit26, DBEdit27, DBEdit28};
    m_motherControls = {DBEdit15, DBEdit18, DBEdit16, DBLookupComboBox6, DBEdit29, DBEdit30, DBEdit31};
    for (QWidget* control : m_fatherControls + m_motherControls)
        control->installEventFilter(this);
    // Each phone box is at least as wide as "(00) 00000-0000" in its own font plus 8 pixels, so a
    // full number fits.
    for (dbw::DBEdit* masked : {DBEdit26, DBEdit27, DBEdit28, DBEdit29, DBEdit30, DBEdit31})
        masked->setMinimumWidth(masked->fontMetrics().horizontalAdvance(QStringLiteral("(00) 00000-0000")) +
                                8);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // parentRows captures row by reference and advances it as it fills rows.
    int row = 0;
    grid->addWidget(DBText1, row++, 0, 1, 4);
    // Each parent takes four rows: the captions for name (two columns, with the parent's mark),
    // profession and birth; the three boxes; the education link and three phone captions; then
    // c[3] to c[6] in columns 0 to 3. Traced: heading row 0, father rows 1 to 4, gap 5, mother 6
    // to 9, gap 10, siblings caption 11, grid 12.
    const auto parentRows = [&](const QString& who, const QList<QWidget*>& c, TLinkCaption* education,
                                ds::DataSource* source) {
        grid->addWidget(withPendingMark(captionFor(who, c[0]), source), row, 0, 1, 2);
        grid->addWidget(captionFor(QStringLiteral("PROFESSION"), c[1]), row, 2);
        grid->addWidget(captionFor(QStringLiteral("BIRTH"), c[2]), row++, 3);
        grid->addWidget(c[0], row, 0, 1, 2);
        grid->addWidget(c[1], row, 2);
        grid->addWidget(c[2], row++, 3);
        grid->addWidget(education, row, 0);
        grid->addWidget(captionFor(QStringLiteral("HOME PHONE"), c[4]), row, 1);
        grid->addWidget(captionFor(QStringLiteral("OFFICE PHONE"), c[5]), row, 2);
        grid->addWidget(captionFor(QStringLiteral("CELLULAR"), c[6]), row++, 3);
        for (int i = 3; i < 7; ++i)
            grid->addWidget(c[i], row, i - 3);
        ++row;
    };
    parentRows(QStringLiteral("FATHER"), m_fatherControls, Label16, &dm.dsPai);
    // An empty row at least 6 pixels high separates the blocks.
    grid->setRowMinimumHeight(row++, 6);
    parentRows(QStringLiteral("MOTHER"), m_motherControls, Label21, &dm.dsMae);
    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(withPendingMark(captionFor(QStringLiteral("SIBILINGS"), DBGrid1), &dm.dsIrmao), row++, 0,
                    1, 4);
    grid->addWidget(DBGrid1, row, 0, 1, 4);
    // Only the grid's row grows with the page, and the four columns share the width equally.
    grid->setRowStretch(row, 1);
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);

    // The tab chain is father's seven controls, mother's seven, then the grid, with each caption
    // inserted at its list's index, which shifts the list one place later.
    QList<QWidget*> order = m_fatherControls + m_motherControls;
    order << DBGrid1;
    // Each "EDUCATION" caption comes just before its list.
    order.insert(order.indexOf(DBLookupComboBox5), Label16);
    order.insert(order.indexOf(DBLookupComboBox6), Label21);
    // Chains neighbours pairwise, e.g. DBEdit13 → Label16 → DBLookupComboBox5 → DBEdit26.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QList<dbw::DataSetAction::PageRecord> TPageFamilia::pageRecords() const
{
    // Each of the three records is paired with the words that name it.
    return {{&dm().dsPai, QStringLiteral("the father")},
            {&dm().dsMae, QStringLiteral("the mother")},
            {&dm().dsIrmao, QStringLiteral("the sibling")}};
}

void TPageFamilia::pageShow()
{
    // The navigator starts on the father, matching the focus given to the father's name. Focus
    // moving to the mother rebinds it through eventFilter.
    host().BindNavigator(&dm().dsPai);
    host().BindGridMenu(&dm().dsIrmao);
    DBEdit6->setFocus();
}

bool TPageFamilia::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Every control of a parent points the navigator at that parent's record.
        if (m_fatherControls.contains(watched))
            host().BindNavigator(&dm().dsPai);
        else if (m_motherControls.contains(watched))
            host().BindNavigator(&dm().dsMae);
    } else if (event->type() == QEvent::Enter && (watched == DBEdit13 || watched == DBEdit16)) {
        // Hovering either birth box refreshes both tool-tips, so the age is worked out at hover
        // time from the current records and today's date.
        refreshDateHints();
    }
    // The filter never consumes an event itself; its result is whatever TPage::eventFilter
    // returns.
    return TPage::eventFilter(watched, event);
}

void TPageFamilia::refreshDateHints()
{
    // Without a connection nothing is read, and the tool-tips stay as they were.
    if (!dm().Connected())
        return;
    refreshBirthHint(dm().qryPai, DBEdit13);
    refreshBirthHint(dm().qryMae, DBEdit16);
}

void TPageFamilia::refreshBirthHint(ds::DataSet& parent, dbw::DBEdit* birth)
{
    // findField may give null, so a missing field, a closed query or an empty one all yield an
    // invalid date.
    const ds::Field* date = parent.findField(QStringLiteral("NASCIMENTO"));
    // Example: a father's record with a valid NASCIMENTO gives "Current Age: " plus AgeInWords of
    // it against dm().today(); an invalid date clears the tool-tip.
    const QDate born = parent.isActive() && !parent.isEmpty() && date ? date->asDate() : QDate();
    birth->setToolTip(born.isValid() ? QStringLiteral("Current Age: ") + AgeInWords(born, dm().today())
                                     : QString());
}

void TPageFamilia::Label21Click(TLinkCaption* caption)
{
    // Both education captions come here; the editor works on the education query, and only the
    // caption that was clicked is marked as used.
    host().OpenTableEditor(QStringLiteral("Education"), dm().qryInstrucao);
    caption->setUsed(true);
}
