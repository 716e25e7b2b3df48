// The window mirrors what the account may do (the server is the guard): a receptionist's clinical tabs
// and reports are disabled with their reason; an administrator manages accounts; the first start makes
// the practice's administrator; a log out returns to the login; a password given by an administrator is
// changed at the first login; and the report command refuses what the account may not read.
#include "accounts/accountcommands.h"
#include "accounts/accountdialog.h"
#include "accounts/accountstore.h"
#include "accounts/accountswindow.h"
#include "accounts/logindialog.h"
#include "accounts/newpassworddialog.h"
#include "maintenance/backupcommands.h"
#include "tests/ui/mainwindowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

using Account = TempDatabase::Account;

// Sets the user name, the full name and the same password in both password fields, so the dialog's
// own match check passes; a case that wants a mismatch overwrites edtAgain afterwards, as
// dialogsSayWhatIsWrong does.
void fill(TfrmAccount& d, const QString& name, const QString& fullName, const QString& password)
{
    d.edtName->setText(name);
    d.edtFullName->setText(fullName);
    d.edtPassword->setText(password);
    d.edtAgain->setText(password);
}

// Collects "text: tooltip" for each disabled tab, in tab order, so one comparison checks both
// which tabs are off and the reason each one gives; the list is empty when every tab is enabled.
QStringList disabledTabs(const QTabBar& tabs)
{
    QStringList off;
    for (int i = 0; i < tabs.count(); ++i)
        if (!tabs.isTabEnabled(i))
            off << tabs.tabText(i) + QStringLiteral(": ") + tabs.tabToolTip(i);
    return off;
}

} // namespace

// Test cases built on the main window fixture: init gives each case a fresh fixture with one
// patient and one session, and cleanup drops the fixture and every server user the case created.
class TestAccountWindows : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowMirrorsTheAccount_data();
    void windowMirrorsTheAccount();
    void administratorAddsResetsAndTakesOutOfUse();
    void firstStartOffersTheAdministrator();
    void logOutReturnsToTheLogin();
    void givenPasswordIsChangedAtTheFirstLogin();
    void dialogsSayWhatIsWrong();
    void reportCommandRefusesWhatTheAccountMayNotRead();

private:
    void logInAs(Account account);
    QLabel* accountLabel() { return window().findChild<QLabel*>(QStringLiteral("lblAccount")); }

    // User names a case created on the server; cleanup drops each one so a later case or a rerun
    // can create the same name again.
    QStringList m_madeUsers;
    // Temporary folder whose config subfolder becomes XDG_CONFIG_HOME, so settings written during
    // the tests land here instead of in the real user's configuration.
    QTemporaryDir m_home;
};

void TestAccountWindows::initTestCase()
{
    // Set before the organization and application names and before anything reads settings, so the
    // first QSettings already resolves under the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    QCoreApplication::setOrganizationName(QStringLiteral("Ludora"));
    QCoreApplication::setApplicationName(QStringLiteral("Ludora"));
    setUpDatabase();
}

void TestAccountWindows::init()
{
    // Every case starts with patient 1 and one session whose notes read 'secret', so the session
    // tab and report have rows that a reception account must not read.
    newWindowFixture();
    addPatient(1, QStringLiteral("Ana"));
    direct.execute(
        "INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (10, '2026-01-05', 1, 'secret')");
}

void TestAccountWindows::cleanup()
{
    dropWindowFixture();
    // std::exchange empties the list first, so a name is tried only once. A DROP USER that throws,
    // for example for a user the case never got to create, is ignored so the remaining users are
    // still dropped.
    for (const QString& user : std::exchange(m_madeUsers, {})) {
        try {
            accounts::executeUserStatement(direct, QStringLiteral("DROP USER %1").arg(user));
        } catch (const std::exception&) {
        }
    }
}

// Points the login settings at one of the prepared accounts. Each case calls it before window(),
// so the window that is then built uses this user and password.
void TestAccountWindows::logInAs(Account account)
{
    const fb::Login login = TempDatabase::account(account);
    dm->loginSettings().useLogin(login.user, login.password);
}

