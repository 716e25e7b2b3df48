/*
 * Defines the report queries and prints each report from them. setUpReports gives every query its
 * SQL, its fields and the reactions that fill its parameters from the current patient, session or
 * period as it opens. Each Print method checks access, saves pending edits, closes its queries so
 * the next open reads afresh, and lays the template out over adapters named by reportDataSetName.
 * ClosedAfterRun closes those queries again when the method returns or throws. Sheet headers and
 * continuation captions both come from the same patient title.
 */
#include "data/dmodule.h"
#include "data/reportdataset.h"
#include "lib/dataset/error.h"
#include "lib/report/layout.h"
#include "reports/report_catalog.h"

#include <memory>
#include <vector>

using ds::FieldDef;
using ds::FieldType;
using ludora::report::BuiltReport;
using ludora::report::Template;
using ludora::reports::loadReport;
using ludora::reports::ReportKind;

namespace {

// Rows end this far above the sheet's bottom edge, where any printer can still print.
constexpr double kReportBottomClearance = 10;

// The name under which a template sees a report query: qryRelFicha is frxFicha.
QString reportDataSetName(const ds::DataSet& query)
{
    // mid(6) drops the first six characters, so a name of six characters or fewer gives just
    // "frx".
    return QStringLiteral("frx") + query.name().mid(6);
}

} // namespace

