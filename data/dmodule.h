#pragma once

#include "accounts/session.h"
#include "data/clock.h"
#include "data/loginsettings.h"
#include "data/periodo.h"
#include "data/recoveryfile.h"
#include "history/journal.h"
#include "lib/dataset/database.h"
#include "lib/dataset/dataset.h"
#include "lib/dataset/datasource.h"
#include "lib/report/built_report.h"
#include "lib/report/template_model.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ludora::reports {
enum class ReportKind;
}

// What the data module asks of the main window: the notes memo of the visible page is reloaded a moment
// after the user stops moving between rows.
class NotesRefresh
{
public:
    virtual ~NotesRefresh() = default;
    virtual void requestNotesRefresh() = 0;
    virtual void cancelNotesRefresh() = 0;
};

// The data module: the one owner of the database connection and of every dataset of the program, with
// their statements and record rules. Windows call it; it never shows a window itself.
class Tdm : public QObject
{
    Q_OBJECT

    // The connection comes first: every dataset below is built on it. Only the data module (and the
    // tests' and benchmarks' TdmAccess) reach it.
    friend class TdmAccess;
    ds::Database ZConnection1;
    ds::Sequence ZSequence1{ZConnection1, QStringLiteral("GERADOR")};
    ds::Sequence seqPaciente{ZConnection1, QStringLiteral("GEN_PACIENTE")};

public:
    // `programFolder`: where ludora.fdb lies (from the settings, else the running program's folder, unless a
    // test says otherwise).
    explicit Tdm(QString programFolder = QString(), QObject* parent = nullptr);
    ~Tdm() override;

    // Connection
    bool Connected() const { return ZConnection1.isConnected(); }
    void Connect() { ZConnection1.connect(); }
    // Where the login needs no question: attaches on a thread of its own while the caller goes on (the
    // start builds its window meanwhile); the first use of the connection waits for it.
    void ConnectAhead();
    // An attachment ConnectAhead started still waits for the server.
    bool ConnectingAhead() const { return ZConnection1.isConnectingAhead(); }
    // How the window waits for a server that does not answer (see fb::Connection::setSlowCallHandler).
    void setSlowCallHandler(fb::SlowCallHandler handler,
                            std::chrono::milliseconds patience = fb::kDefaultPatience)
    {
        ZConnection1.setSlowCallHandler(std::move(handler), patience);
    }
    // Closes every dataset in creation order (a pending row that cannot be saved is lost), then the
    // connection. Call SettlePending first where nothing may be lost.
    void Disconnect() { ZConnection1.disconnect(); }
    // Connects again from scratch (the whole connect sequence, schema upgrade included) and reopens the
    // patients, the first by name being current. Rows still pending are lost: settle them first.
    void Reconnect();
    // The link to the server broke and no attachment has been made since. Every row and every row being
    // edited stays as it was; the next use of the database attaches again.
    bool ConnectionLost() const { return ZConnection1.isLost(); }
    // After a lost link: attaches again and brings the datasets of the current patient back in step with
    // it, by its number (those a failed change of patient left closed or on another patient are read
    // again; rows being edited are kept as typed). False, with nothing thrown, while the server does
    // not answer.
    bool Resume();

    // Accounts: each person logs in as themselves, and the server decides what the account may do.
    // Who is logged in and what the account may do, as the server said at the last connect.
    const accounts::Session& session() const { return m_session; }
    // Whether the account may read the rows of a dataset of this module (yes while nobody is logged in).
    bool MayRead(const ds::DataSet& d) const;
    // Why the account may not read a dataset's rows, in the user's words; empty when it may.
    QString ReadRefusal(const ds::DataSet& d) const;
    // Connects, asking for the login again while the server refuses it; false when the user gives up.
    bool LogIn();
    // Disconnects and forgets the login: the next connect asks who logs in. Settle pending rows first.
    void LogOut();
    void ChangePassword(const QString& password);
    // The server's administrator is logged in and the practice has no administrator yet.
    bool NeedsFirstAdministrator();
    // Makes the practice's first administrator (a therapist too when asked) and goes on as that account.
    void CreateFirstAdministrator(const QString& name, const QString& fullName, const QString& password,
                                  bool alsoTherapist);
    // The login with the rights of the server's administrator (role RDB$ADMIN), for the accounts, the
    // backups and the server's tools; throws ds::NotPermitted for an account that is not an
    // administrator.
    fb::Login AdministratorLogin();
    // An attachment of its own with those rights.
    std::unique_ptr<fb::Connection> AdministratorConnection();

