/*
 * Gives the main window its account actions and the steps that follow a login, leaving the work to
 * Tdm. The constructor makes the three actions, connects each to its click handler, and sets the
 * dialog runners to exec by default. Logging out and in, and AfterLogin, end by emitting
 * accountChanged. On that signal the window refreshes and calls mirror, which enables or disables
 * tabs and report actions according to Tdm's ReadRefusal.
 */
#include "accounts/accountcommands.h"

#include "accounts/accountdialog.h"
#include "accounts/accountswindow.h"
#include "accounts/newpassworddialog.h"
#include "data/dmodule.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"

#include <QAction>
#include <QTabBar>

TAccountCommands::TAccountCommands(Tdm& dm, QWidget* window) : QObject(window), m_dm(dm), m_window(window)
{
    ChangePassword1 = new QAction(QStringLiteral("Change password..."), this);
    ChangePassword1->setObjectName(QStringLiteral("ChangePassword1"));
    LogOut1 = new QAction(QStringLiteral("Log out"), this);
    LogOut1->setObjectName(QStringLiteral("LogOut1"));
    Accounts1 = new QAction(QStringLiteral("Accounts..."), this);
    Accounts1->setObjectName(QStringLiteral("Accounts1"));
    connect(ChangePassword1, &QAction::triggered, this, &TAccountCommands::ChangePassword1Click);
    connect(LogOut1, &QAction::triggered, this, &TAccountCommands::LogOut1Click);
    connect(Accounts1, &QAction::triggered, this, &TAccountCommands::Accounts1Click);
    runAccountDialog = [](TfrmAccount& d) { return d.exec() == QDialog::Accepted; };
    runPasswordDialog = [](TfrmNewPassword& d) { return d.exec() == QDialog::Accepted; };
    runAccountsWindow = [](TfrmAccounts& w) { w.exec(); };
}

QString TAccountCommands::statusText() const
{
    const accounts::Session& session = m_dm.session();
    return session.known() ? QStringLiteral("Logged in: %1").arg(session.describe())
                           : QStringLiteral("Not logged in");
}

// Shows the password dialog until the change succeeds (true) or the dialog is cancelled (false). A
// new dialog is built on each pass, so a retry starts with empty fields.
bool TAccountCommands::chooseOwnPassword(const QString& title, const QString& explanation)
{
    for (;;) {
        TfrmNewPassword dialog(title, explanation, m_window);
        if (!runPasswordDialog(dialog))
            return false;
        bool changed = false;
        // changed is set only after ChangePassword returns. When the call fails inside guarded,
        // changed stays false and the loop asks again.
        dbw::guarded(m_window, [&] {
            m_dm.ChangePassword(dialog.password());
            changed = true;
        });
        if (changed)
            return true;
    }
}

void TAccountCommands::ChangePassword1Click()
{
    if (!m_dm.Connected())
        return;
    if (chooseOwnPassword(QStringLiteral("Change password"), QStringLiteral("Your new password:")))
        prompts::message(m_window, QStringLiteral("Your password was changed."));
}

void TAccountCommands::LogOut1Click()
{
    // When no settlePending is set, the log out goes ahead. When it answers false, the session is
    // left untouched.
    if (settlePending && !settlePending())
        return;
    m_dm.LogOut();
    // Emitted once for the logged-out state, and again after the login attempt, whether or not
    // that attempt succeeded.
    emit accountChanged();
    dbw::guarded(m_window, [this] {
        if (m_dm.LogIn())
            AfterLogin();
    });
    emit accountChanged();
}

void TAccountCommands::Accounts1Click()
{
    dbw::guarded(m_window, [this] {
        TfrmAccounts window(m_dm.AdministratorConnection(), m_window);
        window.runAccountDialog = runAccountDialog;
        window.runPasswordDialog = runPasswordDialog;
        runAccountsWindow(window);
    });
}

void TAccountCommands::AfterLogin()
{
    if (!m_dm.Connected())
        return;
    // This comes before the password check below, so that check reads the session that
    // CreateFirstAdministrator leaves, whose user the message names.
    if (m_dm.NeedsFirstAdministrator()) {
        TfrmAccount dialog(TfrmAccount::Kind::FirstAdministrator, m_window);
        if (runAccountDialog(dialog)) {
            dbw::guarded(m_window, [&] {
                m_dm.CreateFirstAdministrator(dialog.userName(), dialog.fullName(), dialog.password(),
                                              dialog.roles().contains(accounts::Role::Therapist));
                prompts::message(m_window, QStringLiteral("Ludora now works as %1. From now on, log in with "
                                                          "that name and its password.")
                                               .arg(m_dm.session().user()));
            });
        }
    }
    // An account that declines to choose its own password is logged out rather than left working
    // with the password an administrator set.
    if (m_dm.session().mustChangePassword() &&
        !chooseOwnPassword(QStringLiteral("Choose your password"),
                           QStringLiteral("Your account was given a password by an administrator. Choose "
                                          "your own before you go on."))) {
        m_dm.LogOut();
        prompts::message(m_window, QStringLiteral("You were logged out: choose your own password at the next "
                                                  "login."));
    }
    emit accountChanged();
}

void TAccountCommands::mirror(QTabBar& tabs, const QList<const ds::DataSet*>& tabData) const
{
    // Pairs tabs with data sets by index and stops at the shorter list. An empty refusal means the
    // data is readable, and the refusal is also the tool-tip, so an enabled tab gets an empty
    // tool-tip.
    for (int i = 0; i < tabData.size() && i < tabs.count(); ++i) {
        const QString refusal = m_dm.ReadRefusal(*tabData[i]);
        tabs.setTabEnabled(i, refusal.isEmpty());
        tabs.setTabToolTip(i, refusal);
    }
    // Falls back to the first tab when the tab in front has just been disabled.
    if (!tabs.isTabEnabled(tabs.currentIndex()))
        tabs.setCurrentIndex(0);
}

void TAccountCommands::mirror(QAction& action, const ds::DataSet& data) const
{
    const QString refusal = m_dm.ReadRefusal(data);
    action.setEnabled(refusal.isEmpty());
    action.setStatusTip(refusal);
    // Shows the refusal as the tool-tip when there is one, and the action's own text otherwise.
    action.setToolTip(refusal.isEmpty() ? action.text() : refusal);
}