// Account is an enum, but the column stores it as an int and the test casts it back. Only the
// reception row expects disabled tabs and report entries: five of each, and each tab carries its
// reason as the tooltip.
void TestAccountWindows::windowMirrorsTheAccount_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QStringList>("tabsOff");
    QTest::addColumn<QStringList>("reportsOff");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("roles");

    QTest::newRow("therapist") << int(Account::Therapist) << QStringList() << QStringList() << false
                               << "therapist";
    QTest::newRow("reception") << int(Account::Reception)
                               << QStringList{"Sessions: Your account may not read session notes.",
                                              "Revaluations: Your account may not read reassessments.",
                                              "Recommendations: Your account may not read referrals.",
                                              "Guidelines: Your account may not read guidance to families.",
                                              "Case History: Your account may not read case histories."}
                               << QStringList{"Session", "Revaluations", "Recommendations", "Guidelines",
                                              "Case History"}
                               << false << "reception";
    QTest::newRow("therapist and administrator") << int(Account::TherapistAdministrator) << QStringList()
                                                 << QStringList() << true << "therapist, administrator";
}

// Checks run in this order: the patient query shows Ana; the disabled tabs and their reasons; each
// disabled report entry and its tooltip; the accounts, backup and restore commands, which are
// enabled only for an administrator; and the role list at the end of the account label.
void TestAccountWindows::windowMirrorsTheAccount()
{
    QFETCH(int, account);
    QFETCH(QStringList, tabsOff);
    QFETCH(QStringList, reportsOff);
    QFETCH(bool, administrator);
    QFETCH(QString, roles);
    logInAs(Account(account));
    TfrmTarn& w = window();
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Ana"));
    QCOMPARE(disabledTabs(*w.findChild<QTabBar*>(QStringLiteral("TabSet1"))), tabsOff);
    QStringList off;
    for (QAction* a : w.findChild<QMenu*>(QStringLiteral("popRelat"))->actions())
        if (!a->isEnabled() && !a->isSeparator()) {
            // The '&' mnemonic marker is removed, so an entry written as "&Session" compares as
            // "Session".
            off << a->text().remove(u'&');
            QVERIFY(a->toolTip().startsWith(QStringLiteral("Your account may not read")));
        }
    QCOMPARE(off, reportsOff);
    QCOMPARE(w.accountCommands().Accounts1->isEnabled(), administrator);
    QCOMPARE(w.backupCommands().Salvar1->isEnabled(), administrator);
    QCOMPARE(w.backupCommands().Restaurar1->isEnabled(), administrator);
    QVERIFY2(accountLabel()->text().endsWith(QStringLiteral("(%1)").arg(roles)),
             qPrintable(accountLabel()->text()));
    // Ctrl+Tab passes over what the account may not read.
    w.selectTab(2);
    // For reception, tab 2 is disabled, so asking for it leaves the current tab at 0. For the
    // other accounts the tab switches to 2.
    QVERIFY(tabsOff.isEmpty() ? w.currentTab() == 2 : w.currentTab() == 0);
    // No error may have been shown to the user while the window was built for this account.
    QCOMPARE(prompter().errors, QStringList());
}

