#pragma once

#include "ui/page.h"

namespace ds {
class DataSource;
}

// A page that so far shows only whose file is open: the current patient's name. Its navigator acts on
// nothing: the patient list is the register page's alone.
class TPatientHeadingPage : public TPage
{
    Q_OBJECT

public:
    TPatientHeadingPage(PageHost& host, int helpContext, QWidget* parent = nullptr);

protected:
    void pageShow() override;
};