    // The history of changes the database keeps (history/), read on this module's connection; with
    // `administrator`, on an attachment with the administrator's rights (throws ds::NotPermitted for an
    // account that is not an administrator).
    history::Journal History(bool administrator = false);
    // The table whose rows a dataset of this module shows (empty for none).
    QString TableOf(const ds::DataSet& d) const { return tableOf(d); }
    // Reads the current patient's records again (rows were brought back), going to patient `number`
    // first when given.
    void ReadPatientAgain(int number = 0);

signals:
    // The connection to the server was made or closed.
    void connectionChanged(bool connected);
    // The link to the server broke (once per loss), and the datasets are back in step after it came back.
    void connectionLost();
    void connectionRestored();

public:
    // A row being edited that could not be saved, with the reason.
    struct Unsaved
    {
        QString dataSet;
        QString reason;
    };
    // Asked about a row that cannot be saved, with the reason; true drops the row.
    using DiscardQuestion = std::function<bool(const QString& reason)>;
    // Saves every row being edited or inserted, the patient before the rows that belong to it. A row that
    // cannot be saved is dropped only when `discard` says so; the rows kept pending are returned (empty:
    // nothing is left to lose).
    QList<Unsaved> SettlePending(const DiscardQuestion& discard);
    // The rows being edited or inserted, left as they are, each with `reason`: for a close that cannot reach
    // the server.
    QList<Unsaved> PendingRows(const QString& reason) const;
    LoginSettings& loginSettings() { return m_login; }

    // Rows kept for the next start when the program is closed without anyone to ask (a termination
    // signal, the end of the desktop session). The folder is the user's own data folder unless set.
    void setRecoveryFolder(const QString& folder) { m_recoveryFolder = folder; }
    // This database's recovery file, keyed by what the server says identifies the database.
    RecoveryFile recoveryFile() const;
    // The file to offer at the start: this database's, or one written for it before files were keyed by
    // the server's answer (exists() says whether there is one).
    RecoveryFile PendingRecoveryFile() const;
    // Recovery files of other databases waiting in the same folder.
    QStringList OtherRecoveryFiles() const;
    // Writes every row still being edited or inserted (SettlePending first) to this database's recovery
    // file, with the current patient's number and name and each row's reason: nothing pending writes
    // nothing. Throws ds::Error when the file cannot be written.
    void KeepPending(const QList<Unsaved>& unsaved);
    // The name of the patient a recovery file's rows belong to, as the file has it.
    static QString RecoveryPatientName(const QJsonObject& content);
    // The name the database holds now under the file's patient number; none for a new patient or a
    // number no longer there.
    std::optional<QString> RecoveryPatientNow(const QJsonObject& content);
    // Goes to the patient of a recovery file's content and puts its rows back into their datasets in Edit
    // or Insert state, all of them or none: throws ds::Error, with nothing applied, when the content
    // cannot be read, the patient is no longer there, its number now holds another name (unless
    // `otherNameAccepted`) or a row would land on another record.
    void RestorePending(const QJsonObject& content, bool otherNameAccepted = false);
    // Where the database lies: the settings "database/host" (default this machine) and "database/path"
    // (default ludora.fdb in the program's folder); a folder given at construction (tests) wins.
    QString databaseFile() const;
    QString databaseHost() const;
    // A host (with its port, "host/port") for this module only, before the settings (tests that reach
    // the server through a relay).
    void setDatabaseHost(const QString& host) { m_host = host; }

