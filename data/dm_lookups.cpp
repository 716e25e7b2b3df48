/*
 * Sets up six small lookup datasets in one table-driven loop. Each gets its select, ID-keyed
 * writes of ID and its text column, an optional sort, optional fixed fields, the shared close and
 * post hooks, and a delete-error message that quotes the row's text. After the loop, CARATER's
 * update is narrowed to its text column. Two datasets whose fields are not declared here set their
 * text column's label once opened.
 */
#include "data/dmodule.h"
#include "data/writestatements.h"

void Tdm::setUpLookupTables()
{
    using ds::FieldDef;
    using ds::FieldType;
    // When fixedFields is false, no fields are added here, and textSize and label go unused. Such
    // datasets rely on the fields found on open.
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
    // TIPO_ORIENTACAO has an empty sortField, so no sort fields are set and its order comes from
    // its own ORDER BY ID.
    const Lookup lookups[] = {
        {qryCarater, "CARATER", "CARATER", "select * from CARATER", "CARATER", true, 20, "CHARACTER"},
        {qryTerapeuta, "TERAPEUTA", "NOME", "select * from TERAPEUTA", "NOME", false, 60, "NAME"},
        {qryBrinquedo, "BRINQUEDO", "BRINQUEDO", "select * from BRINQUEDO", "BRINQUEDO", false, 20, "TOY"},
        {qryEscola, "ESCOLA", "NOME", "SELECT * FROM ESCOLA", "NOME", true, 60, "NAME"},
        {qryInstrucao, "INSTRUCAO", "DESCRICAO", "SELECT * FROM INSTRUCAO", "ID", true, 40, "DESCRIPTION"},
        {qryTipoOrientacao, "TIPO_ORIENTACAO", "DESCRICAO", "SELECT * FROM TIPO_ORIENTACAO order by ID", "",
         true, 40, "DESCRIPTION"},
    };
    for (const Lookup& l : lookups) {
        const QString t = l.table;
        const QString c = l.textColumn;
        l.set.setSelectSql(l.selectSql);
        l.set.setWriteStatements(keyedById(t, {"ID", c}));
        if (!l.sortField.isEmpty())
            l.set.setSortFields({l.sortField});
        if (l.fixedFields) {
            l.set.addField(FieldDef{.name = "ID", .type = FieldType::Integer, .required = true});
            l.set.addField(FieldDef{.name = c,
                                    .type = FieldType::Text,
                                    .size = l.textSize,
                                    .required = true,
                                    .displayLabel = l.label});
        }
        l.set.beforeClose = [this](ds::DataSet& d) { qryBrinquedoNaConsultaBeforeClose(d); };
        l.set.beforePost = [this](ds::DataSet& d) { qryCaraterBeforePost(d); };
        // c is captured by value. The message is given only for a Delete refused with
        // StillReferenced. For example, deleting a BRINQUEDO row "Ball" yields "\"Ball\" is still
        // used by other records: change those first."
        l.set.errorWording = [c](const ds::DataSet& d, ds::WriteOperation op, fb::ErrorKind kind) {
            if (op != ds::WriteOperation::Delete || kind != fb::ErrorKind::StillReferenced)
                return QString();
            return QStringLiteral("\"%1\" is still used by other records: change those first.")
                .arg(d.fieldByName(c)->asString());
        };
    }
    // The character's number never changes once given.
    qryCarater.setWriteStatements(
        {qryCarater.writeStatements().insertSql,
         QStringLiteral("UPDATE CARATER SET CARATER.CARATER = :CARATER WHERE CARATER.ID = :OLD_ID"),
         qryCarater.writeStatements().deleteSql});
    // TERAPEUTA and BRINQUEDO are the two datasets without fixed fields, so their labels can only
    // be set after opening, once the fields exist.
    qryTerapeuta.afterOpen = [](ds::DataSet& d) {
        d.fieldByName(QStringLiteral("NOME"))->setDisplayLabel("NAME");
    };
    qryBrinquedo.afterOpen = [](ds::DataSet& d) {
        d.fieldByName(QStringLiteral("BRINQUEDO"))->setDisplayLabel("TOY");
    };
}
