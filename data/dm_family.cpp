/*
 * Sets up the three datasets that hold a patient's relatives. The two parent datasets share one
 * table and one set of write statements, and each is told apart by a fixed TIPO letter written
 * into its select. The third is keyed by ID and drawn from a sequence. Each dataset gets field
 * definitions, shared close and insert hooks, and an after-insert hook that stamps the row with
 * the current patient. The two parent datasets also stamp their TIPO letter. The methods below are
 * the targets of those hooks.
 */
#include "data/dmodule.h"
#include "data/writestatements.h"

using ds::FieldDef;
using ds::FieldType;

void Tdm::setUpFamily()
{
    // Both parent datasets share these statements. The update and delete find the row by its old
    // PACIENTE and TIPO, so that pair acts as the row's key here, and changing either value on a
    // row moves it.
    const ds::WriteStatements parents{
        QStringLiteral(
            "INSERT INTO PAIS (PAIS.PACIENTE, PAIS.TIPO, PAIS.NOME, PAIS.NASCIMENTO, PAIS.PROFISSAO, "
            "PAIS.INSTRUCAO, PAIS.FONE_RES, PAIS.FONE_PROF, PAIS.FONE_CEL) VALUES (:PACIENTE, :TIPO, :NOME, "
            ":NASCIMENTO, :PROFISSAO, :INSTRUCAO, :FONE_RES, :FONE_PROF, :FONE_CEL)"),
        QStringLiteral(
            "UPDATE PAIS SET PAIS.PACIENTE = :PACIENTE, PAIS.TIPO = :TIPO, PAIS.NOME = :NOME, "
            "PAIS.NASCIMENTO = :NASCIMENTO, PAIS.PROFISSAO = :PROFISSAO, PAIS.INSTRUCAO = :INSTRUCAO, "
            "PAIS.FONE_RES = :FONE_RES, PAIS.FONE_PROF = :FONE_PROF, PAIS.FONE_CEL = :FONE_CEL WHERE "
            "PAIS.PACIENTE = :OLD_PACIENTE AND PAIS.TIPO = :OLD_TIPO"),
        QStringLiteral("DELETE FROM PAIS WHERE PAIS.PACIENTE = :OLD_PACIENTE AND PAIS.TIPO = :OLD_TIPO"),
    };
    // Holds one parent dataset's settings. code is the TIPO letter put into the select, label is
    // NOME's display label, and who is the word used in the duplicate-key message.
    struct Parent
    {
        ds::DataSet& set;
        QString code;
        QString label;
        QString who;
    };
    for (const Parent& p :
         {Parent{qryPai, "P", "PAI", "father"}, Parent{qryMae, "M", QStringLiteral("MÃE"), "mother"}}) {
        ds::DataSet& d = p.set;
        // Only TIPO is fixed in the text; PACIENTE stays a parameter. For qryMae, for example, the
        // select ends with TIPO = 'M'.
        d.setSelectSql(
            QStringLiteral("SELECT * FROM PAIS WHERE PACIENTE = :PACIENTE AND TIPO = '%1'").arg(p.code));
        d.setWriteStatements(parents);
        // Both parents get the same columns. Only NOME's label differs, and the INSTRUCAO
        // description comes from qryInstrucao.
        d.addFields({
            {.name = "PACIENTE", .type = FieldType::Integer, .required = true},
            {.name = "TIPO", .type = FieldType::Text, .size = 1, .required = true},
            {.name = "NOME",
             .type = FieldType::Text,
             .size = 60,
             .required = true,
             .displayLabel = p.label,
             .displayWidth = 20},
            {.name = "NASCIMENTO", .type = FieldType::Date},
            {.name = "PROFISSAO",
             .type = FieldType::Text,
             .size = 40,
             .displayLabel = QStringLiteral("PROFISSÃO"),
             .displayWidth = 20},
            {.name = "INSTRUCAO", .type = FieldType::Integer},
            lookupField(QStringLiteral("DescrInstrucao"), 40, QStringLiteral("INSTRUÇÃO"), 20, qryInstrucao,
                        QStringLiteral("DESCRICAO"), QStringLiteral("INSTRUCAO")),
            phoneField(QStringLiteral("FONE_RES"), QStringLiteral("RESIDENCIAL")),
            phoneField(QStringLiteral("FONE_PROF"), QStringLiteral("PROFISSIONAL")),
            phoneField(QStringLiteral("FONE_CEL"), QStringLiteral("CELULAR")),
        });
        d.beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
        d.beforeInsert = [this](ds::DataSet& s) { SavePatientBeforeDetail(s); };
        // who is captured by value, so each dataset keeps its own word after the loop's temporary
        // Parent is gone. Any error kind other than DuplicateKey gets an empty string.
        d.errorWording = [who = p.who](const ds::DataSet&, ds::WriteOperation, fb::ErrorKind kind) {
            return kind == fb::ErrorKind::DuplicateKey
                       ? QStringLiteral("This patient's %1 is already recorded.").arg(who)
                       : QString();
        };
    }
    // These hooks are set outside the loop because each one writes a different TIPO letter.
    qryPai.afterInsert = [this](ds::DataSet& s) { qryPaiAfterInsert(s); };
    qryMae.afterInsert = [this](ds::DataSet& s) { qryMaeAfterInsert(s); };

    ds::DataSet& d = qryIrmao;
    d.setSelectSql(QStringLiteral("SELECT * FROM IRMAO WHERE PACIENTE = :PACIENTE"));
    d.setSortFields({QStringLiteral("NASCIMENTO")});
    d.setSequence(&ZSequence1);
    d.setWriteStatements(keyedById("IRMAO", {"ID", "PACIENTE", "NOME", "NASCIMENTO"}));
    d.addFields({
        {.name = "ID", .type = FieldType::Integer, .required = true, .visible = false},
        {.name = "PACIENTE", .type = FieldType::Integer, .required = true, .visible = false},
        {.name = "NOME",
         .type = FieldType::Text,
         .size = 60,
         .required = true,
         .displayLabel = "NAME",
         .displayWidth = 45},
        {.name = "NASCIMENTO",
         .type = FieldType::Date,
         .required = true,
         .displayLabel = "BIRTH",
         .displayWidth = 18},
    });
    // fieldByName is dereferenced at once; the NASCIMENTO field was added just above, so it
    // exists.
    d.fieldByName(QStringLiteral("NASCIMENTO"))->onGetText = [this](const ds::Field& f, int row) {
        return qryIrmaoNASCIMENTOGetText(f, row);
    };
    d.beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
    d.beforePost = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforePost(s); };
    d.beforeInsert = [this](ds::DataSet& s) { SavePatientBeforeDetail(s); };
    d.afterInsert = [this](ds::DataSet& s) { qryIrmaoAfterInsert(s); };
}

// TIPO is set to "P" to match qryPai's select filter, so that the new row belongs in the rows that
// dataset reads.
void Tdm::qryPaiAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
    d.fieldByName(QStringLiteral("TIPO"))->setValue(QStringLiteral("P"));
}

// The same as for qryPai, with "M" to match qryMae's select filter.
void Tdm::qryMaeAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
    d.fieldByName(QStringLiteral("TIPO"))->setValue(QStringLiteral("M"));
}

// Only PACIENTE is filled. ID is left to the dataset's sequence set up in setUpFamily.
void Tdm::qryIrmaoAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
}

// A null or invalid date shows as empty text. Otherwise the text is the formatted date, a space,
// the age from AgeText against today() in parentheses, and a closing parenthesis.
QString Tdm::qryIrmaoNASCIMENTOGetText(const ds::Field& f, int row) const
{
    const QDate birth = f.value(row).toDate();
    if (!birth.isValid())
        return {};
    return f.formatValue(birth) + QStringLiteral(" (") + AgeText(birth, today()) + u')';
}
