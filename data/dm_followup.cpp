/*
 * Sets up four per-patient datasets of dated entries. Each one selects by patient and writes
 * through ID-keyed statements over its listed columns. Three of them also share sorting by DATA
 * then ID, the ZSequence1 sequence, and the session scroll hooks. All four share the close, post
 * and insert hooks. Their after-insert methods stamp the current patient and today's date, and the
 * guidance dataset also stamps the chosen kind.
 */
#include "data/dmodule.h"
#include "data/writestatements.h"

using ds::FieldDef;
using ds::FieldType;

void Tdm::setUpFollowUps()
{
    // Only the listed columns are written; any other column read by SELECT * is left alone on
    // insert and update.
    qryReavaliacao.setSelectSql(QStringLiteral("SELECT * FROM REAVALIACAO WHERE PACIENTE = :PACIENTE"));
    qryReavaliacao.setWriteStatements(keyedById("REAVALIACAO", {"ID", "PACIENTE", "DATA", "OBSERVACOES"}));
    qryReavaliacao.addFields({
        {.name = "ID", .type = FieldType::Integer, .required = true},
        {.name = "PACIENTE", .type = FieldType::Integer, .required = true, .displayLabel = "CLIENT"},
        {.name = "DATA", .type = FieldType::Date, .required = true, .displayLabel = "DATE"},
        {.name = "OBSERVACOES", .type = FieldType::Memo, .required = true, .displayLabel = "NOTES"},
    });
    qryReavaliacao.afterInsert = [this](ds::DataSet& s) { qryReavaliacaoAfterInsert(s); };

    qryIndicacao.setSelectSql(QStringLiteral("SELECT * FROM INDICACAO WHERE PACIENTE = :PACIENTE"));
    qryIndicacao.setWriteStatements(
        keyedById("INDICACAO", {"ID", "PACIENTE", "DATA", "INDICACAO", "OBSERVACOES"}));
    qryIndicacao.addFields({
        {.name = "ID", .type = FieldType::Integer, .required = true},
        {.name = "PACIENTE", .type = FieldType::Integer, .required = true},
        {.name = "DATA", .type = FieldType::Date, .required = true},
        {.name = "INDICACAO",
         .type = FieldType::Text,
         .size = 40,
         .required = true,
         .displayLabel = QStringLiteral("INDICAÇÃO"),
         .displayWidth = 20},
        {.name = "OBSERVACOES", .type = FieldType::Memo, .displayLabel = "NOTES", .displayWidth = 20},
    });
    qryIndicacao.afterInsert = [this](ds::DataSet& s) { qryIndicacaoAfterInsert(s); };

    qryOrientacao.setSelectSql(
        QStringLiteral("SELECT * FROM ORIENTACAO WHERE PACIENTE = :PACIENTE AND TIPO = :TIPO"));
    // TIPO starts at 0, so until the parameter is changed the dataset reads only that patient's
    // rows of TIPO 0.
    qryOrientacao.setParam(QStringLiteral("TIPO"), 0);
    qryOrientacao.setWriteStatements(keyedById("ORIENTACAO", {"ID", "TIPO", "PACIENTE", "DATA", "CONTEUDO"}));
    qryOrientacao.addFields({
        {.name = "ID", .type = FieldType::Integer, .required = true},
        {.name = "TIPO", .type = FieldType::Integer, .required = true},
        {.name = "PACIENTE", .type = FieldType::Integer, .required = true},
        {.name = "DATA", .type = FieldType::Date, .required = true},
        {.name = "CONTEUDO", .type = FieldType::Memo, .required = true, .displayLabel = "GUIDANCE"},
    });
    qryOrientacao.afterInsert = [this](ds::DataSet& s) { qryOrientacaoAfterInsert(s); };

    // The three lists with notes share the sessions' hand-over to the deferred notes load.
    for (ds::DataSet* d : {&qryReavaliacao, &qryIndicacao, &qryOrientacao}) {
        // ID breaks ties between rows with the same DATA, which keeps the order of same-day
        // entries stable.
        d->setSortFields({QStringLiteral("DATA"), QStringLiteral("ID")});
        d->setSequence(&ZSequence1);
        d->beforeScroll = [this](ds::DataSet& s) { qryConsultaBeforeScroll(s); };
        d->afterScroll = [this](ds::DataSet& s) { qryConsultaAfterScroll(s); };
        // Opening an empty list gives afterScroll nothing to land on, so the same handler is
        // called here directly. This way the empty case reaches qryConsultaAfterScroll as well.
        d->afterOpen = [this](ds::DataSet& s) {
            if (s.isEmpty())
                qryConsultaAfterScroll(s);
        };
    }

    // This select's parameter is named ID, not PACIENTE, even though it is compared with PACIENTE.
    // Unlike the three datasets above, no sequence or scroll hooks are set for it.
    qryHistorico.setSelectSql(QStringLiteral("select * from HISTORICO where PACIENTE = :ID"));
    qryHistorico.setSortFields({QStringLiteral("DATA")});
    qryHistorico.setWriteStatements(keyedById("HISTORICO", {"ID", "PACIENTE", "DATA", "NOTA"}));
    qryHistorico.addFields({
        {.name = "ID", .type = FieldType::Integer, .required = true},
        {.name = "PACIENTE", .type = FieldType::Integer, .required = true, .visible = false},
        {.name = "DATA", .type = FieldType::Date, .required = true, .displayLabel = "DATE"},
        {.name = "NOTA",
         .type = FieldType::Text,
         .size = 120,
         .displayLabel = "REMARKS",
         .displayWidth = 100},
    });
    qryHistorico.afterInsert = [this](ds::DataSet& s) { qryHistoricoAfterInsert(s); };

    // beforePost is shared with the lookup tables, and beforeInsert with the family datasets.
    for (ds::DataSet* d : {&qryReavaliacao, &qryIndicacao, &qryOrientacao, &qryHistorico}) {
        d->beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
        d->beforePost = [this](ds::DataSet& s) { qryCaraterBeforePost(s); };
        d->beforeInsert = [this](ds::DataSet& s) { SavePatientBeforeDetail(s); };
    }
}

// DATA is always overwritten with today here, even if a value is already present.
void Tdm::qryReavaliacaoAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
    d.fieldByName(QStringLiteral("DATA"))->setValue(today());
}

void Tdm::qryIndicacaoAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
    d.fieldByName(QStringLiteral("DATA"))->setValue(today());
}

// TIPO falls back to 0 when no ChosenGuidanceKind callback is set, which matches the parameter's
// starting value of 0.
void Tdm::qryOrientacaoAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
    d.fieldByName(QStringLiteral("DATA"))->setValue(today());
    d.fieldByName(QStringLiteral("TIPO"))->setValue(ChosenGuidanceKind ? ChosenGuidanceKind() : 0);
}

// Unlike the other three, an existing DATA is kept and today is used only when it is null.
// PACIENTE is set every time.
void Tdm::qryHistoricoAfterInsert(ds::DataSet& d)
{
    ds::Field* date = d.fieldByName(QStringLiteral("DATA"));
    if (date->isNull())
        date->setValue(today());
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
}
