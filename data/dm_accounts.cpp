// The data module's part in the accounts: the role an attachment takes, what the account may read, the
// schema upgrade an administrator's login brings, and the account operations the windows ask for. The
// accounts themselves live in accounts/.
#include "data/dmodule.h"

#include "accounts/accessschema.h"
#include "accounts/accountstore.h"
#include "accounts/permissionwords.h"
#include "history/historyschema.h"
#include "lib/dataset/dberror.h"

#include <QSettings>

namespace {

QString roleKey(const QString& user)
{
    // Upper-cased so that "therapist" and "THERAPIST" share the key "roles/THERAPIST".
    return QStringLiteral("roles/") + user.toUpper();
}

} // namespace

QString Tdm::RememberedRole(const QString& user)
{
    // Falls back to the therapist role's name when nothing was stored for this user.
    return QSettings().value(roleKey(user), accounts::roleName(accounts::Role::Therapist)).toString();
}

void Tdm::TakeBestRole()
{
    const std::optional<accounts::Role> best = m_session.bestRole();
    // Does nothing for the server's administrator, when the session offers no role, or when the
    // best role is already active. Otherwise it reattaches with that role, rereads the session so
    // its rights match, and stores the role for this user's next login.
    if (m_session.serverAdministrator() || !best || m_session.activeRole() == best)
        return;
    fb::Login login = ZConnection1.login();
    login.role = accounts::roleName(*best);
    ZConnection1.reattach(login);
    m_session = accounts::Session::read(ZConnection1.connection());
    QSettings().setValue(roleKey(login.user), login.role);
}

void Tdm::UpgradeSchema()
{
    fb::Connection& c = ZConnection1.connection();
    // The first cell of the check's result is read as a count. 0 means the column is absent, and
    // so does an empty result, since value() then yields a default.
    const bool emailMissing = c.select(kEmailCheckSql).rows.value(0).value(0).toLongLong() == 0;
    const bool accessMissing = !accounts::accessUpToDate(c);
    const bool historyMissing = !history::historyUpToDate(c);
    if (!emailMissing && !accessMissing && !historyMissing)
        return;
    // A non-administrator is stopped only when the e-mail column is missing. Missing access or
    // history parts are left for an administrator's later login.
    if (!m_session.administrator()) {
        if (emailMissing)
            throw ds::Error(QStringLiteral("This database must first be opened by an administrator of the "
                                           "practice, which brings it up to date."));
        return; // the server refuses what is not granted yet; an administrator's next login grants it
    }
    std::unique_ptr<fb::Connection> admin;
    // The server's administrator upgrades over the current connection. A practice administrator
    // gets a separate connection with the server-administrator role, held in admin until the
    // method returns.
    fb::Connection& upgrade = m_session.serverAdministrator() ? c : *(admin = AdministratorConnection());
    if (emailMissing)
        upgrade.execute(kAddEmailSql);
    // After the new column (its table's trigger keeps it) and before the roles' grants on its view.
    if (historyMissing)
        history::ensureHistory(upgrade);
    if (accessMissing) {
        accounts::ensureAccess(upgrade);
        // Reread on the module's own connection c, not on upgrade, once the access rules are in
        // place.
        m_session = accounts::Session::read(c);
    }
}

QString Tdm::tableOf(const ds::DataSet& d) const
{
    // Maps each dataset's name to the table it reads. Report datasets share their table with the
    // editing ones, so both depend on the same read right. Unlisted names map to an empty string.
    static const QHash<QString, QString> tables{
        {QStringLiteral("qryCarater"), QStringLiteral("CARATER")},
        {QStringLiteral("qryTerapeuta"), QStringLiteral("TERAPEUTA")},
        {QStringLiteral("qryBrinquedo"), QStringLiteral("BRINQUEDO")},
        {QStringLiteral("qryEscola"), QStringLiteral("ESCOLA")},
        {QStringLiteral("qryInstrucao"), QStringLiteral("INSTRUCAO")},
        {QStringLiteral("qryTipoOrientacao"), QStringLiteral("TIPO_ORIENTACAO")},
        {QStringLiteral("qryPaciente"), QStringLiteral("PACIENTE")},
        {QStringLiteral("qryRelFicha"), QStringLiteral("PACIENTE")},
        {QStringLiteral("qryPai"), QStringLiteral("PAIS")},
        {QStringLiteral("qryMae"), QStringLiteral("PAIS")},
        {QStringLiteral("qryRelPais"), QStringLiteral("PAIS")},
        {QStringLiteral("qryIrmao"), QStringLiteral("IRMAO")},
        {QStringLiteral("qryRelIrmaos"), QStringLiteral("IRMAO")},
        {QStringLiteral("qryConsulta"), QStringLiteral("CONSULTA")},
        {QStringLiteral("qryRelSessao"), QStringLiteral("CONSULTA")},
        {QStringLiteral("qryBrinquedoNaConsulta"), QStringLiteral("BRINQUEDO_NA_CONSULTA")},
        {QStringLiteral("qryRelSessaoDet"), QStringLiteral("BRINQUEDO_NA_CONSULTA")},
        {QStringLiteral("qryReavaliacao"), QStringLiteral("REAVALIACAO")},
        {QStringLiteral("qryRelReavaliacao"), QStringLiteral("REAVALIACAO")},
        {QStringLiteral("qryIndicacao"), QStringLiteral("INDICACAO")},
        {QStringLiteral("qryRelIndicacao"), QStringLiteral("INDICACAO")},
        {QStringLiteral("qryOrientacao"), QStringLiteral("ORIENTACAO")},
        {QStringLiteral("qryRelOrientacoes"), QStringLiteral("ORIENTACAO")},
        {QStringLiteral("qryHistorico"), QStringLiteral("HISTORICO")},
        {QStringLiteral("qryRelHistorico"), QStringLiteral("HISTORICO")},
    };
    return tables.value(d.name());
}