// The dialog runners are replaced with lambdas that fill in and accept each dialog, so nothing
// modal waits for input. Triggering Accounts1 runs the accounts window, whose Add creates a
// reception user with first-pw-1. Reset then sets second-pw-2 and out of use flips column 3 to
// "No". Finally, attaching with the new password must throw, because an account out of use cannot
// connect.
void TestAccountWindows::administratorAddsResetsAndTakesOutOfUse()
{
    logInAs(Account::TherapistAdministrator);
    TfrmTarn& w = window();
    TAccountCommands& commands = w.accountCommands();
    // The therapist's user name with a suffix gives a fresh name; the other cases use other
    // letters, so their users never collide.
    const QString name = TempDatabase::account(Account::Therapist).user + QStringLiteral("W");
    m_madeUsers << name;
    int shown = 0;
    commands.runAccountDialog = [&](TfrmAccount& d) {
        fill(d, name, QStringLiteral("Rita Lima"), QStringLiteral("first-pw-1"));
        d.cbxRole->setCurrentIndex(1); // reception
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    commands.runPasswordDialog = [&](TfrmNewPassword& d) {
        d.edtPassword->setText(QStringLiteral("second-pw-2"));
        d.edtAgain->setText(QStringLiteral("second-pw-2"));
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    // A failing QCOMPARE in this lambda returns only from the lambda; the failure is still
    // recorded. The shown counter proves the window ran exactly once. The grid columns read here
    // are 1 for the full name, 2 for the role and 3 for in use.
    commands.runAccountsWindow = [&](TfrmAccounts& accounts) {
        ++shown;
        accounts.btnAddClick();
        QList<QTableWidgetItem*> found = accounts.grdAccounts->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        const int row = found[0]->row();
        QCOMPARE(accounts.grdAccounts->item(row, 1)->text(), QStringLiteral("Rita Lima"));
        QCOMPARE(accounts.grdAccounts->item(row, 2)->text(), QStringLiteral("reception"));
        QCOMPARE(accounts.grdAccounts->item(row, 3)->text(), QStringLiteral("Yes"));
        accounts.grdAccounts->selectRow(row);
        accounts.btnResetClick();
        accounts.grdAccounts->selectRow(row);
        accounts.btnOutOfUseClick(); // the question is answered Yes
        found = accounts.grdAccounts->findItems(name, Qt::MatchExactly);
        QCOMPARE(accounts.grdAccounts->item(found[0]->row(), 3)->text(), QStringLiteral("No"));
    };
    commands.Accounts1->trigger();
    QCOMPARE(shown, 1);
    QCOMPARE(prompter().errors, QStringList());
    // value(0) yields an empty string when no question was asked, so the check fails instead of
    // indexing past the end.
    QVERIFY(prompter().questions.value(0).startsWith(
        QStringLiteral("Take the account %1 out of use?").arg(name)));
    QVERIFY_THROWS_EXCEPTION(fb::Error,
                             fb::Connection().attach(db->connectString(), {name, "second-pw-2", {}}));
}

// Revoking the administrator role from both administrator accounts leaves the practice without
// one. The case then logs in as the server's own administrator. AfterLogin must offer the
// new-account dialog once, with therapist already ticked, and switch the session to the new
// account. A second AfterLogin must not offer it again.
void TestAccountWindows::firstStartOffersTheAdministrator()
{
    for (Account a : {Account::Administrator, Account::TherapistAdministrator})
        direct.execute(QStringLiteral("REVOKE LUDORA_ADMIN FROM USER %1").arg(TempDatabase::account(a).user));
    const QString name = TempDatabase::account(Account::Therapist).user + QStringLiteral("F");
    m_madeUsers << name;
    dm->loginSettings().useLogin(TempDatabase::login().user, TempDatabase::login().password);
    TfrmTarn& w = window();
    QVERIFY(accountLabel()->text().contains(QStringLiteral("the database server's administrator")));
    int offered = 0;
    bool alsoTherapist = false;
    w.accountCommands().runAccountDialog = [&](TfrmAccount& d) {
        ++offered;
        // The pointer is checked first, so a dialog without the box counts as not ticked instead
        // of crashing.
        alsoTherapist = d.chbxTherapist && d.chbxTherapist->isChecked();
        fill(d, name, QStringLiteral("Maria Silva"), QStringLiteral("admin-pw-12"));
        d.accept();
        return true;
    };
    w.accountCommands().AfterLogin();
    QCOMPARE(offered, 1);
    QVERIFY(alsoTherapist); // offered ticked
    QCOMPARE(dm->session().user(), name);
    QVERIFY2(accountLabel()->text().contains(
                 QStringLiteral("Maria Silva, %1 (therapist, administrator)").arg(name)),
             qPrintable(accountLabel()->text()));
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Ana"));
    // Offered no more: the practice has its administrator.
    w.accountCommands().AfterLogin();
    QCOMPARE(offered, 1);
}

// Secrets for this case go to a MemoryStore. The first log out answers the password question as
// reception, and the session must switch without the therapist's session query left open. The
// second log out gives up the login, and the window must show the not-connected state.
void TestAccountWindows::logOutReturnsToTheLogin()
{
    dm->loginSettings().setSecretStore(std::make_unique<MemoryStore>());
    TfrmTarn& w = window(); // the therapist
    QVERIFY(dm->qryConsulta.isActive());
    const fb::Login reception = TempDatabase::account(Account::Reception);
    QStringList asked;
    // Each question's user is recorded, and every answer gives reception's password and user name,
    // with the second field false.
    dm->loginSettings().setAskPassword(
        [&](const LoginSettings::Question& q) -> std::optional<LoginSettings::Answer> {
            asked << q.user;
            return LoginSettings::Answer{reception.password, false, reception.user};
        });
    w.accountCommands().LogOut1->trigger();
    QCOMPARE(asked.size(), 1); // asked, not logged in again from the environment
    QCOMPARE(dm->session().user(), reception.user);
    QVERIFY(dm->qryPaciente.isActive());
    QVERIFY(!dm->qryConsulta.isActive()); // nothing of the therapist's left open
    // Tab 2 is disabled again, because the reception account is now the one logged in.
    QVERIFY(!w.findChild<QTabBar*>(QStringLiteral("TabSet1"))->isTabEnabled(2));

    // Logged out and the login given up: nothing is shown of anyone's data.
    dm->loginSettings().setAskPassword([](const LoginSettings::Question&) { return std::nullopt; });
    w.accountCommands().LogOut1->trigger();
    QVERIFY(!dm->Connected());
    QVERIFY(!dm->qryPaciente.isActive());
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("notConnectedBar"))->isVisible());
    QCOMPARE(accountLabel()->text(), QStringLiteral("Not logged in"));
}

