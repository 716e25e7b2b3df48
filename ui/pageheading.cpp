#include "ui/pageheading.h"

#include "lib/dbwidgets/dbtext.h"

#include <QVBoxLayout>

TPatientHeadingPage::TPatientHeadingPage(TfrmTarn& window, ds::DataSource& patients, QWidget* parent)
    : TPage(window, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* name = new dbw::DBText(&patients, QStringLiteral("NOME"), this);
    name->setObjectName(QStringLiteral("lblNomePaciente"));
    QFont f = name->font();
    f.setBold(true);
    f.setPointSize(10);
    name->setFont(f);
    layout->addWidget(name);
    layout->addStretch();
}