bool Tdm::MayRead(const ds::DataSet& d) const
{
    const QString table = tableOf(d);
    // Allowed while the session is not yet known and for datasets with no mapped table; only a
    // mapped table is checked against the session.
    return !m_session.known() || table.isEmpty() || m_session.mayRead(table);
}

QString Tdm::ReadRefusal(const ds::DataSet& d) const
{
    if (MayRead(d))
        return {};
    return QStringLiteral("Your account may not read %1.").arg(accounts::tableWords(tableOf(d)));
}

void Tdm::RequireRead(std::initializer_list<const ds::DataSet*> dataSets) const
{
    // Throws for the first refused dataset in list order; the rest are not checked.
    for (const ds::DataSet* d : dataSets)
        if (const QString refusal = ReadRefusal(*d); !refusal.isEmpty())
            throw ds::NotPermitted(refusal);
}

bool Tdm::LogIn()
{
    // Loops only on a refused login. An abort from Connect returns false, and any other server
    // error propagates to the caller.
    for (;;) {
        try {
            Connect();
            return true;
        } catch (const ds::Abort&) {
            return false;
        } catch (const fb::Error& e) {
            if (e.kind() != fb::ErrorKind::LoginRefused)
                throw;
            // Forgotten by the failed connect: the next turn asks again, saying why.
        }
    }
}

void Tdm::LogOut()
{
    Disconnect();
    m_session = {};
    m_login.logOut();
}

void Tdm::ChangePassword(const QString& password)
{
    accounts::changeOwnPassword(ZConnection1.connection(), password);
    m_login.passwordChanged(password);
    m_session = accounts::Session::read(ZConnection1.connection());
}

bool Tdm::NeedsFirstAdministrator()
{
    // Only a live connection as SYSDBA asks the account store whether an administrator exists;
    // every other case answers false.
    if (!Connected() || m_session.user() != u"SYSDBA")
        return false;
    return accounts::AccountStore(ZConnection1.connection()).noAdministrator();
}

void Tdm::CreateFirstAdministrator(const QString& name, const QString& fullName, const QString& password,
                                   bool alsoTherapist)
{
    QList<accounts::Role> roles{accounts::Role::Administrator};
    // With alsoTherapist the roles become Therapist then Administrator. The account is added, its
    // checked name and password become the module's login, and the module reconnects as that
    // account.
    if (alsoTherapist)
        roles.prepend(accounts::Role::Therapist);
    accounts::AccountStore store(ZConnection1.connection());
    store.add(name, fullName, roles, password, false);
    m_login.useLogin(accounts::AccountStore::checkedName(name), password);
    Reconnect();
}

fb::Login Tdm::AdministratorLogin()
{
    // Refused only when the session is known and lacks administrator rights. Before any session is
    // read, the login is resolved anyway, and its role is replaced with the server
    // administrator's.
    if (m_session.known() && !m_session.administrator())
        throw ds::NotPermitted(QStringLiteral("Only an administrator of the practice may do this."));
    fb::Login login = m_login.resolve();
    login.role = accounts::kServerAdministratorRole;
    return login;
}

std::unique_ptr<fb::Connection> Tdm::AdministratorConnection()
{
    auto c = std::make_unique<fb::Connection>();
    // Owned by the caller and attached to the module's own database file on the server.
    c->attach(OnServer(databaseFile()), AdministratorLogin());
    return c;
}