void Tdm::setUpReports()
{
    // Reads one session joined to its patient's name; the ID parameter is filled by the
    // before-open reaction.
    qryRelSessao.setSelectSql(QStringLiteral(
        "select C.ID, C.DATA, C.HORA, P.NOME AS PACIENTE, C.OBSERVACOES from CONSULTA C, PACIENTE P where "
        "P.ID = C.PACIENTE and C.ID = :ID"));
    qryRelSessao.addFields({
        {.name = "ID", .type = FieldType::Integer},
        {.name = "DATA", .type = FieldType::Date},
        {.name = "HORA", .type = FieldType::Time},
        {.name = "PACIENTE", .type = FieldType::Text, .size = 60},
        {.name = "OBSERVACOES", .type = FieldType::Memo},
    });
    // Opening chains three steps: before-open closes the toy list and picks the session,
    // after-open reopens the toy list for it, and before-close shuts the toy list with it.
    qryRelSessao.beforeOpen = [this](ds::DataSet& d) { qryRelSessaoBeforeOpen(d); };
    qryRelSessao.afterOpen = [this](ds::DataSet& d) { qryRelSessaoAfterOpen(d); };
    qryRelSessao.beforeClose = [this](ds::DataSet& d) { qryRelSessaoBeforeClose(d); };

    // The toys played in the session whose ID the session report currently holds.
    qryRelSessaoDet.setSelectSql(
        QStringLiteral("select BRINQUEDO from BRINQUEDO where ID IN ( select BRINQUEDO from "
                       "BRINQUEDO_NA_CONSULTA where CONSULTA = :ID )"));
    qryRelSessaoDet.addFields({{.name = "BRINQUEDO", .type = FieldType::Text, .size = 20}});
    qryRelSessaoDet.beforeOpen = [this](ds::DataSet& d) { qryRelSessaoDetBeforeOpen(d); };

    // Reassessments of one patient within the period; the three parameters come from the shared
    // reaction set below.
    qryRelReavaliacao.setSelectSql(
        QStringLiteral("select * from REAVALIACAO where PACIENTE = :ID and DATA between :INICIO and :FINAL"));
    qryRelReavaliacao.addFields({
        {.name = "ID", .type = FieldType::Integer},
        {.name = "PACIENTE", .type = FieldType::Integer},
        {.name = "DATA", .type = FieldType::Date},
        {.name = "OBSERVACOES", .type = FieldType::Memo},
    });

    qryRelIndicacao.setSelectSql(
        QStringLiteral("select * from INDICACAO where PACIENTE = :ID and DATA between :INICIO and :FINAL"));
    qryRelIndicacao.addFields({
        {.name = "ID", .type = FieldType::Integer},
        {.name = "PACIENTE", .type = FieldType::Integer},
        {.name = "DATA", .type = FieldType::Date},
        {.name = "INDICACAO", .type = FieldType::Text, .size = 40},
        {.name = "OBSERVACOES", .type = FieldType::Memo},
    });

    // Sorted by guidance type and then date, so entries of one type print together in date order.
    qryRelOrientacoes.setSelectSql(QStringLiteral(
        "SELECT T.DESCRICAO, O.DATA, O.CONTEUDO FROM ORIENTACAO O, TIPO_ORIENTACAO T, PACIENTE P WHERE "
        "O.PACIENTE = P.ID AND O.TIPO = T.ID AND P.ID = :ID AND O.DATA BETWEEN :INICIO AND :FINAL ORDER BY "
        "T.DESCRICAO, O.DATA"));
    qryRelOrientacoes.addFields({
        {.name = "DESCRICAO", .type = FieldType::Text, .size = 40},
        {.name = "DATA", .type = FieldType::Date},
        {.name = "CONTEUDO", .type = FieldType::Memo},
    });
    // Reassessments, referrals and guidance all take the patient and the period through the
    // referral reaction; the case history below takes only the patient.
    for (ds::DataSet* d : {&qryRelReavaliacao, &qryRelIndicacao, &qryRelOrientacoes})
        d->beforeOpen = [this](ds::DataSet& s) { qryRelIndicacaoBeforeOpen(s); };

    qryRelFicha.setSelectSql(QStringLiteral(
        "SELECT P.ID, P.NOME, P.NASCIMENTO, P.CADASTRO, P.SAIDA, P.STATUS, P.FONE, P.FONE2, P.ENDERECO, "
        "P.BAIRRO, P.CIDADE, P.UF, P.CEP, P.PROCEDENCIA, I.DESCRICAO AS \"INSTRUÇÃO\", E.NOME AS ESCOLA, "
        "C.CARATER AS \"CARÁTER\", T.NOME AS TERAPEUTA "
        "FROM (((PACIENTE P left join CARATER C on P.CARATER = C.ID) left join ESCOLA E on P.ESCOLA = E.ID) "
        "left join INSTRUCAO I on P.INSTRUCAO = I.ID) left join TERAPEUTA T on P.TERAPEUTA = T.ID WHERE "
        "P.ID = :ID"));
    qryRelFicha.addFields({
        {.name = "ID", .type = FieldType::Integer},
        {.name = "NOME", .type = FieldType::Text, .size = 60},
        {.name = "NASCIMENTO", .type = FieldType::Date},
        {.name = "CADASTRO", .type = FieldType::Date},
        {.name = "SAIDA", .type = FieldType::Date},
        {.name = "STATUS", .type = FieldType::Text, .size = 1},
        {.name = "FONE", .type = FieldType::Text, .size = 12},
        {.name = "FONE2", .type = FieldType::Text, .size = 12},
        {.name = "ENDERECO", .type = FieldType::Text, .size = 100},
        {.name = "BAIRRO", .type = FieldType::Text, .size = 40},
        {.name = "CIDADE", .type = FieldType::Text, .size = 60},
        {.name = "UF", .type = FieldType::Text, .size = 2},
        {.name = "CEP", .type = FieldType::Text, .size = 8},
        {.name = "PROCEDENCIA", .type = FieldType::Text, .size = 30},
        {.name = QStringLiteral("INSTRUÇÃO"), .type = FieldType::Text, .size = 40},
        {.name = "ESCOLA", .type = FieldType::Text, .size = 60},
        {.name = QStringLiteral("CARÁTER"), .type = FieldType::Text, .size = 20},
        {.name = "TERAPEUTA", .type = FieldType::Text, .size = 60},
    });
    // The STATUS column stores a one-letter code; the report prints the word that
    // qryRelFichaSTATUSGetText gives for it.
    qryRelFicha.fieldByName(QStringLiteral("STATUS"))->onGetText = [this](const ds::Field& f, int row) {
        return qryRelFichaSTATUSGetText(f, row);
    };

    // The father's row and the mother's row side by side: one row when either exists, none without both.
    qryRelPais.setSelectSql(QStringLiteral(
        "SELECT P.NOME, P.NASCIMENTO, P.FONE_RES AS RESIDENCIAL, P.FONE_PROF AS PROFISSIONAL, "
        "P.FONE_CEL AS CELULAR, P.PROFISSAO, IP.DESCRICAO AS \"INSTRUÇÃO\", M.NOME AS NOME_1, "
        "M.NASCIMENTO AS NASCIMENTO_1, M.FONE_RES AS RESIDENCIAL_1, M.FONE_PROF AS PROFISSIONAL_1, "
        "M.FONE_CEL AS CELULAR_1, M.PROFISSAO AS PROFISSAO_1, IM.DESCRICAO AS \"INSTRUÇÃO_1\" "
        "FROM ((SELECT * FROM PAIS WHERE PACIENTE = :ID AND TIPO = 'P') P "
        "full join (SELECT * FROM PAIS WHERE PACIENTE = :ID AND TIPO = 'M') M on 1 = 1) "
        "left join INSTRUCAO IP on P.INSTRUCAO = IP.ID left join INSTRUCAO IM on M.INSTRUCAO = IM.ID"));
    // The same seven fields are built twice, plain for the father and with "_1" for the mother,
    // matching the SQL aliases: NOME and NOME_1, CELULAR and CELULAR_1.
    QVector<FieldDef> parents;
    for (const QString& suffix : {QString(), QStringLiteral("_1")}) {
        parents.append({.name = "NOME" + suffix, .type = FieldType::Text, .size = 60});
        parents.append({.name = "NASCIMENTO" + suffix, .type = FieldType::Date});
        // All three phone columns, for both parents, take the shared phone mask.
        for (const char* phone : {"RESIDENCIAL", "PROFISSIONAL", "CELULAR"})
            parents.append({.name = QLatin1String(phone) + suffix,
                            .type = FieldType::Text,
                            .size = 12,
                            .editMask = kPhoneMask});
        parents.append({.name = "PROFISSAO" + suffix, .type = FieldType::Text, .size = 40});
        parents.append({.name = QStringLiteral("INSTRUÇÃO") + suffix, .type = FieldType::Text, .size = 40});
    }
    // The parents' and siblings' queries have no before-open reaction; PrintFicha sets their ID
    // itself.
    qryRelPais.addFields(parents);

    // Siblings come in birth order, oldest first.
    qryRelIrmaos.setSelectSql(QStringLiteral(
        "SELECT PACIENTE, NOME, NASCIMENTO FROM IRMAO WHERE PACIENTE = :ID ORDER BY NASCIMENTO"));
    qryRelIrmaos.addFields({
        {.name = "PACIENTE", .type = FieldType::Integer},
        {.name = "NOME", .type = FieldType::Text, .size = 60},
        {.name = "NASCIMENTO", .type = FieldType::Date},
    });

    // The remark is read as wide as the case history keeps it, so a long remark prints whole.
    qryRelHistorico.setSelectSql(
        QStringLiteral("select * from HISTORICO where PACIENTE = :ID order by DATA"));
    qryRelHistorico.addFields({
        {.name = "PACIENTE", .type = FieldType::Integer},
        {.name = "DATA", .type = FieldType::Date},
        {.name = "NOTA", .type = FieldType::Text, .size = 120},
    });
    // The record sheet and the case history take only the patient's number as they open.
    for (ds::DataSet* d : {&qryRelFicha, &qryRelHistorico})
        d->beforeOpen = [this](ds::DataSet& s) { qryRelFichaBeforeOpen(s); };
    // A report prints every row's text: one read with the rows, not one request a row.
    for (ds::DataSet* d : {&qryRelSessao, &qryRelReavaliacao, &qryRelIndicacao, &qryRelOrientacoes})
        d->setMemosReadWithRows(true);
}

