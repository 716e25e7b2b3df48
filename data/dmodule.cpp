#include "data/dmodule.h"

#include <QCoreApplication>
#include <QDir>

const QString Tdm::kDatabaseFileName = QStringLiteral("ludora.fdb");
const QString Tdm::kEmailCheckSql =
    QStringLiteral("select count(*) from   RDB$RELATION_FIELDS where  RDB$RELATION_NAME = 'PACIENTE' and       "
                   "RDB$FIELD_NAME    = 'EMAIL'");
const QString Tdm::kAddEmailSql = QStringLiteral("ALTER TABLE PACIENTE ADD EMAIL VARCHAR(60)");

Tdm::Tdm(QString programFolder, QObject* parent) : QObject(parent), m_programFolder(std::move(programFolder))
{
    ZConnection1.beforeConnect = [this](ds::Database&) { ZConnection1BeforeConnect(); };
    ZConnection1.afterConnect = [this](ds::Database&) { ZConnection1AfterConnect(); };
    setUpLookupTables();
}

Tdm::~Tdm() { Disconnect(); }

QString Tdm::databaseFile() const
{
    const QString folder = m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    return QDir(folder).absoluteFilePath(kDatabaseFileName);
}

// The server, not the embedded engine, must open the file: only the server checks the password.
void Tdm::ZConnection1BeforeConnect()
{
    ZConnection1.setDatabaseName(QStringLiteral("localhost:") + databaseFile());
    ZConnection1.setLogin(m_login.resolve());
}

void Tdm::ZConnection1AfterConnect()
{
    fb::Connection& c = ZConnection1.connection();
    const fb::ResultSet rs = c.select(kEmailCheckSql);
    if (rs.rows.value(0).value(0).toLongLong() == 0)
        c.execute(kAddEmailSql);
}

void Tdm::qryCaraterBeforePost(ds::DataSet& d)
{
    if (d.state() != ds::DataSet::State::Insert)
        return;
    ds::Field* id = d.fieldByName(QStringLiteral("ID"));
    if (id->isNull())
        id->setValue(ZSequence1.next());
}

void Tdm::qryBrinquedoNaConsultaBeforeClose(ds::DataSet& d) { d.savePending(); }

void Tdm::qryBrinquedoNaConsultaBeforePost(ds::DataSet& d)
{
    if (d.state() != ds::DataSet::State::Insert)
        return;
    for (int i = 0; i < d.fieldCount(); ++i) {
        const ds::Field* f = d.field(i);
        if (f->isVisible() && !f->isNull())
            return;
    }
    d.cancel();
}

void Tdm::setUpLookupTables()
{
    using ds::FieldDef;
    using ds::FieldType;
    struct Lookup
    {
        ds::DataSet& set;
        QString table;
        QString textColumn;
        QString selectSql;
        QString sortField;
        bool fixedFields;
        int textSize;
        QString label;
    };
    const Lookup lookups[] = {
        {qryCarater, "CARATER", "CARATER", "select * from CARATER", "CARATER", true, 20, "CHARACTER"},
        {qryTerapeuta, "TERAPEUTA", "NOME", "select * from TERAPEUTA", "NOME", false, 60, "NAME"},
        {qryBrinquedo, "BRINQUEDO", "BRINQUEDO", "select * from BRINQUEDO", "BRINQUEDO", false, 20, "TOY"},
        {qryEscola, "ESCOLA", "NOME", "SELECT * FROM ESCOLA", "NOME", true, 60, "NAME"},
        {qryInstrucao, "INSTRUCAO", "DESCRICAO", "SELECT * FROM INSTRUCAO", "ID", true, 40, "DESCRIPTION"},
        {qryTipoOrientacao, "TIPO_ORIENTACAO", "DESCRICAO", "SELECT * FROM TIPO_ORIENTACAO order by ID", "", true,
         40, "DESCRIPTION"},
    };
    for (const Lookup& l : lookups) {
        const QString t = l.table;
        const QString c = l.textColumn;
        l.set.setSelectSql(l.selectSql);
        l.set.setWriteStatements({
            QStringLiteral("INSERT INTO %1 (%1.ID, %1.%2) VALUES (:ID, :%2)").arg(t, c),
            QStringLiteral("UPDATE %1 SET %1.ID = :ID, %1.%2 = :%2 WHERE %1.ID = :OLD_ID").arg(t, c),
            QStringLiteral("DELETE FROM %1 WHERE %1.ID = :OLD_ID").arg(t),
        });
        if (!l.sortField.isEmpty())
            l.set.setSortFields({l.sortField});
        if (l.fixedFields) {
            l.set.addField(FieldDef{.name = "ID", .type = FieldType::Integer, .required = true});
            l.set.addField(
                FieldDef{.name = c, .type = FieldType::Text, .size = l.textSize, .required = true, .displayLabel = l.label});
        }
        l.set.beforeClose = [this](ds::DataSet& d) { qryBrinquedoNaConsultaBeforeClose(d); };
        l.set.beforePost = [this](ds::DataSet& d) { qryCaraterBeforePost(d); };
    }
    // The character's number never changes once given.
    qryCarater.setWriteStatements({qryCarater.writeStatements().insertSql,
                                   QStringLiteral("UPDATE CARATER SET CARATER.CARATER = :CARATER WHERE CARATER.ID = :OLD_ID"),
                                   qryCarater.writeStatements().deleteSql});
    qryTerapeuta.afterOpen = [](ds::DataSet& d) { d.fieldByName(QStringLiteral("NOME"))->setDisplayLabel("NAME"); };
    qryBrinquedo.afterOpen = [](ds::DataSet& d) { d.fieldByName(QStringLiteral("BRINQUEDO"))->setDisplayLabel("TOY"); };
}
