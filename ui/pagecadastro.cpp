/*
 * Builds the patient register page on the patient data source: bound edit boxes, a status list,
 * four lookup combos whose captions open their lookup tables, a search button and a print button,
 * laid out on an eight-column grid. The page's event filter, the host's one-second tick and the
 * source's state and data signals keep the tool-tips, the e-mail colour and the ID field's tag
 * current. pageShow points the navigator at the patient source whenever the page comes in front.
 * The search dialog moves the patient dataset by a typed ID or by the chosen row of its list.
 */
#include "ui/pagecadastro.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/dbcombobox.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dblookupcombobox.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"
#include "ui/agewords.h"
#include "ui/linkcaption.h"
#include "ui/pageparts.h"
#include "ui/unlocalizar.h"
#include "ui/urlopener.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

TPageCadastro::TPageCadastro(PageHost& host, int helpContext, QWidget* parent)
    : TPage(host, helpContext, parent)
{
    Tdm& dm = host.dm();
    ds::DataSource* source = &dm.dsPaciente;
    setMinimumSize(451, 324);
    // Binds a new edit box to the named field of the patient data source; the lookup lambda below
    // does the same for combos.
    auto edit = [&](const char* field, const char* name) {
        auto* e = new dbw::DBEdit(source, QString::fromLatin1(field), this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    DBEdit1 = edit("ID", "DBEdit1");
    DBComboBox1 = new dbw::DBComboBox(
        source, QStringLiteral("STATUS"),
        {QStringLiteral("Active"), QStringLiteral("Suspended"), QStringLiteral("Discharged")}, this);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    btnLocalizarFicha = new QToolButton(this);
    btnLocalizarFicha->setObjectName(QStringLiteral("btnLocalizarFicha"));
    btnLocalizarFicha->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnLocalizarFicha->setAccessibleName(QStringLiteral("Search"));
    btnLocalizarFicha->setStatusTip(QStringLiteral("Search"));
    connect(btnLocalizarFicha, &QToolButton::clicked, this,
            [this] { dbw::guarded(this, [this] { btnLocalizarClick(); }); });
    // The print button stands for the General Data report; pageShow refreshes it each time the
    // page comes in front, since the host's entry for it can be null until the Reports menu has
    // it.
    btnImprimir = printButton(*this, PatientReport::GeneralData);
    btnImprimir->setObjectName(QStringLiteral("btnImprimirFicha"));
    DBEdit2 = edit("NOME", "DBEdit2");
    dbEmail = edit("EMAIL", "dbEmail");
    dbEmail->setCursor(Qt::PointingHandCursor);
    QFont underlined = dbEmail->font();
    underlined.setUnderline(true);
    dbEmail->setFont(underlined);
    // The e-mail starts in the unused link colour; a double click turns it used, and a change of
    // patient turns it back.
    setEmailUsed(false);
    dbEmail->installEventFilter(this);
    DBEdit3 = edit("NASCIMENTO", "DBEdit3");
    DBEdit4 = edit("CADASTRO", "DBEdit4");
    DBEdit5 = edit("SAIDA", "DBEdit5");
    DBEdit3->setToolTip(QStringLiteral("idade"));
    DBEdit4->setToolTip(QStringLiteral("idade"));
    DBEdit5->setToolTip(QStringLiteral("Saída"));
    // On mouse entry these boxes recompute their age tool-tips, so the text holds as of the moment
    // of hovering.
    for (QWidget* date : {DBEdit3, DBEdit4, DBEdit5})
        date->installEventFilter(this);
    DBEdit7 = edit("FONE", "DBEdit7");
    DBEdit8 = edit("ENDERECO", "DBEdit8");
    DBEdit25 = edit("FONE2", "DBEdit25");
    DBEdit9 = edit("BAIRRO", "DBEdit9");
    DBEdit10 = edit("CIDADE", "DBEdit10");
    DBEdit11 = edit("UF", "DBEdit11");
    DBEdit12 = edit("CEP", "DBEdit12");
    auto lookup = [&](const char* field, const char* name) {
        auto* c = new dbw::DBLookupComboBox(source, QString::fromLatin1(field), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    DBLookupComboBox1 = lookup("DescrInstrucao", "DBLookupComboBox1");
    DBLookupComboBox2 = lookup("DescrEscola", "DBLookupComboBox2");
    DBLookupComboBox3 = lookup("NomeTerapeuta", "DBLookupComboBox3");
    DBLookupComboBox4 = lookup("DescrCarater", "DBLookupComboBox4");
    // The clipped-name hint of the school combo is rechecked on mouse press, on choosing an entry
    // and on every resize.
    DBLookupComboBox2->installEventFilter(this);
    connect(DBLookupComboBox2, qOverload<int>(&QComboBox::activated), this,
            [this] { HintIfClipped(DBLookupComboBox2); });
    DBEdit17 = edit("PROCEDENCIA", "DBEdit17");

    // Each caption labels its combo and gives the combo its text as accessible name; a click opens
    // the table editor on the dataset, which is captured by reference, and marks the caption used.
    auto link = [&](const char* text, const char* name, const char* title, ds::DataSet& table,
                    QWidget* control) {
        auto* caption = new TLinkCaption(QString::fromLatin1(text), this);
        caption->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(control);
        control->setAccessibleName(QString::fromLatin1(text));
        const QString editorTitle = QString::fromLatin1(title);
        connect(caption, &TLinkCaption::clicked, this,
                [this, caption, editorTitle, &table] { lblInstrucaoClick(caption, editorTitle, table); });
        return caption;
    };
    lblInstrucao = link("EDUCATION", "lblInstrucao", "Education", dm.qryInstrucao, DBLookupComboBox1);
    lblEscola = link("SCHOOL", "lblEscola", "School", dm.qryEscola, DBLookupComboBox2);
    lblTerapeuta =
        link("PSYCOTHERAPIST", "lblTerapeuta", "Psychotherapist", dm.qryTerapeuta, DBLookupComboBox3);
    lblCarater = link("CHARACTER", "lblCarater", "Character", dm.qryCarater, DBLookupComboBox4);

    // Rows in reading and tab order.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    int row = 0;
    // Places the cells left to right, each starting where the previous span ended, then moves to
    // the next row: spans 2, 2 and 1 fill columns 0-1, 2-3 and 4.
    auto captionRow = [&](const QList<std::pair<QWidget*, int>>& cells) {
        // A row of captions above a row of controls; each pair: control (or caption) and column span.
        int column = 0;
        for (const auto& [w, span] : cells) {
            grid->addWidget(w, row, column, 1, span);
            column += span;
        }
        ++row;
    };
    auto* lblId = captionFor(QStringLiteral("&ID"), DBEdit1);
    auto* lblStatus = captionFor(QStringLiteral("&STATUS"), DBComboBox1);
    captionRow({{lblId, 2}, {lblStatus, 2}});
    captionRow({{DBEdit1, 2}, {DBComboBox1, 2}, {btnLocalizarFicha, 1}});
    // row - 1 is the control row just placed, so the print button sits at its right end, in column
    // 7.
    grid->addWidget(btnImprimir, row - 1, 7, Qt::AlignRight);
    grid->addWidget(captionFor(QStringLiteral("NAME"), DBEdit2), row, 0);
    // The NAME and EMAIL rows put the caption in column 0 and the box across columns 1 to 7.
    grid->addWidget(DBEdit2, row++, 1, 1, 7);
    grid->addWidget(captionFor(QStringLiteral("EMAI&L"), dbEmail), row, 0);
    grid->addWidget(dbEmail, row++, 1, 1, 7);
    captionRow({{captionFor(QStringLiteral("BIRTH"), DBEdit3), 2},
                {captionFor(QStringLiteral("REGISTER"), DBEdit4), 2},
                {captionFor(QStringLiteral("EXIT"), DBEdit5), 2}});
    captionRow({{DBEdit3, 2}, {DBEdit4, 2}, {DBEdit5, 2}});
    captionRow({{captionFor(QStringLiteral("PHONE"), DBEdit7), 2},
                {captionFor(QStringLiteral("ADDRESS"), DBEdit8), 6}});
    captionRow({{DBEdit7, 2}, {DBEdit8, 6}});
    captionRow({{captionFor(QStringLiteral("PHONE (&2)"), DBEdit25), 2},
                {captionFor(QStringLiteral("NEIGHBOURHOOD"), DBEdit9), 3},
                {captionFor(QStringLiteral("CITY"), DBEdit10), 3}});
    captionRow({{DBEdit25, 2}, {DBEdit9, 3}, {DBEdit10, 3}});
    captionRow({{captionFor(QStringLiteral("STATE"), DBEdit11), 1},
                {captionFor(QStringLiteral("ZIP CODE"), DBEdit12), 2},
                {lblInstrucao, 2},
                {lblEscola, 3}});
    captionRow({{DBEdit11, 1}, {DBEdit12, 2}, {DBLookupComboBox1, 2}, {DBLookupComboBox2, 3}});
    captionRow({{lblTerapeuta, 3}, {lblCarater, 3}, {captionFor(QStringLiteral("INDICATION"), DBEdit17), 2}});
    captionRow({{DBLookupComboBox3, 3}, {DBLookupComboBox4, 3}, {DBEdit17, 2}});
    // Stretching the empty row after the last one puts spare height below the fields, not between
    // them.
    grid->setRowStretch(row, 1);
    // Eight equal columns; each row's spans add up to at most 8, e.g. 1+2+2+3 in the STATE row.
    for (int c = 0; c < 8; ++c)
        grid->setColumnStretch(c, 1);

    // Masked boxes show their separators: make room for the whole pattern.
    for (dbw::DBEdit* masked : {DBEdit7, DBEdit25, DBEdit12})
        masked->setMinimumWidth(masked->fontMetrics().horizontalAdvance(QStringLiteral("(00) 00000-0000")) +
                                8);

    // Each clickable caption comes just before its list.
    QWidget* order[] = {
        DBEdit1,      DBComboBox1,       btnLocalizarFicha, btnImprimir,       DBEdit2,
        dbEmail,      DBEdit3,           DBEdit4,           DBEdit5,           DBEdit7,
        DBEdit8,      DBEdit25,          DBEdit9,           DBEdit10,          DBEdit11,
        DBEdit12,     lblInstrucao,      DBLookupComboBox1, lblEscola,         DBLookupComboBox2,
        lblTerapeuta, DBLookupComboBox3, lblCarater,        DBLookupComboBox4, DBEdit17};
    // Chains consecutive pairs: the 25 widgets give 24 setTabOrder calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(source, &ds::DataSource::stateChanged, this, &TPageCadastro::dsPacienteStateChange);
    connect(source, &ds::DataSource::dataChanged, this, &TPageCadastro::dsPacienteStateChange);
    // Timer1Timer runs once a second for as long as the page lives, whichever page is in front.
    connect(&host.tick(), &QTimer::timeout, this, &TPageCadastro::Timer1Timer);
    // Focus entering or leaving the ID box sets the field's tag at once, in eventFilter.
    DBEdit1->installEventFilter(this);
}

void TPageCadastro::pageShow()
{
    host().BindNavigator(&dm().dsPaciente);
    refreshPrintButton(btnImprimir, host(), PatientReport::GeneralData);
    // Focusing the ID box also sets its field's tag, through eventFilter.
    DBEdit1->setFocus();
}

void TPageCadastro::dsPacienteStateChange()
{
    const std::pair<dbw::DBLookupComboBox*, const char*> combos[] = {{DBLookupComboBox1, "DescrInstrucao"},
                                                                     {DBLookupComboBox2, "DescrEscola"},
                                                                     {DBLookupComboBox3, "NomeTerapeuta"},
                                                                     {DBLookupComboBox4, "DescrCarater"}};
    const ds::DataSet& patients = dm().qryPaciente;
    for (const auto& [combo, field] : combos) {
        const ds::Field* f = patients.findField(QString::fromLatin1(field));
        // With the dataset closed or the field missing the tool-tip is cleared; otherwise it shows
        // the field's current value as text.
        combo->setToolTip(f && patients.isActive() ? f->value().toString() : QString());
    }
}

void TPageCadastro::refreshDateHints()
{
    Tdm& dm = this->dm();
    // Without a connection or an open patient dataset, the tool-tips are left as they were.
    if (!dm.Connected() || !dm.qryPaciente.isActive())
        return;
    const QDate today = dm.today();
    const QDate birth = dm.qryPaciente.fieldByName(QStringLiteral("NASCIMENTO"))->asDate();
    const QDate registered = dm.qryPacienteCADASTRO->asDate();
    const QDate exit = dm.qryPaciente.fieldByName(QStringLiteral("SAIDA"))->asDate();
    // A valid birth date puts the current age on the birth box, and on the register box the age at
    // registration plus the time since; otherwise both are cleared.
    if (birth.isValid()) {
        DBEdit3->setToolTip(QStringLiteral("Current Age: ") + AgeInWords(birth, today));
        DBEdit4->setToolTip(QStringLiteral("Register Age: ") + AgeInWords(birth, registered) +
                            QStringLiteral("\nRegistration Time: ") + AgeInWords(registered, today));
    } else {
        DBEdit3->setToolTip(QString());
        DBEdit4->setToolTip(QString());
    }
    // Exit tool-tip: empty without a valid exit date; otherwise the time since exit, plus the age
    // at exit only when the birth date is valid.
    if (!exit.isValid())
        DBEdit5->setToolTip(QString());
    else if (birth.isValid())
        DBEdit5->setToolTip(QStringLiteral("Exit time: ") + AgeInWords(exit, today) +
                            QStringLiteral("\nwith ") + AgeInWords(birth, exit));
    else
        DBEdit5->setToolTip(QStringLiteral("Exit time: ") + AgeInWords(exit, today));
}

void TPageCadastro::HintIfClipped(QComboBox* combo)
{
    const QString text = combo->currentText();
    const int textWidth = combo->fontMetrics().horizontalAdvance(text);
    // Clipped when the text is wider than the contents width less 20: with a 150-pixel contents
    // rect, a 140-pixel name counts (130 < 140) and a 120-pixel name does not.
    const bool clipped = combo->contentsRect().width() - 20 < textWidth;
    combo->setToolTip(clipped ? text : QString());
}

void TPageCadastro::Timer1Timer()
{
    Tdm& dm = this->dm();
    if (!dm.Connected() || !dm.qryPacienteID)
        return;
    const int tag = DBEdit1->hasFocus() ? 1 : 0;
    // Writes and repaints only on a change, so the tick leaves the box alone while focus stays
    // put.
    if (tag != dm.qryPacienteID->tag()) {
        dm.qryPacienteID->setTag(tag);
        DBEdit1->update();
    }
}

void TPageCadastro::patientChanged()
{
    setEmailUsed(false);
}

void TPageCadastro::setEmailUsed(bool used)
{
    QPalette p = dbEmail->palette();
    p.setColor(QPalette::Text, linkColour(used));
    dbEmail->setPalette(p);
}

void TPageCadastro::dbEmailDblClick()
{
    const QString address = dbEmail->text();
    // An empty address opens nothing and leaves the link colour as it was.
    if (address.isEmpty())
        return;
    setEmailUsed(true);
    openUrl(QUrl(QStringLiteral("mailto:") + address));
}

void TPageCadastro::lblInstrucaoClick(TLinkCaption* caption, const QString& title, ds::DataSet& table)
{
    host().OpenTableEditor(title, table);
    // The caption shows as used once the editor call has returned.
    caption->setUsed(true);
}

bool TPageCadastro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbEmail && event->type() == QEvent::MouseButtonDblClick) {
        dbEmailDblClick();
    } else if (watched == DBEdit1 &&
               (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The number reads bare from the moment the box is entered, not a timer tick later.
        if (ds::Field* id = dm().qryPacienteID)
            id->setTag(event->type() == QEvent::FocusIn ? 1 : 0);
    } else if (event->type() == QEvent::Enter &&
               (watched == DBEdit3 || watched == DBEdit4 || watched == DBEdit5)) {
        refreshDateHints();
    } else if (watched == DBLookupComboBox2 && event->type() == QEvent::MouseButtonPress) {
        HintIfClipped(DBLookupComboBox2);
    }
    // Nothing is consumed here: every event goes on to the base filter and then to its widget.
    return TPage::eventFilter(watched, event);
}

void TPageCadastro::resizeEvent(QResizeEvent* event)
{
    TPage::resizeEvent(event);
    HintIfClipped(DBLookupComboBox2);
}

void TPageCadastro::btnLocalizarClick()
{
    Tdm& dm = this->dm();
    // Opens the patient dataset if needed, so that the preselected row and the move afterwards
    // refer to its rows.
    if (!dm.qryPaciente.isActive())
        dm.qryPaciente.open();
    // Every name in the dataset's order, read without walking the patients (a pending edit is saved).
    // The list's positions are the dataset's rows: the entry chosen is the patient opened, even among
    // patients of the same name.
    const QStringList names = dm.PatientNames();
    TfrmLocalizar dialog;
    dialog.SetPrompt(QStringLiteral("Name or ID:"));
    dialog.SetEntries(names);
    dialog.SelectIndex(dm.qryPaciente.currentRow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    bool isNumber = false;
    // A trimmed integer is taken as an ID: " 42 " locates ID 42 or says Not found; text that is
    // not a number, or -1, falls through to the chosen list entry.
    const int number = dialog.Text().trimmed().toInt(&isNumber);
    if (isNumber && number != -1) {
        if (!dm.qryPaciente.locate(QStringLiteral("ID"), number))
            prompts::message(this, QStringLiteral("Not found"));
    } else if (dialog.ChosenIndex() < 0) {
        prompts::message(this, QStringLiteral("Not found"));
    } else if (dm.qryPaciente.rowCount() == names.size()) {
        dm.qryPaciente.moveTo(dialog.ChosenIndex());
    }
}
