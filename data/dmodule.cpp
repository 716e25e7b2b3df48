/*
 * Holds the database connection, its datasets and the shared reactions used by the setup steps.
 * The constructor wires the connection's callbacks and signals, then runs each setup step. Before
 * a connection is made the host, file and login are resolved; after it is made an unencrypted link
 * is refused, and only then are the role, schema and login settled. After an automatic
 * reconnection FinishResume is queued, and StepWithPatient reopens every patient detail that no
 * longer matches the current patient. SettlePending and PendingRows save or list the rows with
 * edits across all of the connection's datasets.
 */
#include "data/dmodule.h"

#include "accounts/permissionwords.h"
#include "lib/dataset/datevalue.h"
#include "lib/dataset/dberror.h"
#include "lib/firebird/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

const QString Tdm::kDatabaseFileName = QStringLiteral("ludora.fdb");
// Counts the system-table rows for an EMAIL column in PACIENTE, so the column's presence can be
// checked before adding it.
const QString Tdm::kEmailCheckSql = QStringLiteral(
    "select count(*) from   RDB$RELATION_FIELDS where  RDB$RELATION_NAME = 'PACIENTE' and       "
    "RDB$FIELD_NAME    = 'EMAIL'");
const QString Tdm::kAddEmailSql = QStringLiteral("ALTER TABLE PACIENTE ADD EMAIL VARCHAR(60)");
// Ten digits, or eleven with the fifth of the middle group (mobile numbers since 2016); stored without
// separators, so eleven still fit the columns' twelve characters.
const QString Tdm::kPhoneMask = QStringLiteral("!\\(99\\) 0009-0000|!\\(99\\) 00000-0000;0; ");
const QString Tdm::kStateMask = QStringLiteral(">ll;0; ");
const QString Tdm::kPostalCodeMask = QStringLiteral("00\\.000\\-999;0; ");

Tdm::Tdm(QString programFolder, QObject* parent) : QObject(parent), m_programFolder(std::move(programFolder))
{
    ZConnection1.beforeConnect = [this](ds::Database&) { ZConnection1BeforeConnect(); };
    ZConnection1.afterConnect = [this](ds::Database&) { ZConnection1AfterConnect(); };
    // Only a refused login makes m_login forget the password; any other failure keeps it.
    ZConnection1.connectFailed = [this](const fb::Error& e) {
        constexpr qint64 loginRefused = 335544472; // isc_login
        if (e.hasGdsCode(loginRefused))
            m_login.forgetPassword();
    };
    connect(&ZConnection1, &ds::Database::connected, this, [this] { emit connectionChanged(true); });
    connect(&ZConnection1, &ds::Database::disconnected, this, [this] { emit connectionChanged(false); });
    connect(&ZConnection1, &ds::Database::connectionLost, this, [this] {
        emit connectionChanged(false);
        emit connectionLost();
    });
    // Attached again by an action: the datasets are put in step once that action is over.
    connect(&ZConnection1, &ds::Database::reconnected, this, [this] {
        m_resumePending = true;
        QMetaObject::invokeMethod(this, &Tdm::FinishResume, Qt::QueuedConnection);
    });
    ds::setPermissionWording(accounts::permissionWords);
    // The setup steps run in this order, and the reports, whose reactions use the session and
    // patient datasets, come last.
    setUpLookupTables();
    setUpPatients();
    setUpFamily();
    setUpSessions();
    setUpFollowUps();
    setUpReports();
}

Tdm::~Tdm()
{
    Disconnect();
}

// Uses the program folder first, then the database/path setting, then the application's own
// folder.
QString Tdm::databaseFile() const
{
    if (!m_programFolder.isEmpty())
        return QDir(m_programFolder).absoluteFilePath(kDatabaseFileName);
    const QString configured = QSettings().value(QStringLiteral("database/path")).toString();
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(kDatabaseFileName);
}

