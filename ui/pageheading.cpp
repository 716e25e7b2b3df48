/*
 * Builds a page that shows only the current patient's name, in bold 10-point type with space below
 * it; showing the page unbinds the navigator by passing null.
 */
#include "ui/pageheading.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/dbtext.h"

#include <QVBoxLayout>

TPatientHeadingPage::TPatientHeadingPage(PageHost& host, int helpContext, QWidget* parent)
    : TPage(host, helpContext, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* name = new dbw::DBText(&host.dm().dsPaciente, QStringLiteral("NOME"), this);
    name->setObjectName(QStringLiteral("lblNomePaciente"));
    QFont f = name->font();
    f.setBold(true);
    f.setPointSize(10);
    name->setFont(f);
    layout->addWidget(name);
    layout->addStretch();
}

void TPatientHeadingPage::pageShow()
{
    host().BindNavigator(nullptr);
}
