/*
 * Builds the login dialog from a LoginSettings::Question and returns what was typed as an Answer.
 * The constructor lays out the problem line, user name, password, keyring check box and OK/Cancel.
 * It then runs countDown() once, so the problem line and the OK button start in the right state,
 * and a one-second timer keeps calling countDown() while a wait lasts. ask() runs the dialog
 * modally and gives the answer only when it is accepted.
 */
#include "accounts/logindialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TfrmLogin::TfrmLogin(const LoginSettings::Question& question, QWidget* parent)
    : QDialog(parent), m_secondsLeft(question.secondsToWait), m_problem(question.problem)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Log in"));
    auto* layout = new QFormLayout(this);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setStyleSheet(QStringLiteral("color: #a00000"));
    lblProblem->setWordWrap(true);
    layout->addRow(lblProblem);
    // A remembered SYSDBA is not filled in, so the box starts empty and the focus goes to the user
    // name rather than the password.
    edtUser = new QLineEdit(question.user == u"SYSDBA" ? QString() : question.user, this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setAccessibleName(QStringLiteral("User name"));
    layout->addRow(QStringLiteral("&User name:"), edtUser);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setAccessibleName(QStringLiteral("Password"));
    layout->addRow(QStringLiteral("&Password:"), edtPassword);
    chbxRemember = new QCheckBox(QStringLiteral("&Remember the password in the system keyring"), this);
    chbxRemember->setObjectName(QStringLiteral("chbxRemember"));
    layout->addRow(chbxRemember);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(m_buttons);
    (edtUser->text().isEmpty() ? edtUser : edtPassword)->setFocus();

    m_wait = new QTimer(this);
    m_wait->setInterval(1000);
    connect(m_wait, &QTimer::timeout, this, &TfrmLogin::countDown);
    // Called once before the timer can start: when secondsToWait is 0 the problem text shows at
    // once, OK stays enabled and the timer is never started.
    countDown();
    if (m_secondsLeft > 0)
        m_wait->start();
}

// Each call shows the seconds still left and then counts one down. With 3 seconds, the
// constructor's call shows 3, the ticks show 2 and then 1, and the fourth call finds m_secondsLeft
// at 0, enables OK and stops the timer.
void TfrmLogin::countDown()
{
    const bool waiting = m_secondsLeft > 0;
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!waiting);
    QString text = m_problem;
    if (waiting)
        text += QStringLiteral(" Too many wrong passwords: the next try is let through in %1 s.")
                    .arg(m_secondsLeft);
    lblProblem->setText(text.trimmed());
    // The label hides only when there is neither a problem nor a wait to show.
    lblProblem->setVisible(!text.trimmed().isEmpty());
    if (m_secondsLeft > 0)
        --m_secondsLeft;
    else
        m_wait->stop();
}

LoginSettings::Answer TfrmLogin::answer() const
{
    // The user name is trimmed, but the password is taken exactly as typed, spaces included.
    return {edtPassword->text(), chbxRemember->isChecked(), edtUser->text().trimmed()};
}

std::optional<LoginSettings::Answer> TfrmLogin::ask(const LoginSettings::Question& question)
{
    TfrmLogin dialog(question);
    // Asked again after a refused password, the dialog comes up with no window of the program active,
    // and a window manager may then leave the keyboard elsewhere: the typing would go nowhere.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}
