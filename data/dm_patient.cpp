/*
 * Sets up the patient dataset and the handlers it calls. The list reads only number and name for
 * every patient and fetches the full row by ID when needed. Before a post, an empty number is
 * filled with a free one, and any number below 1 is refused. A delete asks the user first. Before
 * a move, the active detail datasets are brought to browse mode. After a move, every part is
 * reopened inside one read transaction and OnPacienteChange is called. ID and STATUS get their own
 * display text, and STATUS maps typed words back to its one-letter codes.
 */
#include "data/dmodule.h"
#include "data/writestatements.h"
#include "lib/interaction/prompts.h"

using ds::FieldDef;
using ds::FieldType;

void Tdm::setUpPatients()
{
    ds::DataSet& d = qryPaciente;
    d.setSelectSql(QStringLiteral("select * from PACIENTE"));
    // Every patient's number and name for the list; the rest of a patient when it is needed.
    d.setPartialRows(QStringLiteral("select ID, NOME from PACIENTE"),
                     QStringLiteral("select * from PACIENTE where ID = :ID"));
    d.setSortFields({QStringLiteral("NOME")});
    // FreePatientNumber below draws from this same sequence.
    d.setSequence(&seqPaciente);
    const QStringList columns = {"ID",        "NOME",    "NASCIMENTO",  "CADASTRO",  "SAIDA",
                                 "STATUS",    "FONE",    "FONE2",       "ENDERECO",  "BAIRRO",
                                 "CIDADE",    "UF",      "CEP",         "INSTRUCAO", "ESCOLA",
                                 "TERAPEUTA", "CARATER", "PROCEDENCIA", "EMAIL"};
    d.setWriteStatements(keyedById("PACIENTE", columns));

    // The returned field pointers are kept for the handlers below, which would otherwise have to
    // look the fields up by name.
    qryPacienteID = d.addField({.name = "ID", .type = FieldType::Integer, .required = true});
    qryPacienteNOME = d.addField(
        {.name = "NOME", .type = FieldType::Text, .size = 60, .required = true, .displayWidth = 30});
    d.addField({.name = "EMAIL", .type = FieldType::Text, .size = 60, .displayWidth = 30});
    d.addField({.name = "NASCIMENTO", .type = FieldType::Date, .required = true});
    qryPacienteCADASTRO = d.addField({.name = "CADASTRO", .type = FieldType::Date, .required = true});
    d.addField({.name = "SAIDA", .type = FieldType::Date, .displayLabel = QStringLiteral("SAÍDA")});
    qryPacienteSTATUS = d.addField({.name = "STATUS", .type = FieldType::Text, .size = 1, .required = true});
    d.addField(phoneField(QStringLiteral("FONE")));
    d.addField(phoneField(QStringLiteral("FONE2"), QStringLiteral("FONE (2)")));
    d.addField({.name = "ENDERECO",
                .type = FieldType::Text,
                .size = 100,
                .displayLabel = QStringLiteral("ENDEREÇO"),
                .displayWidth = 30});
    d.addField({.name = "BAIRRO", .type = FieldType::Text, .size = 40});
    d.addField({.name = "CIDADE", .type = FieldType::Text, .size = 60});
    d.addField({.name = "UF", .type = FieldType::Text, .size = 2, .editMask = kStateMask});
    d.addField({.name = "CEP", .type = FieldType::Text, .size = 8, .editMask = kPostalCodeMask});
    d.addField({.name = "INSTRUCAO",
                .type = FieldType::Integer,
                .visible = false,
                .displayLabel = QStringLiteral("INSTRUÇÃO")});
    d.addField({.name = "ESCOLA", .type = FieldType::Integer, .visible = false});
    d.addField({.name = "TERAPEUTA", .type = FieldType::Integer, .visible = false});
    d.addField({.name = "CARATER",
                .type = FieldType::Integer,
                .visible = false,
                .displayLabel = QStringLiteral("CARÁTER")});
    d.addField({.name = "PROCEDENCIA",
                .type = FieldType::Text,
                .size = 30,
                .displayLabel = QStringLiteral("PROCEDÊNCIA")});
    // Each lookup shows a text column from a lookup dataset, matched through this row's matching
    // number column (INSTRUCAO, ESCOLA, TERAPEUTA or CARATER).
    d.addField(lookupField(QStringLiteral("DescrInstrucao"), 40, QStringLiteral("INSTRUÇÃO"), 20,
                           qryInstrucao, QStringLiteral("DESCRICAO"), QStringLiteral("INSTRUCAO")));
    d.addField(lookupField(QStringLiteral("DescrEscola"), 60, QStringLiteral("ESCOLA"), 20, qryEscola,
                           QStringLiteral("NOME"), QStringLiteral("ESCOLA")));
    d.addField(lookupField(QStringLiteral("NomeTerapeuta"), 60, QStringLiteral("TERAPEUTA"), 20, qryTerapeuta,
                           QStringLiteral("NOME"), QStringLiteral("TERAPEUTA")));
    d.addField(lookupField(QStringLiteral("DescrCarater"), 20, QStringLiteral("CARÁTER"), 15, qryCarater,
                           QStringLiteral("CARATER"), QStringLiteral("CARATER")));

    qryPacienteID->onGetText = [this](const ds::Field& f, int row) { return qryPacienteIDGetText(f, row); };
    qryPacienteSTATUS->onGetText = [this](const ds::Field& f, int row) {
        return qryPacienteSTATUSGetText(f, row);
    };
    qryPacienteSTATUS->onSetText = [this](ds::Field& f, const QString& text) {
        qryPacienteSTATUSSetText(f, text);
    };
    d.beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
    d.beforePost = [this](ds::DataSet& s) { qryPacienteBeforePost(s); };
    d.beforeDelete = [this](ds::DataSet& s) { qryPacienteBeforeDelete(s); };
    d.beforeScroll = [this](ds::DataSet& s) { qryPacienteBeforeScroll(s); };
    d.errorWording = [this](const ds::DataSet&, ds::WriteOperation op, fb::ErrorKind kind) {
        return qryPacienteErrorWording(op, kind);
    };
    d.afterScroll = [this](ds::DataSet& s) { qryPacienteAfterScroll(s); };
}

