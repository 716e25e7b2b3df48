#pragma once

#include "accounts/accountstore.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class QTableWidget;
class TfrmAccount;
class TfrmNewPassword;

// Tools, Accounts: the practice's accounts with their full names, roles and whether they are in use;
// an administrator adds one, resets a password, or takes one out of use. Every change goes through the
// server's own statements on the administrator's attachment, which the window holds while open.
class TfrmAccounts : public QDialog
{
    Q_OBJECT

public:
    TfrmAccounts(std::unique_ptr<fb::Connection> administrator, QWidget* parent = nullptr);
    ~TfrmAccounts() override;

    void btnAddClick();
    void btnResetClick();
    void btnOutOfUseClick();
    // Reads the accounts again.
    void refresh();

    // How the window's dialogs run (tests answer them without showing them).
    std::function<bool(TfrmAccount&)> runAccountDialog;
    std::function<bool(TfrmNewPassword&)> runPasswordDialog;

    QTableWidget* grdAccounts;
    QPushButton* btnAdd;
    QPushButton* btnReset;
    QPushButton* btnOutOfUse;

private:
    QString chosenName() const;
    void updateButtons();

    std::unique_ptr<fb::Connection> m_connection;
    accounts::AccountStore m_store;
    QList<accounts::Account> m_accounts;
};
