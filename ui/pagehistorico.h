#pragma once

#include "ui/page.h"

class QToolButton;
namespace dbw {
class DBGrid;
class DBText;
} // namespace dbw

// The case history page: the current patient's dated remarks in a grid, read afresh at every showing.
class TPageHistorico : public TPage
{
    Q_OBJECT

public:
    static constexpr int kGridHelp = 400;

    TPageHistorico(PageHost& host, int helpContext, QWidget* parent = nullptr);

    dbw::DBText* heading;
    QToolButton* btnImprimir;
    dbw::DBGrid* DBGrid3;

protected:
    void pageShow() override;

private:
    void showListedColumns();
};
