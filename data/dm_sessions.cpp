/*
 * Sets up a patient's session list and the list of toys used in each session, and handles both
 * lists' reactions. A new session takes the patient and the clock's date and time, and its ID
 * comes from the sequence when it is saved. Moving between sessions first saves pending toy edits,
 * then reopens the toy list for the new session and refreshes the notes. Adding a toy to a session
 * that is still unsaved saves the session first, so the toy can take its ID.
 */
#include "data/dmodule.h"
#include "data/writestatements.h"
#include "lib/dataset/error.h"
#include "lib/interaction/prompts.h"

using ds::FieldDef;
using ds::FieldType;

void Tdm::setUpSessions()
{
    ds::DataSet& d = qryConsulta;
    // Sessions of the patient in the PACIENTE parameter, in date and time order.
    d.setSelectSql(QStringLiteral("SELECT * FROM CONSULTA WHERE PACIENTE = :PACIENTE ORDER BY DATA, HORA"));
    // A change of patient shows the first session: the others are read once the user goes further.
    d.setFirstRows(
        QStringLiteral("SELECT FIRST 2 * FROM CONSULTA WHERE PACIENTE = :PACIENTE ORDER BY DATA, HORA"), 2);
    d.setSortFields({QStringLiteral("DATA"), QStringLiteral("HORA")});
    d.setSequence(&ZSequence1);
    d.setWriteStatements(keyedById("CONSULTA", {"ID", "DATA", "HORA", "PACIENTE", "OBSERVACOES"}));
    qryConsultaID = d.addField({.name = "ID", .type = FieldType::Integer, .required = true});
    d.addFields({
        {.name = "DATA", .type = FieldType::Date, .required = true, .displayLabel = "DATE"},
        {.name = "HORA", .type = FieldType::Time, .displayLabel = "TIME"},
        {.name = "PACIENTE", .type = FieldType::Integer, .required = true, .displayLabel = "CLIENT"},
        {.name = "OBSERVACOES", .type = FieldType::Memo, .displayLabel = "NOTES"},
    });
    // Closing the sessions saves any pending edit through the handler the toy list also uses.
    d.beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
    // The shared handler gives a new row the next ZSequence1 value when its ID is still null.
    d.beforePost = [this](ds::DataSet& s) { qryCaraterBeforePost(s); };
    // A patient still being inserted is saved before a session is added, so the session refers to
    // a saved patient.
    d.beforeInsert = [this](ds::DataSet& s) { SavePatientBeforeDetail(s); };
    d.afterInsert = [this](ds::DataSet& s) { qryConsultaAfterInsert(s); };
    d.beforeDelete = [this](ds::DataSet& s) { qryConsultaBeforeDelete(s); };
    d.beforeScroll = [this](ds::DataSet& s) { qryConsultaBeforeScroll(s); };
    d.afterScroll = [this](ds::DataSet& s) { qryConsultaAfterScroll(s); };
    // Opening with rows is followed by the after-move reaction anyway: run it once, not twice.
    d.afterOpen = [this](ds::DataSet& s) {
        if (s.isEmpty())
            qryConsultaAfterScroll(s);
    };

    ds::DataSet& toys = qryBrinquedoNaConsulta;
    toys.setSelectSql(QStringLiteral("SELECT * FROM BRINQUEDO_NA_CONSULTA WHERE CONSULTA = :CONSULTA"));
    // The toy rows have no ID of their own: updates and deletes find a row by the old pair of toy
    // and session.
    toys.setWriteStatements({
        QStringLiteral("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO_NA_CONSULTA.BRINQUEDO, "
                       "BRINQUEDO_NA_CONSULTA.CONSULTA) VALUES (:BRINQUEDO, :CONSULTA)"),
        QStringLiteral("UPDATE BRINQUEDO_NA_CONSULTA SET BRINQUEDO_NA_CONSULTA.BRINQUEDO = :BRINQUEDO, "
                       "BRINQUEDO_NA_CONSULTA.CONSULTA = :CONSULTA WHERE BRINQUEDO_NA_CONSULTA.BRINQUEDO = "
                       ":OLD_BRINQUEDO AND BRINQUEDO_NA_CONSULTA.CONSULTA = :OLD_CONSULTA"),
        QStringLiteral(
            "DELETE FROM BRINQUEDO_NA_CONSULTA WHERE BRINQUEDO_NA_CONSULTA.BRINQUEDO = :OLD_BRINQUEDO AND "
            "BRINQUEDO_NA_CONSULTA.CONSULTA = :OLD_CONSULTA"),
    });
    toys.addFields({
        {.name = "BRINQUEDO", .type = FieldType::Integer, .required = true, .visible = false},
        {.name = "CONSULTA", .type = FieldType::Integer, .required = true, .visible = false},
        lookupField(QStringLiteral("NomeBrinquedo"), 20, QStringLiteral("TOY"), 0, qryBrinquedo,
                    QStringLiteral("BRINQUEDO"), QStringLiteral("BRINQUEDO")),
    });
    toys.beforeClose = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeClose(s); };
    // A new toy row with every visible field still empty is cancelled rather than posted.
    toys.beforePost = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforePost(s); };
    // Only duplicate toys and sessions that are not yet saved get their own wording; any other
    // error kind gets an empty string.
    toys.errorWording = [](const ds::DataSet&, ds::WriteOperation, fb::ErrorKind kind) {
        if (kind == fb::ErrorKind::DuplicateKey)
            return QStringLiteral("This toy is already recorded for this session.");
        if (kind == fb::ErrorKind::MissingReference)
            return QStringLiteral("Toys can only be recorded for a saved session.");
        return QString();
    };
    toys.beforeInsert = [this](ds::DataSet& s) { qryBrinquedoNaConsultaBeforeInsert(s); };
    toys.afterInsert = [this](ds::DataSet& s) { qryBrinquedoNaConsultaAfterInsert(s); };
}