// ---- query reactions ------------------------------------------------------------------------------------

void Tdm::qryRelSessaoBeforeOpen(ds::DataSet& d)
{
    // The toy list is closed here so that the after-open reaction reopens it under the new session
    // ID.
    qryRelSessaoDet.close();
    // With the sessions not open, they are read for the current patient and the last one is taken,
    // so the report prints the latest session in date and time order.
    if (!qryConsulta.isActive()) {
        ReopenDetail(qryConsulta, QStringLiteral("PACIENTE"));
        qryConsulta.last();
    }
    // A session without an ID, as an empty list leaves, is asked for as 0.
    d.setParam(QStringLiteral("ID"), qryConsultaID->isNull() ? 0 : qryConsultaID->asInteger());
}

void Tdm::qryRelSessaoAfterOpen(ds::DataSet&)
{
    qryRelSessaoDet.open();
}

void Tdm::qryRelSessaoBeforeClose(ds::DataSet&)
{
    qryRelSessaoDet.close();
}

void Tdm::qryRelSessaoDetBeforeOpen(ds::DataSet& d)
{
    // The ID is read from the report query rather than the session list, so the toys always belong
    // to the session being printed; a closed report query or a null ID gives 0.
    const ds::Field* id = qryRelSessao.isActive() ? qryRelSessao.findField(QStringLiteral("ID")) : nullptr;
    d.setParam(QStringLiteral("ID"), id && !id->isNull() ? id->asInteger() : 0);
}