    // Checks around backup and restore. Every table the program keeps, as the schema creates them.
    static const QStringList kTables;
    using RowCounts = QMap<QString, qint64>;
    // The rows of every table of the database this module uses (connecting first when needed).
    RowCounts CountRows();
    // The same for another database file on the server (a copy restored beside the data), reached with
    // this module's login. Throws the server's error when the file cannot be opened.
    RowCounts CountRowsOf(const QString& file);
    // Whether a database file on the server is open to everyone (not shut down, as a restore that did not
    // finish leaves it). Throws the server's error when the file cannot be opened.
    bool DatabaseOnline(const QString& file);
    // Attachments to this module's database other than its own (other workstations, tools), counted
    // through a connection of its own.
    int OtherAttachments();
    // What the data are now, read cheaply: the patients, and a fingerprint made of the rows of every
    // table and the last transaction that wrote one of them. Two equal fingerprints mean that nothing
    // was added, changed or removed in between.
    struct DataState
    {
        qint64 patients = 0;
        QString fingerprint;
    };
    DataState ReadDataState();
    // Removes a database file through the server, as the server's user made it.
    void DropDatabaseFile(const QString& file);
    // A database file of the data's server as the client library and the server's tools reach it
    // ("host:path").
    QString OnServer(const QString& file) const;

