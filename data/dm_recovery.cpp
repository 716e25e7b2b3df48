// Rows an unattended close could not save: kept in the recovery file, put back at the next start.
#include "data/dmodule.h"

#include "lib/dataset/error.h"
#include "lib/dataset/pendingjson.h"
#include "lib/dataset/values.h"

#include <QJsonArray>

namespace {

const QString kPatient = QStringLiteral("patient");
const QString kRows = QStringLiteral("rows");

ds::Error unreadable(const QString& why)
{
    return ds::Error(QStringLiteral("The unsaved changes cannot be read: %1").arg(why));
}

} // namespace

QString Tdm::recoveryFolder() const
{
    return m_recoveryFolder.isEmpty() ? RecoveryFile::defaultFolder() : m_recoveryFolder;
}

// Keyed by what the server says the database is, so that every name of its host finds the same file; a
// module that never reached the server has no rows to keep, and falls back to the name it was given.
RecoveryFile Tdm::recoveryFile() const
{
    const QString identity = ZConnection1.databaseIdentity();
    return RecoveryFile(recoveryFolder(), identity.isEmpty() ? OnServer(databaseFile()) : identity);
}

RecoveryFile Tdm::PendingRecoveryFile() const
{
    const RecoveryFile current = recoveryFile();
    if (current.exists())
        return current;
    // Written before files were keyed by the server's answer: found when the same host name reaches it.
    const RecoveryFile older(recoveryFolder(), OnServer(databaseFile()));
    return older.exists() ? older : current;
}

QStringList Tdm::OtherRecoveryFiles() const
{
    QStringList others = RecoveryFile::waitingIn(recoveryFolder());
    others.removeAll(recoveryFile().path());
    others.removeAll(RecoveryFile(recoveryFolder(), OnServer(databaseFile())).path());
    return others;
}

std::optional<QString> Tdm::RecoveryPatientNow(const QJsonObject& content)
{
    const QJsonValue number = content.value(kPatient).toObject().value(QStringLiteral("id"));
    if (!number.isDouble())
        return std::nullopt;
    const fb::ResultSet rs =
        ZConnection1.connection().select(QStringLiteral("select NOME from PACIENTE where ID = :ID"),
                                         {{QStringLiteral("ID"), number.toInteger()}});
    if (rs.rows.isEmpty())
        return std::nullopt;
    return rs.rows[0].value(0).toString();
}

void Tdm::KeepPending(const QList<Unsaved>& unsaved)
{
    QJsonArray rows;
    for (ds::DataSet* d : ZConnection1.dataSets()) {
        if (!d->isEditing())
            continue;
        QJsonObject row = ds::pendingToJson(*d, d->pending());
        for (const Unsaved& u : unsaved)
            if (u.dataSet == d->name())
                row.insert(QStringLiteral("reason"), u.reason);
        rows.append(row);
    }
    if (rows.isEmpty())
        return;
    // The patient as read: an edit of its own number still belongs to the patient it was read as.
    QJsonValue number = QJsonValue::Null;
    if (qryPaciente.state() == ds::DataSet::State::Edit)
        number = qryPaciente.oldValue(qryPacienteID->index()).toLongLong();
    else if (qryPaciente.isActive() && qryPaciente.state() != ds::DataSet::State::Insert &&
             !qryPaciente.isEmpty())
        number = qryPacienteID->asInteger();
    // Its name as read too: the name it is known by, whatever was typed over it.
    QString name;
    if (qryPaciente.state() == ds::DataSet::State::Edit)
        name = qryPaciente.oldValue(qryPacienteNOME->index()).toString();
    else if (qryPaciente.isActive())
        name = qryPacienteNOME->asString();
    const QJsonObject patient{{QStringLiteral("id"), number}, {QStringLiteral("name"), name}};
    const QJsonObject content{{QStringLiteral("database"), OnServer(databaseFile())},
                              {QStringLiteral("identity"), ZConnection1.databaseIdentity()},
                              {QStringLiteral("written"), m_clock().toString(Qt::ISODate)},
                              {kPatient, patient},
                              {kRows, rows}};
    recoveryFile().write(content);
}

QString Tdm::RecoveryPatientName(const QJsonObject& content)
{
    return content.value(kPatient).toObject().value(QStringLiteral("name")).toString();
}