void Tdm::qryRelIndicacaoBeforeOpen(ds::DataSet& d)
{
    // The period's start and end are stored as day counts and are turned into dates for the query.
    d.setParam(QStringLiteral("ID"), currentPatientNumber());
    d.setParam(QStringLiteral("INICIO"), ds::fromDayCount(Periodo.Inicio));
    d.setParam(QStringLiteral("FINAL"), ds::fromDayCount(Periodo.Fim));
}

void Tdm::qryRelFichaBeforeOpen(ds::DataSet& d)
{
    d.setParam(QStringLiteral("ID"), currentPatientNumber());
}

// Maps the stored code to a word; any other code, an empty one included, prints as empty text.
QString Tdm::qryRelFichaSTATUSGetText(const ds::Field& f, int row) const
{
    const QString code = f.value(row).toString();
    if (code == u"A")
        return QStringLiteral("Active");
    if (code == u"F")
        return QStringLiteral("Discharged");
    if (code == u"S")
        return QStringLiteral("Suspended");
    return {};
}

// ---- running ----------------------------------------------------------------------------------------------

namespace {

// The current patient's number as the window shows it ("15/07"; the number alone without a registration
// date) and name; both empty without a current patient.
struct PatientTitle
{
    // Patient number, with the registration year's last two digits after a slash when there is a
    // registration date.
    QString number;
    QString name;
};

PatientTitle patientTitle(const ds::DataSet& patients, const ds::Field& id, const ds::Field& registered,
                          const ds::Field& name)
{
    PatientTitle title;
    // Without an open, non-empty patient list both parts stay empty.
    if (!patients.isActive() || patients.isEmpty())
        return title;
    if (!id.isNull())
        title.number = QString::number(id.asInteger());
    const QDate registeredOn = registered.asDate();
    // Two digits padded with zero: patient 42 registered in 2003 gives 3, padded to "03", so the
    // number reads "42/03".
    if (!title.number.isEmpty() && registeredOn.isValid())
        title.number += u'/' + QStringLiteral("%1").arg(registeredOn.year() % 100, 2, 10, QLatin1Char('0'));
    title.name = name.asString();
    return title;
}

} // namespace

void Tdm::FillReportHeader(Template& report) const
{
    const PatientTitle title =
        patientTitle(qryPaciente, *qryPacienteID, *qryPacienteCADASTRO, *qryPacienteNOME);
    // MemoID and MemoNome are the template's header texts for the number and the name.
    report.setText(QStringLiteral("MemoID"), title.number);
    report.setText(QStringLiteral("MemoNome"), title.name);
}

// The report prints what the screen shows: a row being edited is saved first, as moving would save it.
// When it cannot be saved, the report does not run and the reason says why.
void Tdm::SettleBeforeReport()
{
    // The question always answers no, so nothing is discarded: any row that cannot be saved is
    // kept and stops the report.
    const QList<Unsaved> kept = SettlePending([](const QString&) { return false; });
    if (kept.isEmpty())
        return;
    // Only the first kept row decides; an empty reason, which an aborted save leaves, stops the
    // run without a message.
    if (kept.first().reason.isEmpty())
        throw ds::Abort();
    throw ds::Error(kept.first().reason);
}

