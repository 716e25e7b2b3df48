#include "accounts/newpassworddialog.h"

#include "accounts/accountstore.h"
#include "lib/dataset/error.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TfrmNewPassword::TfrmNewPassword(const QString& title, const QString& explanation, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewPassword"));
    setWindowTitle(title);
    auto* layout = new QFormLayout(this);
    auto* text = new QLabel(explanation, this);
    text->setWordWrap(true);
    layout->addRow(text);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("&New password:"), edtPassword);
    edtAgain = new QLineEdit(this);
    edtAgain->setObjectName(QStringLiteral("edtAgain"));
    edtAgain->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("&Again:"), edtAgain);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setStyleSheet(QStringLiteral("color: #a00000"));
    lblProblem->hide();
    layout->addRow(lblProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmNewPassword::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

QString TfrmNewPassword::password() const
{
    return edtPassword->text();
}

void TfrmNewPassword::accept()
{
    QString problem;
    if (edtPassword->text() != edtAgain->text()) {
        problem = QStringLiteral("The two passwords differ.");
    } else {
        try {
            accounts::AccountStore::checkPassword(edtPassword->text());
        } catch (const ds::Error& e) {
            problem = e.message();
        }
    }
    if (!problem.isEmpty()) {
        lblProblem->setText(problem);
        lblProblem->show();
        edtPassword->selectAll();
        edtPassword->setFocus();
        return;
    }
    QDialog::accept();
}
