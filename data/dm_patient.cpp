#include "data/dmodule.h"
#include "data/writestatements.h"

using ds::FieldDef;
using ds::FieldType;

void Tdm::setUpPatients()
{
    ds::DataSet& d = qryPaciente;
    d.setSelectSql(QStringLiteral("select * from PACIENTE"));
    d.setSortFields({QStringLiteral("NOME")});
    d.setSequence(&seqPaciente);
    const QStringList columns = {"ID",        "NOME",    "NASCIMENTO",  "CADASTRO",  "SAIDA",
                                 "STATUS",    "FONE",    "FONE2",       "ENDERECO",  "BAIRRO",
                                 "CIDADE",    "UF",      "CEP",         "INSTRUCAO", "ESCOLA",
                                 "TERAPEUTA", "CARATER", "PROCEDENCIA", "EMAIL"};
    d.setWriteStatements(keyedById("PACIENTE", columns));

    qryPacienteID = d.addField({.name = "ID", .type = FieldType::Integer, .required = true});
    qryPacienteNOME = d.addField(
        {.name = "NOME", .type = FieldType::Text, .size = 60, .required = true, .displayWidth = 30});
    d.addField({.name = "EMAIL", .type = FieldType::Text, .size = 60, .displayWidth = 30});
    d.addField({.name = "NASCIMENTO", .type = FieldType::Date, .required = true});
    qryPacienteCADASTRO = d.addField({.name = "CADASTRO", .type = FieldType::Date, .required = true});
    d.addField({.name = "SAIDA", .type = FieldType::Date, .displayLabel = QStringLiteral("SAÍDA")});
    qryPacienteSTATUS = d.addField({.name = "STATUS", .type = FieldType::Text, .size = 1, .required = true});
    d.addField({.name = "FONE", .type = FieldType::Text, .size = 12, .editMask = kPhoneMask});
    d.addField({.name = "FONE2",
                .type = FieldType::Text,
                .size = 12,
                .displayLabel = "FONE (2)",
                .editMask = kPhoneMask});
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
    d.addField({.name = "DescrInstrucao",
                .type = FieldType::Text,
                .size = 40,
                .displayLabel = QStringLiteral("INSTRUÇÃO"),
                .displayWidth = 20,
                .lookupDataSet = &qryInstrucao,
                .lookupKeyField = "ID",
                .lookupResultField = "DESCRICAO",
                .keyField = "INSTRUCAO"});
    d.addField({.name = "DescrEscola",
                .type = FieldType::Text,
                .size = 60,
                .displayLabel = "ESCOLA",
                .displayWidth = 20,
                .lookupDataSet = &qryEscola,
                .lookupKeyField = "ID",
                .lookupResultField = "NOME",
                .keyField = "ESCOLA"});
    d.addField({.name = "NomeTerapeuta",
                .type = FieldType::Text,
                .size = 60,
                .displayLabel = "TERAPEUTA",
                .displayWidth = 20,
                .lookupDataSet = &qryTerapeuta,
                .lookupKeyField = "ID",
                .lookupResultField = "NOME",
                .keyField = "TERAPEUTA"});
    d.addField({.name = "DescrCarater",
                .type = FieldType::Text,
                .size = 20,
                .displayLabel = QStringLiteral("CARÁTER"),
                .displayWidth = 15,
                .lookupDataSet = &qryCarater,
                .lookupKeyField = "ID",
                .lookupResultField = "CARATER",
                .keyField = "CARATER"});

    qryPacienteID->onGetText = [this](const ds::Field& f, int row) { return qryPacienteIDGetText(f, row); };
    qryPacienteSTATUS->onGetText = [this](const ds::Field& f, int row) {
        return qryPacienteSTATUSGetText(f, row);
    };
    qryPacienteSTATUS->onSetText = [this](ds::Field& f, const QString& text) {
        qryPacienteSTATUSSetText(f, text);
    };
    d.beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
    d.beforePost = [this](ds::DataSet& s) { qryPacienteBeforePost(s); };
    d.afterScroll = [this](ds::DataSet& s) { qryPacienteAfterScroll(s); };
}

void Tdm::qryPacienteBeforePost(ds::DataSet& d)
{
    if (d.state() == ds::DataSet::State::Insert && qryPacienteID->isNull())
        qryPacienteID->setValue(seqPaciente.next());
}

void Tdm::qryPacienteAfterScroll(ds::DataSet&)
{
    ReopenDetail(qryPai, QStringLiteral("PACIENTE"));
    ReopenDetail(qryMae, QStringLiteral("PACIENTE"));
    ReopenDetail(qryIrmao, QStringLiteral("PACIENTE"));
    ReopenDetail(qryConsulta, QStringLiteral("PACIENTE"));
    ReopenDetail(qryReavaliacao, QStringLiteral("PACIENTE"));
    ReopenDetail(qryIndicacao, QStringLiteral("PACIENTE"));
    ReopenDetail(qryOrientacao, QStringLiteral("PACIENTE"));
    ReopenDetail(qryHistorico, QStringLiteral("ID"));
    if (OnPacienteChange)
        OnPacienteChange();
}

QString Tdm::qryPacienteIDGetText(const ds::Field& f, int row) const
{
    const QVariant number = f.value(row);
    const QString digits = number.isNull() ? QString() : QString::number(number.toLongLong());
    const QDate registered = qryPacienteCADASTRO->value(row).toDate();
    if (!registered.isValid() || f.tag() == 1)
        return digits;
    return digits + u'/' + QStringLiteral("%1").arg(registered.year() % 100, 2, 10, QLatin1Char('0'));
}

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