void Tdm::qryPacienteBeforePost(ds::DataSet&)
{
    // A number is drawn only when the field is empty, so a number typed by hand is kept. That
    // typed number is still checked by the rule below.
    if (qryPacienteID->isNull())
        qryPacienteID->setValue(FreePatientNumber());
    // 0 stands for "no patient yet": rows of a patient numbered 0 would show under every new patient.
    if (!qryPacienteID->isNull() && qryPacienteID->asInteger() <= 0)
        throw ds::Error(QStringLiteral("The patient number must be 1 or more."));
}

// A number typed by hand may be ahead of the generator: draw again until the number is free.
qint64 Tdm::FreePatientNumber()
{
    // The search is bounded to 10000 draws. Each draw costs one query, and after the last one the
    // post fails with a message asking for a number typed by hand.
    constexpr int kMaxDraws = 10000;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const qint64 number = seqPaciente.next();
        const fb::ResultSet taken = ZConnection1.connection().select(
            QStringLiteral("select count(*) from PACIENTE where ID = :ID"), {{QStringLiteral("ID"), number}});
        // A drawn number must be positive and absent from PACIENTE. For example, if the sequence
        // yields 42 and patient 42 was typed in by hand, the loop draws again and may return 43.
        if (number > 0 && taken.rows.value(0).value(0).toLongLong() == 0)
            return number;
    }
    throw ds::Error(QStringLiteral("No free patient number was found: type one by hand."));
}

void Tdm::qryPacienteBeforeDelete(ds::DataSet&)
{
    const QString question = QStringLiteral("Delete patient %1?").arg(qryPacienteNOME->asString());
    // Throwing ds::Abort out of this hook is how a "no" answer is handed back to the dataset. The
    // prompt has no parent window.
    if (!prompts::yesNo(nullptr, question))
        throw ds::Abort();
}

// The rows being edited on the other pages belong to the patient being left: they are saved (or a blank
// new one dropped) before the move, and a row that cannot be saved stops the move, so the screen never
// shows one patient's record beside another's rows.
void Tdm::qryPacienteBeforeScroll(ds::DataSet&)
{
    // Detail datasets that are not open are skipped.
    for (ds::DataSet* detail : patientDetails())
        if (detail->isActive())
            detail->checkBrowseMode();
}

void Tdm::qryPacienteAfterScroll(ds::DataSet&)
{
    // reads lives until the function returns, so every ReopenDetail and the OnPacienteChange
    // callback run while it is held.
    const ds::ReadTogether reads(ZConnection1); // one transaction for the whole change
    for (const Detail& d : patientParts())
        ReopenDetail(*d.dataSet, d.param);
    if (OnPacienteChange)
        OnPacienteChange();
}

// This is the patient's own wording for two errors; every other case gets an empty string. A
// duplicate key is checked only on inserts and updates, never on deletes.
QString Tdm::qryPacienteErrorWording(ds::WriteOperation op, fb::ErrorKind kind) const
{
    const QString name = qryPacienteNOME->asString();
    if (op == ds::WriteOperation::Delete && kind == fb::ErrorKind::StillReferenced)
        return QStringLiteral("%1 has sessions or family records: remove those first.").arg(name);
    if (op != ds::WriteOperation::Delete && kind == fb::ErrorKind::DuplicateKey)
        return QStringLiteral("Patient number %1 is already in use by another patient.")
            .arg(qryPacienteID->asInteger());
    return {};
}

// The text is the number followed by "/" and the two-digit year of CADASTRO. For example, ID 123
// registered in 2007 shows as "123/07". If the date is invalid, or the field's tag is 1, only the
// digits are shown. A null ID with a valid date shows as "/07".
QString Tdm::qryPacienteIDGetText(const ds::Field& f, int row) const
{
    const QVariant number = f.value(row);
    const QString digits = number.isNull() ? QString() : QString::number(number.toLongLong());
    const QDate registered = qryPacienteCADASTRO->value(row).toDate();
    if (!registered.isValid() || f.tag() == 1)
        return digits;
    return digits + u'/' + QStringLiteral("%1").arg(registered.year() % 100, 2, 10, QLatin1Char('0'));
}

// Only the first character of the code is read. "A", "F" and "S" map to their words, and an empty
// or unknown code shows as empty text.
QString Tdm::qryPacienteSTATUSGetText(const ds::Field& f, int row) const
{
    const QString code = f.value(row).toString();
    if (code.isEmpty())
        return {};
    switch (code.at(0).unicode()) {
    case 'A':
        return QStringLiteral("Active");
    case 'F':
        return QStringLiteral("Discharged");
    case 'S':
        return QStringLiteral("Suspended");
    default:
        return {};
    }
}

// The three words are matched regardless of case, after upper-casing. Any other text is stored as
// its first character in upper case. For example, "suspended" becomes "S", "x" becomes "X", and
// empty text stores an empty string.
void Tdm::qryPacienteSTATUSSetText(ds::Field& f, const QString& text)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("ACTIVE"))
        f.setValue(QStringLiteral("A"));
    else if (upper == QLatin1String("SUSPENDED"))
        f.setValue(QStringLiteral("S"));
    else if (upper == QLatin1String("DISCHARGED"))
        f.setValue(QStringLiteral("F"));
    else
        f.setValue(upper.left(1)); // the column holds one character
}