// An administrator connection with the RDB$ADMIN role creates Gil with a password the
// administrator chose, so the login must report mustChangePassword. AfterLogin then runs the
// password dialog with the typed text. A later attach with that text only succeeds if the change
// reached the server; otherwise it throws and fails the test. The second half resets the password,
// logs in again and declines the dialog, which must log the account out with a message.
void TestAccountWindows::givenPasswordIsChangedAtTheFirstLogin()
{
    const QString name = TempDatabase::account(Account::Therapist).user + QStringLiteral("G");
    m_madeUsers << name;
    {
        // The block ends this connection's lifetime before the window logs in as the new user.
        fb::Connection admin;
        admin.attach(db->connectString(),
                     {TempDatabase::account(Account::Administrator).user,
                      TempDatabase::account(Account::Administrator).password, "RDB$ADMIN"});
        accounts::AccountStore(admin).add(name, "Gil", {accounts::Role::Therapist}, "given-pw-1");
    }
    dm->loginSettings().useLogin(name, QStringLiteral("given-pw-1"));
    TfrmTarn& w = window();
    QVERIFY(dm->session().mustChangePassword());
    QString typed = QStringLiteral("mine-pw-22");
    w.accountCommands().runPasswordDialog = [&](TfrmNewPassword& d) {
        if (typed.isEmpty())
            return false;
        d.edtPassword->setText(typed);
        d.edtAgain->setText(typed);
        d.accept();
        return true;
    };
    w.accountCommands().AfterLogin();
    QVERIFY(!dm->session().mustChangePassword());
    fb::Connection().attach(db->connectString(),
                            {name, QStringLiteral("mine-pw-22"), {}}); // the new one works

    // Declined: the account cannot work with a password an administrator knows.
    {
        fb::Connection admin;
        admin.attach(db->connectString(),
                     {TempDatabase::account(Account::Administrator).user,
                      TempDatabase::account(Account::Administrator).password, "RDB$ADMIN"});
        accounts::AccountStore(admin).resetPassword(name, "given-pw-3");
    }
    dm->LogOut();
    dm->loginSettings().useLogin(name, QStringLiteral("given-pw-3"));
    QVERIFY(dm->LogIn());
    // An empty typed string makes the runner return false, as if the user closed the dialog.
    typed.clear();
    w.accountCommands().AfterLogin();
    QVERIFY(!dm->Connected());
    QVERIFY(prompter().shown.last().startsWith(QStringLiteral("You were logged out")));
}

