#pragma once

#include "accounts/roles.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// A new account: its user name, the person's full name, its role and a password typed twice. For the
// practice's first administrator the role is the administrator's, a therapist too when ticked.
class TfrmAccount : public QDialog
{
    Q_OBJECT

public:
    enum class Kind
    {
        NewAccount,        // an administrator adds one; its password is an initial one
        FirstAdministrator // the practice's first, made at the first start
    };
    TfrmAccount(Kind kind, QWidget* parent = nullptr);

    QString userName() const;
    QString fullName() const;
    QList<accounts::Role> roles() const;
    QString password() const;
    void accept() override;

    QLineEdit* edtName;
    QLineEdit* edtFullName;
    QComboBox* cbxRole = nullptr;
    QCheckBox* chbxTherapist = nullptr;
    QLineEdit* edtPassword;
    QLineEdit* edtAgain;
    QLabel* lblProblem;

private:
    Kind m_kind;
};