    // What the window layer plugs in
    std::function<void()> OnPacienteChange;
    // The number of the kind of guidance chosen on the guidance page, 0 while none.
    std::function<int()> ChosenGuidanceKind;
    void setNotesRefresh(NotesRefresh* notes) { m_notes = notes; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDate today() const { return m_clock().date(); }
    QDateTime now() const { return m_clock(); }

    // Every patient's name in the patient dataset's order, read without moving; a pending edit of the
    // current patient is ended first, as any move would.
    QStringList PatientNames();

    // `AgeText`: whole days from birth to today in years of 365 days and months of 30, as "years,months".
    static QString AgeText(const QDate& birth, const QDate& today);

    // Lookup tables
    ds::DataSet qryCarater{QStringLiteral("qryCarater"), ZConnection1};
    ds::DataSet qryTerapeuta{QStringLiteral("qryTerapeuta"), ZConnection1};
    ds::DataSet qryBrinquedo{QStringLiteral("qryBrinquedo"), ZConnection1};
    ds::DataSet qryEscola{QStringLiteral("qryEscola"), ZConnection1};
    ds::DataSet qryInstrucao{QStringLiteral("qryInstrucao"), ZConnection1};
    ds::DataSet qryTipoOrientacao{QStringLiteral("qryTipoOrientacao"), ZConnection1};

    // The current patient and what is kept per patient
    ds::DataSet qryPaciente{QStringLiteral("qryPaciente"), ZConnection1};
    ds::DataSet qryPai{QStringLiteral("qryPai"), ZConnection1};
    ds::DataSet qryMae{QStringLiteral("qryMae"), ZConnection1};
    ds::DataSet qryIrmao{QStringLiteral("qryIrmao"), ZConnection1};
    ds::DataSet qryConsulta{QStringLiteral("qryConsulta"), ZConnection1};
    ds::DataSet qryBrinquedoNaConsulta{QStringLiteral("qryBrinquedoNaConsulta"), ZConnection1};
    ds::DataSet qryReavaliacao{QStringLiteral("qryReavaliacao"), ZConnection1};
    ds::DataSet qryIndicacao{QStringLiteral("qryIndicacao"), ZConnection1};
    ds::DataSet qryOrientacao{QStringLiteral("qryOrientacao"), ZConnection1};
    ds::DataSet qryHistorico{QStringLiteral("qryHistorico"), ZConnection1};

    ds::DataSource dsPaciente{&qryPaciente};
    ds::DataSource dsPai{&qryPai};
    ds::DataSource dsMae{&qryMae};
    ds::DataSource dsIrmao{&qryIrmao};
    ds::DataSource dsConsulta{&qryConsulta};
    ds::DataSource dsBrinquedoNaConsulta{&qryBrinquedoNaConsulta};
    ds::DataSource dsReavaliacao{&qryReavaliacao};
    ds::DataSource dsIndicacao{&qryIndicacao};
    ds::DataSource dsOrientacao{&qryOrientacao};
    ds::DataSource dsHistorico{&qryHistorico};

    // Fields the program reads often
    ds::Field* qryPacienteID = nullptr;
    ds::Field* qryPacienteNOME = nullptr;
    ds::Field* qryPacienteCADASTRO = nullptr;
    ds::Field* qryPacienteSTATUS = nullptr;
    ds::Field* qryConsultaID = nullptr;

    // Reports. Each operation first settles the rows being edited as a move would (throwing why one cannot
    // be saved), then reads the current patient (or session) from the database and returns the built
    // report; its queries are closed again before it returns. The three follow-up lists print the days of
    // `Periodo`, which the window lets the user confirm first.
    TPeriodo Periodo;
    ludora::report::BuiltReport PrintFicha();
    ludora::report::BuiltReport PrintSessao();
    ludora::report::BuiltReport PrintReavaliacao();
    ludora::report::BuiltReport PrintIndicacao();
    ludora::report::BuiltReport PrintOrientacoes();
    ludora::report::BuiltReport PrintHistorico();
    // Writes the current patient's number ("15/07") into the template's MemoID, if it has one, and the
    // name into MemoNome.
    void FillReportHeader(ludora::report::Template& report) const;

    // The report queries, read-only.
    ds::DataSet qryRelSessao{QStringLiteral("qryRelSessao"), ZConnection1};
    ds::DataSet qryRelSessaoDet{QStringLiteral("qryRelSessaoDet"), ZConnection1};
    ds::DataSet qryRelReavaliacao{QStringLiteral("qryRelReavaliacao"), ZConnection1};
    ds::DataSet qryRelIndicacao{QStringLiteral("qryRelIndicacao"), ZConnection1};
    ds::DataSet qryRelOrientacoes{QStringLiteral("qryRelOrientacoes"), ZConnection1};
    ds::DataSet qryRelFicha{QStringLiteral("qryRelFicha"), ZConnection1};
    ds::DataSet qryRelPais{QStringLiteral("qryRelPais"), ZConnection1};
    ds::DataSet qryRelIrmaos{QStringLiteral("qryRelIrmaos"), ZConnection1};
    ds::DataSet qryRelHistorico{QStringLiteral("qryRelHistorico"), ZConnection1};

    static const QString kDatabaseFileName;
    static const QString kEmailCheckSql;
    static const QString kAddEmailSql;
    static const QString kPhoneMask;
    static const QString kStateMask;
    static const QString kPostalCodeMask;

    // A lookup field showing `result` of the row of `table` whose ID equals this dataset's `key`.
    static ds::FieldDef lookupField(const QString& name, int size, const QString& label, int width,
                                    ds::DataSet& table, const QString& result, const QString& key);
    // A phone number stored without its separators, typed through the phone pattern.
    static ds::FieldDef phoneField(const QString& name, const QString& label = QString());

    // Closes a detail dataset (saving its pending row), sets its parameter to the current patient's
    // number (0 while the patient has none) and opens it again.
    void ReopenDetail(ds::DataSet& detail, const QString& param);
    // The same with any value: the rows are read again in place, or through a close where a row is
    // pending.
    void ReopenWith(ds::DataSet& detail, const QString& param, const QVariant& value);

private:
    QString recoveryFolder() const;
    // The datasets that follow the current patient, the toys (which follow a session) first.
    QList<ds::DataSet*> patientDetails();
    struct Detail
    {
        ds::DataSet* dataSet;
        QString param; // the parameter that holds the patient's number
    };
    // The datasets opened for the current patient, in the order a change of patient opens them.
    QList<Detail> patientParts();
    // Reads again the datasets a lost link left out of step with the current patient (or session).
    void StepWithPatient();
    void FinishResume();

    void ZConnection1BeforeConnect();
    void ZConnection1AfterConnect();
    // After the login: the role that reads most the user holds, and the schema brought up to date where
    // the account may do so.
    void TakeBestRole();
    // The role a user's last login took on this computer (the therapist's until known).
    static QString RememberedRole(const QString& user);
    void UpgradeSchema();
    QString tableOf(const ds::DataSet& d) const;
    // Throws ds::NotPermitted, in the user's words, for the first dataset the account may not read.
    void RequireRead(std::initializer_list<const ds::DataSet*> dataSets) const;

    // Reactions shared between datasets
    void qryCaraterBeforePost(ds::DataSet& d);
    void qryBrinquedoNaConsultaBeforeClose(ds::DataSet& d);
    void qryBrinquedoNaConsultaBeforePost(ds::DataSet& d);
    // A row that belongs to the current patient can only start once the patient has a number.
    void SavePatientBeforeDetail(ds::DataSet& d);
    int currentPatientNumber() const;

    // Patients
    void qryPacienteBeforePost(ds::DataSet& d);
    void qryPacienteBeforeDelete(ds::DataSet& d);
    qint64 FreePatientNumber();
    void qryPacienteBeforeScroll(ds::DataSet& d);
    QString qryPacienteErrorWording(ds::WriteOperation op, fb::ErrorKind kind) const;
    void qryPacienteAfterScroll(ds::DataSet& d);
    QString qryPacienteIDGetText(const ds::Field& f, int row) const;
    QString qryPacienteSTATUSGetText(const ds::Field& f, int row) const;
    void qryPacienteSTATUSSetText(ds::Field& f, const QString& text);

    // Family
    void qryPaiAfterInsert(ds::DataSet& d);
    void qryMaeAfterInsert(ds::DataSet& d);
    void qryIrmaoAfterInsert(ds::DataSet& d);
    QString qryIrmaoNASCIMENTOGetText(const ds::Field& f, int row) const;

    // Sessions
    void qryConsultaAfterInsert(ds::DataSet& d);
    void qryConsultaBeforeDelete(ds::DataSet& d);
    void qryConsultaAfterScroll(ds::DataSet& d);
    void qryConsultaBeforeScroll(ds::DataSet& d);
    void qryBrinquedoNaConsultaBeforeInsert(ds::DataSet& d);
    void qryBrinquedoNaConsultaAfterInsert(ds::DataSet& d);

    // Follow-up
    void qryReavaliacaoAfterInsert(ds::DataSet& d);
    void qryIndicacaoAfterInsert(ds::DataSet& d);
    void qryOrientacaoAfterInsert(ds::DataSet& d);
    void qryHistoricoAfterInsert(ds::DataSet& d);

    // Reports
    void setUpReports();
    void SettleBeforeReport();
    ludora::report::BuiltReport PrintFollowUp(ludora::reports::ReportKind kind, ds::DataSet& query);
    ludora::report::BuiltReport BuildReport(const ludora::report::Template& report,
                                            const QList<ds::DataSet*>& queries) const;
    void qryRelSessaoBeforeOpen(ds::DataSet& d);
    void qryRelSessaoAfterOpen(ds::DataSet& d);
    void qryRelSessaoBeforeClose(ds::DataSet& d);
    void qryRelSessaoDetBeforeOpen(ds::DataSet& d);
    void qryRelIndicacaoBeforeOpen(ds::DataSet& d);
    void qryRelFichaBeforeOpen(ds::DataSet& d);
    QString qryRelFichaSTATUSGetText(const ds::Field& f, int row) const;

    void setUpLookupTables();
    void setUpPatients();
    void setUpFamily();
    void setUpSessions();
    void setUpFollowUps();

    QString m_programFolder;
    QString m_recoveryFolder;
    QString m_host;
    bool m_resumePending = false;
    LoginSettings m_login;
    accounts::Session m_session;
    NotesRefresh* m_notes = nullptr;
    Clock m_clock = systemClock();
};