// An explicit host wins; with a program folder the host is always localhost, whatever the settings
// say; a setting of " srv " gives "srv".
QString Tdm::databaseHost() const
{
    if (!m_host.isEmpty())
        return m_host;
    if (!m_programFolder.isEmpty())
        return QStringLiteral("localhost");
    const QString host = QSettings().value(QStringLiteral("database/host")).toString().trimmed();
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

// Always through a server, never the embedded engine: only the server checks the password. The host is
// this machine unless the settings name the practice's database computer.
void Tdm::ZConnection1BeforeConnect()
{
    // For example "localhost:" followed by the file's absolute path.
    ZConnection1.setDatabaseName(databaseHost() + u':' + databaseFile());
    fb::Login login = m_login.resolve();
    // The role is the one remembered for the resolved user.
    login.role = RememberedRole(login.user);
    ZConnection1.setLogin(login);
}

void Tdm::ConnectAhead()
{
    // Connecting ahead happens only when a password is already known, so it never has to ask for
    // one.
    if (m_login.hasPassword())
        ZConnection1.connectAhead();
}

void Tdm::ZConnection1AfterConnect()
{
    m_session = accounts::Session::read(ZConnection1.connection());
    // The refusal throws before the role, schema and login acceptance, so an unencrypted link
    // never gets to change the schema.
    if (!m_session.wireEncrypted())
        throw ds::Error(
            QStringLiteral("The connection to the database is not encrypted, so Ludora did not use it: "
                           "clinical data never cross the network in the clear."));
    TakeBestRole();
    UpgradeSchema();
    m_login.accepted();
}

void Tdm::qryCaraterBeforePost(ds::DataSet& d)
{
    // Only inserts are given an ID, and one that is already set is kept.
    if (d.state() != ds::DataSet::State::Insert)
        return;
    ds::Field* id = d.fieldByName(QStringLiteral("ID"));
    if (id->isNull())
        id->setValue(ZSequence1.next());
}

void Tdm::qryBrinquedoNaConsultaBeforeClose(ds::DataSet& d)
{
    d.savePending();
}

void Tdm::SavePatientBeforeDetail(ds::DataSet&)
{
    if (qryPaciente.state() == ds::DataSet::State::Insert)
        qryPaciente.post();
}

int Tdm::currentPatientNumber() const
{
    // Before the patient field exists the number is 0.
    return qryPacienteID ? int(qryPacienteID->asInteger()) : 0;
}

void Tdm::ReopenDetail(ds::DataSet& detail, const QString& param)
{
    ReopenWith(detail, param, currentPatientNumber());
}

// The value is set before the reopen, so the new read already uses it.
void Tdm::ReopenWith(ds::DataSet& detail, const QString& param, const QVariant& value)
{
    if (detail.isEditing()) {
        // A pending row is saved (or refused) under the parameters it was read with, before they change.
        detail.close();
        detail.setParam(param, value);
        detail.open();
        return;
    }
    detail.setParam(param, value);
    detail.reopen();
}

ds::FieldDef Tdm::lookupField(const QString& name, int size, const QString& label, int width,
                              ds::DataSet& table, const QString& result, const QString& key)
{
    return {.name = name,
            .type = ds::FieldType::Text,
            .size = size,
            .displayLabel = label,
            .displayWidth = width,
            .lookupDataSet = &table,
            .lookupKeyField = QStringLiteral("ID"),
            .lookupResultField = result,
            .keyField = key};
}

ds::FieldDef Tdm::phoneField(const QString& name, const QString& label)
{
    return {
        .name = name, .type = ds::FieldType::Text, .size = 12, .displayLabel = label, .editMask = kPhoneMask};
}

void Tdm::Reconnect()
{
    // A forced new attachment; reopening the patients then reopens their details for the first
    // patient.
    ZConnection1.disconnect();
    ZConnection1.connect();
    qryPaciente.open();
}

bool Tdm::Resume()
{
    // Only a lost link is attached again here; if that fails, nothing is resumed.
    if (ZConnection1.isLost()) {
        try {
            ZConnection1.connect();
        } catch (const std::exception&) {
            return false; // still no answer (or no login): stays lost
        }
    }
    FinishResume();
    return Connected();
}

void Tdm::FinishResume()
{
    // Without a pending resume or without a connection there is nothing to do.
    if (!m_resumePending || !Connected())
        return;
    try {
        StepWithPatient();
    } catch (const std::exception&) {
        return; // lost again: the next attachment tries once more
    }
    // The flag is cleared only after the resync succeeds, so a failed try leaves it for the next
    // attachment.
    m_resumePending = false;
    emit connectionRestored();
}

// A change of patient or session cut off by the broken link may have left a dataset closed, or still on
// the rows of the one before: never show (or file a new row beside) another child's rows.
void Tdm::StepWithPatient()
{
    if (!qryPaciente.isActive()) {
        qryPaciente.open(); // opens the rest for its first patient
        return;
    }
    // The reads object lives until the method returns, covering every reopen below.
    const ds::ReadTogether reads(ZConnection1);
    const int patient = currentPatientNumber();
    bool changed = false;
    for (const Detail& d : patientParts()) {
        // Rows with edits are left alone, and so is an open dataset whose parameter already holds
        // this patient.
        if (d.dataSet->isEditing() || (d.dataSet->isActive() && d.dataSet->param(d.param).toInt() == patient))
            continue;
        ReopenDetail(*d.dataSet, d.param);
        changed = true;
    }
    const int session = qryConsulta.isActive() && qryConsultaID ? int(qryConsultaID->asInteger()) : 0;
    // Toys are reopened when sessions are open and the toys, which have no edits, are closed or
    // hold another session.
    if (qryConsulta.isActive() && !qryBrinquedoNaConsulta.isEditing() &&
        (!qryBrinquedoNaConsulta.isActive() ||
         qryBrinquedoNaConsulta.param(QStringLiteral("CONSULTA")).toInt() != session))
        qryConsultaAfterScroll(qryConsulta);
    // Listeners hear of the change only when some patient dataset was reopened; toys alone do not
    // count.
    if (changed && OnPacienteChange)
        OnPacienteChange();
}

QList<Tdm::Unsaved> Tdm::SettlePending(const DiscardQuestion& discard)
{
    QList<Unsaved> kept;
    for (ds::DataSet* d : ZConnection1.dataSets()) {
        if (!d->isEditing())
            continue;
        try {
            // Leaving edit mode saves the row; an Abort keeps it with an empty reason.
            d->checkBrowseMode();
        } catch (const ds::Abort&) {
            kept.append({d->name(), QString()});
        } catch (const std::exception& e) {
            const QString reason = ds::userMessage(e).text;
            // With no question, or when it answers no, the row is kept with its reason; a yes
            // cancels the edit.
            if (discard && discard(reason))
                d->cancel();
            else
                kept.append({d->name(), reason});
        }
    }
    return kept;
}

QList<Tdm::Unsaved> Tdm::PendingRows(const QString& reason) const
{
    QList<Unsaved> pending;
    // Lists rows with edits without trying to save them, each with the same reason.
    for (const ds::DataSet* d : ZConnection1.dataSets())
        if (d->isEditing())
            pending.append({d->name(), reason});
    return pending;
}

QList<Tdm::Detail> Tdm::patientParts()
{
    const QString patient = QStringLiteral("PACIENTE");
    const QList<Detail> parts{{&qryPai, patient},         {&qryMae, patient},
                              {&qryIrmao, patient},       {&qryConsulta, patient},
                              {&qryReavaliacao, patient}, {&qryIndicacao, patient},
                              {&qryOrientacao, patient},  {&qryHistorico, QStringLiteral("ID")}};
    // What the account may not read is never asked for.
    QList<Detail> readable;
    // The list keeps only the datasets the account may read; patientDetails below adds the toys
    // and does not filter.
    for (const Detail& part : parts)
        if (MayRead(*part.dataSet))
            readable.append(part);
    return readable;
}

QList<ds::DataSet*> Tdm::patientDetails()
{
    return {&qryBrinquedoNaConsulta, &qryPai,       &qryMae,        &qryIrmao,    &qryConsulta,
            &qryReavaliacao,         &qryIndicacao, &qryOrientacao, &qryHistorico};
}

QStringList Tdm::PatientNames()
{
    QStringList names;
    if (!qryPaciente.isActive())
        return names;
    // Pending patient edits are saved first, and a failure throws out of this method.
    qryPaciente.checkBrowseMode();
    names.reserve(qryPaciente.rowCount());
    for (int row = 0; row < qryPaciente.rowCount(); ++row)
        names.append(qryPacienteNOME->value(row).toString());
    return names;
}

QString Tdm::AgeText(const QDate& birth, const QDate& today)
{
    const std::optional<ds::Age> age = ds::ageBetween(birth, today);
    // Seven years and three months gives "7,3"; no age from ageBetween gives an empty string.
    return age ? QStringLiteral("%1,%2").arg(age->years).arg(age->months) : QString();
}

void Tdm::qryBrinquedoNaConsultaBeforePost(ds::DataSet& d)
{
    if (d.state() != ds::DataSet::State::Insert)
        return;
    // The first visible field with a value lets the post go ahead.
    for (int i = 0; i < d.fieldCount(); ++i) {
        const ds::Field* f = d.field(i);
        if (f->isVisible() && !f->isNull())
            return;
    }
    d.cancel();
}
