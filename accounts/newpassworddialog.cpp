/*
 * Asks for a new password twice and keeps the dialog open until the password is acceptable. The
 * constructor stacks the explanation, two password rows, the hidden problem row and OK/Cancel from
 * the dialogrows helpers. accept() first checks that both boxes agree and then calls
 * AccountStore::checkPassword; the message of a ds::Error it throws becomes the problem shown.
 */
#include "accounts/newpassworddialog.h"

#include "accounts/accountstore.h"
#include "accounts/dialogrows.h"
#include "lib/dataset/error.h"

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
    edtPassword = addPasswordRow(*layout, QStringLiteral("&New password:"), QStringLiteral("edtPassword"));
    edtAgain = addPasswordRow(*layout, QStringLiteral("&Again:"), QStringLiteral("edtAgain"));
    lblProblem = addProblemRow(*layout);
    addOkCancelRow(*layout, *this);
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
    // On a problem the dialog stays open: the message shows, the first box is selected for
    // retyping, and the base accept() is skipped.
    if (!problem.isEmpty()) {
        showProblem(*lblProblem, problem);
        edtPassword->selectAll();
        edtPassword->setFocus();
        return;
    }
    QDialog::accept();
}
