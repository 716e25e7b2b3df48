#pragma once

#include "data/loginsettings.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTimer;

// The login: the user name (the last one of this computer's user filled in) and the password, which may
// be kept in the system keyring. Says why it asks again, and after too many wrong passwords counts down
// before OK takes a new try.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(const LoginSettings::Question& question, QWidget* parent = nullptr);

    LoginSettings::Answer answer() const;
    // Shows the dialog modally; nothing when the user cancels.
    static std::optional<LoginSettings::Answer> ask(const LoginSettings::Question& question);

    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QCheckBox* chbxRemember;
    QLabel* lblProblem;

private:
    void countDown();

    QDialogButtonBox* m_buttons;
    QTimer* m_wait;
    int m_secondsLeft;
    QString m_problem;
};
