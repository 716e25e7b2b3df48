#pragma once

#include "ui/page.h"

class QToolButton;
class TLinkCaption;
class TNotesPanel;
namespace dbw {
class DBEdit;
class DBGrid;
class DBMemo;
class DBText;
} // namespace dbw

// The sessions page: date and time of each session of the current patient, the toys used in it and
// its notes, loaded a moment after the last move.
class TPageConsultas : public TPage
{
    Q_OBJECT

public:
    TPageConsultas(PageHost& host, int helpContext, QWidget* parent = nullptr);

    dbw::DBMemo* notesMemo() const override;
    // The session and its toys: Save saves both.
    QList<dbw::DataSetAction::PageRecord> pageRecords() const override;

    dbw::DBText* DBText4;
    QToolButton* btnImprimir;
    dbw::DBEdit* DBEdit19; // DATA
    QToolButton* btnLocalizarSessao;
    dbw::DBEdit* DBEdit20; // HORA
    TLinkCaption* lblBrinquedos;
    dbw::DBGrid* DBGrid2; // toys of the session
    TNotesPanel* notes;   // mmoConsulta

protected:
    void pageShow() override;
};
