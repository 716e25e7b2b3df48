#pragma once

#include <QObject>

#include <functional>

class QAction;
class QTabBar;
class QWidget;
class Tdm;
class TfrmAccount;
class TfrmAccounts;
class TfrmNewPassword;
namespace ds {
class DataSet;
}

// What the main window offers about accounts: Menu, "Change password..." and "Log out"; Tools,
// "Accounts..." for administrators; after each login, the practice's first administrator (when the
// server's administrator started a new practice) and the new password an account must choose. The window
// mirrors what the account may read (the server is the guard; the window only says so).
class TAccountCommands : public QObject
{
    Q_OBJECT

public:
    TAccountCommands(Tdm& dm, QWidget* window);

    QAction* ChangePassword1; // "Change password..."
    QAction* LogOut1;         // "Log out"
    QAction* Accounts1;       // "Accounts..."

    void ChangePassword1Click();
    void LogOut1Click();
    void Accounts1Click();
    // The steps after a login (also the first, at start).
    void AfterLogin();
    // Who is logged in, for the status bar.
    QString statusText() const;

    // Disables the tabs whose data the account may not read, saying why in their tool-tips, and moves off
    // a disabled tab in front.
    void mirror(QTabBar& tabs, const QList<const ds::DataSet*>& tabData) const;
    // The same for an action (a report of the Reports menu).
    void mirror(QAction& action, const ds::DataSet& data) const;

    // Settles the rows being edited before a log out; false keeps the login (set by the window).
    std::function<bool()> settlePending;
    // How the dialogs run (tests answer them without showing them).
    std::function<bool(TfrmAccount&)> runAccountDialog;
    std::function<bool(TfrmNewPassword&)> runPasswordDialog;
    std::function<void(TfrmAccounts&)> runAccountsWindow;

signals:
    // Someone logged in (or out): the window mirrors the account again and reads the patients anew.
    void accountChanged();

private:
    bool chooseOwnPassword(const QString& title, const QString& explanation);

    Tdm& m_dm;
    QWidget* m_window;
};