void Tdm::qryConsultaAfterInsert(ds::DataSet& d)
{
    // The clock is read once, so the date and the time come from the same instant.
    const QDateTime now = m_clock();
    d.fieldByName(QStringLiteral("PACIENTE"))->setValue(currentPatientNumber());
    d.fieldByName(QStringLiteral("DATA"))->setValue(now.date());
    d.fieldByName(QStringLiteral("HORA"))->setValue(now.time());
}

void Tdm::qryConsultaBeforeDelete(ds::DataSet&)
{
    // Declining throws Abort, which stops the delete.
    if (!prompts::yesNo(nullptr, QStringLiteral("Delete session?")))
        throw ds::Abort();
}

// Shared by the sessions and the memo-bearing follow-up lists; only the sessions carry toys.
void Tdm::qryConsultaAfterScroll(ds::DataSet& d)
{
    // The notes are refreshed whichever dataset moved; only a move in the session list reopens the
    // toys.
    if (m_notes)
        m_notes->requestNotesRefresh();
    if (&d != &qryConsulta)
        return;
    ReopenWith(qryBrinquedoNaConsulta, QStringLiteral("CONSULTA"), qryConsultaID->asInteger());
}

void Tdm::qryConsultaBeforeScroll(ds::DataSet&)
{
    // Pending toy edits are saved while the toy list still holds the session they were made for.
    if (qryBrinquedoNaConsulta.isActive())
        qryBrinquedoNaConsultaBeforeClose(qryBrinquedoNaConsulta);
    if (m_notes)
        m_notes->cancelNotesRefresh();
}

void Tdm::qryBrinquedoNaConsultaBeforeInsert(ds::DataSet&)
{
    // Saving a new session first gives it the sequence ID that the after-insert step copies into
    // the toy row.
    if (qryConsulta.state() == ds::DataSet::State::Insert)
        qryConsulta.post();
}

void Tdm::qryBrinquedoNaConsultaAfterInsert(ds::DataSet& d)
{
    d.fieldByName(QStringLiteral("CONSULTA"))->setValue(qryConsultaID->asInteger());
}