BuiltReport Tdm::BuildReport(const Template& report, const QList<ds::DataSet*>& queries) const
{
    // The adapters live in this vector until layoutReport returns; sources only points at them.
    std::vector<std::unique_ptr<ReportDataSet>> adapters;
    ludora::report::DataSources sources;
    for (ds::DataSet* query : queries) {
        adapters.push_back(std::make_unique<ReportDataSet>(*query));
        // A template finds each query under its frx name, so qryRelSessaoDet is found as
        // frxSessaoDet.
        sources.insert(reportDataSetName(*query), adapters.back().get());
    }
    // Every sheet within a printer's reach, each one telling whose it is and where it goes.
    ludora::report::LayoutOptions options{.runDate = today(),
                                          .bottomClearance = kReportBottomClearance,
                                          .continueAtFirstTop = true,
                                          .pageNumbers = true};
    const PatientTitle title =
        patientTitle(qryPaciente, *qryPacienteID, *qryPacienteCADASTRO, *qryPacienteNOME);
    // No name leaves the caption unset; a name "Ana" with number "42/03" gives "Ana (42/03)", and
    // without a number the name alone.
    if (!title.name.isEmpty())
        options.continuationCaption =
            title.number.isEmpty() ? title.name : QStringLiteral("%1 (%2)").arg(title.name, title.number);
    return ludora::report::layoutReport(report, sources, options);
}

namespace {

// Closes the queries when the run ends, whichever way it ends.
class ClosedAfterRun
{
public:
    // Takes the list at construction; the caller still closes the queries itself before the run.
    explicit ClosedAfterRun(QList<ds::DataSet*> queries) : m_queries(std::move(queries)) {}
    // Runs on normal return and on an exception alike, so no report query stays open on old
    // parameters.
    ~ClosedAfterRun()
    {
        for (ds::DataSet* query : m_queries)
            query->close();
    }
    // Copying is refused so the queries are closed by one object only.
    ClosedAfterRun(const ClosedAfterRun&) = delete;
    ClosedAfterRun& operator=(const ClosedAfterRun&) = delete;

private:
    QList<ds::DataSet*> m_queries;
};

} // namespace

BuiltReport Tdm::PrintFicha()
{
    // Access is checked before any pending edit is saved.
    RequireRead({&qryRelFicha, &qryRelPais, &qryRelIrmaos});
    SettleBeforeReport();
    const QList<ds::DataSet*> queries{&qryRelFicha, &qryRelPais, &qryRelIrmaos};
    // Built before the first close, so the queries are closed again even when setting parameters,
    // loading or laying out throws.
    ClosedAfterRun closing(queries);
    // Closed so that the next open fires qryRelFicha's before-open reaction and reads the current
    // patient.
    for (ds::DataSet* query : queries)
        query->close();
    // These two have no before-open reaction, so their patient is set here before the layout runs.
    qryRelPais.setParam(QStringLiteral("ID"), currentPatientNumber());
    qryRelIrmaos.setParam(QStringLiteral("ID"), currentPatientNumber());
    return BuildReport(loadReport(ReportKind::RecordSheet), queries);
}

BuiltReport Tdm::PrintSessao()
{
    RequireRead({&qryRelSessao, &qryRelSessaoDet});
    SettleBeforeReport();
    // The toy list is put first, so it is closed before the session query it depends on.
    ClosedAfterRun closing({&qryRelSessaoDet, &qryRelSessao});
    qryRelSessaoDet.close();
    qryRelSessao.close();
    // This open fires the chain set up in setUpReports: the session is chosen, the query is read,
    // and the toy list opens for that session.
    qryRelSessao.open();
    Template report = loadReport(ReportKind::Session);
    FillReportHeader(report);
    return BuildReport(report, {&qryRelSessao, &qryRelSessaoDet});
}

BuiltReport Tdm::PrintReavaliacao()
{
    return PrintFollowUp(ReportKind::Reassessments, qryRelReavaliacao);
}

BuiltReport Tdm::PrintIndicacao()
{
    return PrintFollowUp(ReportKind::Referrals, qryRelIndicacao);
}

BuiltReport Tdm::PrintOrientacoes()
{
    return PrintFollowUp(ReportKind::Guidance, qryRelOrientacoes);
}

BuiltReport Tdm::PrintHistorico()
{
    return PrintFollowUp(ReportKind::CaseHistory, qryRelHistorico);
}

// A list of one query titled with the patient's number and name; the query takes the patient (and the
// period) as it opens.
BuiltReport Tdm::PrintFollowUp(ReportKind kind, ds::DataSet& query)
{
    RequireRead({&query});
    SettleBeforeReport();
    ClosedAfterRun closing({&query});
    // Closing makes the query's before-open reaction run again when it is next opened, with the
    // current patient and period.
    query.close();
    Template report = loadReport(kind);
    FillReportHeader(report);
    return BuildReport(report, {&query});
}
