#pragma once

#include "ui/page.h"

namespace ds {
class DataSource;
}

// A page that so far shows only whose file is open: the current patient's name.
class TPatientHeadingPage : public TPage
{
    Q_OBJECT

public:
    TPatientHeadingPage(TfrmTarn& window, ds::DataSource& patients, QWidget* parent = nullptr);

protected:
    void pageShow() override {}
};