void Tdm::RestorePending(const QJsonObject& content, bool otherNameAccepted)
{
    struct Row
    {
        ds::DataSet* dataSet;
        ds::DataSet::Pending pending;
    };
    // Everything is read before anything is applied.
    const QJsonValue list = content.value(kRows);
    const QJsonValue patientNumber = content.value(kPatient).toObject().value(QStringLiteral("id"));
    if (!list.isArray() || list.toArray().isEmpty())
        throw unreadable(QStringLiteral("it holds no rows."));
    if (!patientNumber.isNull() && !patientNumber.isDouble())
        throw unreadable(QStringLiteral("the patient's number is missing."));
    QHash<ds::DataSet*, ds::DataSet::Pending> byDataSet;
    for (const QJsonValue& item : list.toArray()) {
        const QJsonObject json = item.toObject();
        const QString name = json.value(QStringLiteral("dataSet")).toString();
        ds::DataSet* target = nullptr;
        for (ds::DataSet* d : ZConnection1.dataSets())
            if (d->name() == name && !d->writeStatements().insertSql.isEmpty())
                target = d;
        if (!target)
            throw unreadable(QStringLiteral("it names no table of the program (\"%1\").").arg(name));
        if (byDataSet.contains(target))
            throw unreadable(QStringLiteral("%1 has more than one row.").arg(name));
        try {
            byDataSet.insert(target, ds::pendingFromJson(*target, json));
        } catch (const ds::Error& e) {
            throw unreadable(e.message());
        }
    }
    QList<Row> rows; // in the connection's order: the patient first, a session before its toys
    for (ds::DataSet* d : ZConnection1.dataSets())
        if (byDataSet.contains(d))
            rows.append({d, byDataSet.value(d)});

    // The patient, and the session the toys were typed for.
    const qint64 number = patientNumber.toInteger();
    const QString name = RecoveryPatientName(content);
    if (!qryPaciente.isActive())
        qryPaciente.open();
    qryPaciente.checkBrowseMode();
    if (!patientNumber.isNull() && !qryPaciente.locate(QStringLiteral("ID"), number))
        throw ds::Error(
            QStringLiteral(
                "Patient %1 (number %2) is no longer in the database: the unsaved changes were not "
                "restored.")
                .arg(name)
                .arg(number));
    // A number now held by another name is another child unless the user says otherwise.
    if (!patientNumber.isNull() && !otherNameAccepted && qryPacienteNOME->asString() != name)
        throw ds::Error(
            QStringLiteral("The unsaved changes were kept for %1, but patient number %2 is %3: they "
                           "were not restored.")
                .arg(name)
                .arg(number)
                .arg(qryPacienteNOME->asString()));
    if (byDataSet.contains(&qryBrinquedoNaConsulta)) {
        const QVariant session =
            byDataSet.value(&qryBrinquedoNaConsulta).params.value(QStringLiteral("CONSULTA"));
        if (!qryConsulta.locate(QStringLiteral("ID"), session))
            throw ds::Error(
                QStringLiteral("The session of the unsaved toys is no longer in the database: the "
                               "unsaved changes were not restored."));
    }
    // Each row only where its dataset now stands: read for the same patient (or session), and holding
    // that patient's number wherever it names one.
    const auto requireSameRecord = [&](const Row& row) {
        const auto elsewhere = [&] {
            return ds::Error(
                QStringLiteral("The unsaved changes of %1 do not belong to that patient's record: "
                               "they were not restored.")
                    .arg(name));
        };
        for (auto it = row.pending.params.cbegin(); it != row.pending.params.cend(); ++it)
            if (!ds::sameValue(row.dataSet->param(it.key()), it.value()))
                throw elsewhere();
        const auto holds = [&](const QString& field, const QVariant& expected) {
            for (const QVariantMap* values : {&row.pending.values, &row.pending.asRead}) {
                const QVariant held = values->value(field);
                if (!held.isNull() && !ds::sameValue(held, expected))
                    throw elsewhere();
            }
        };
        if (row.dataSet == &qryPaciente) {
            // the patient's own row as read (its number may have been typed anew)
            const QVariant id = row.pending.asRead.value(QStringLiteral("ID"));
            if (row.pending.state == ds::DataSet::State::Edit &&
                (patientNumber.isNull() || !ds::sameValue(id, number)))
                throw elsewhere();
        } else if (row.dataSet == &qryBrinquedoNaConsulta)
            holds(QStringLiteral("CONSULTA"), qryConsultaID->value(qryConsulta.currentRow()));
        else if (patientDetails().contains(row.dataSet))
            holds(QStringLiteral("PACIENTE"), number);
    };
    for (const Row& row : rows)
        requireSameRecord(row);
    QList<ds::DataSet*> restored;
    try {
        for (const Row& row : rows) {
            requireSameRecord(row); // a row put back before may have moved its details
            row.dataSet->restore(row.pending);
            restored.prepend(row.dataSet);
        }
    } catch (...) {
        for (ds::DataSet* d : restored)
            d->cancel();
        throw;
    }
}