void TestAccountWindows::dialogsSayWhatIsWrong()
{
    // The dialog is built from a user name, a problem text and a count. With these values, the
    // problem label adds the too-many-wrong-passwords note and OK starts disabled.
    TfrmLogin login({QStringLiteral("MARIA"), QStringLiteral("Wrong user name or password."), 3});
    QCOMPARE(login.edtUser->text(), QStringLiteral("MARIA"));
    QVERIFY(login.lblProblem->text().startsWith(QStringLiteral("Wrong user name or password.")));
    QVERIFY(login.lblProblem->text().contains(QStringLiteral("Too many wrong passwords")));
    QVERIFY(!login.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    login.edtPassword->setText(QStringLiteral("pw"));
    login.chbxRemember->setChecked(true);
    QCOMPARE(login.answer().password, QStringLiteral("pw"));
    QVERIFY(login.answer().remember);
    QCOMPARE(login.answer().user, QStringLiteral("MARIA"));
    // The server's administrator is never suggested as a person's name.
    QCOMPARE(TfrmLogin({QStringLiteral("SYSDBA"), {}, 0}).edtUser->text(), QString());

    TfrmAccount account(TfrmAccount::Kind::NewAccount);
    fill(account, QStringLiteral("rita"), QStringLiteral("Rita"), QStringLiteral("password-1"));
    // Only the second field changes after fill, so the passwords differ and accept leaves the
    // dialog rejected.
    account.edtAgain->setText(QStringLiteral("password-2"));
    account.accept();
    QCOMPARE(account.result(), int(QDialog::Rejected));
    QCOMPARE(account.lblProblem->text(), QStringLiteral("The two passwords differ."));
    // "two words" contains a space, so the name is refused even though both passwords now match.
    fill(account, QStringLiteral("two words"), QStringLiteral("Rita"), QStringLiteral("password-1"));
    account.accept();
    QVERIFY(account.lblProblem->text().startsWith(QStringLiteral("A user name is one word")));

    // "short" has 5 characters, below the 8 the dialog requires.
    TfrmNewPassword password(QStringLiteral("Change password"), QString());
    password.edtPassword->setText(QStringLiteral("short"));
    password.edtAgain->setText(QStringLiteral("short"));
    password.accept();
    QCOMPARE(password.result(), int(QDialog::Rejected));
    QCOMPARE(password.lblProblem->text(), QStringLiteral("A password has at least 8 characters."));
}

// Runs the built program as a separate process, with a temporary HOME and config folder whose
// settings file names the test database, and with reception's credentials in ISC_USER and
// ISC_PASSWORD. A single report the account may not read exits with 4 and one message. "all" also
// exits with 4 and leaves no file, while "ficha" exits with 0 and writes the PDF.
void TestAccountWindows::reportCommandRefusesWhatTheAccountMayNotRead()
{
    QTemporaryDir home;
    {
        QSettings settings(home.filePath(QStringLiteral("config/Ludora/Ludora.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("database/path"), db->filePath());
    }
    const fb::Login reception = TempDatabase::account(Account::Reception);
    const QString pdf = home.filePath(QStringLiteral("out.pdf"));
    const auto run = [&](const QString& report) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("ISC_USER"), reception.user);
        env.insert(QStringLiteral("ISC_PASSWORD"), reception.password);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUDORA_PROGRAM), {"--report", report, "--patient", "1", "--pdf", pdf});
        program.waitForFinished(60000);
        return std::make_pair(program.exitCode(),
                              QString::fromUtf8(program.readAllStandardError()).trimmed());
    };
    QCOMPARE(run(QStringLiteral("sessao")),
             std::make_pair(4, QStringLiteral("ludora: Your account may not read session notes.")));
    QCOMPARE(run(QStringLiteral("all")).first, 4); // never a file with part of it
    // The file is also known to be absent before the "ficha" run, so its existence afterwards
    // proves that run wrote it.
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(run(QStringLiteral("ficha")).first, 0);
    QVERIFY(QFile::exists(pdf));
}

QTEST_MAIN(TestAccountWindows)
#include "tst_accountwindows.moc"
