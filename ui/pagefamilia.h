#pragma once

#include "ui/page.h"

#include <QList>

namespace ds {
class DataSet;
}
namespace dbw {
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBText;
} // namespace dbw
class TLinkCaption;

// The family page: the current patient's father and mother (one record each) and the siblings grid.
// The navigator acts on the parent whose control has the focus, the grid pop-up on the siblings.
class TPageFamilia : public TPage
{
    Q_OBJECT

public:
    TPageFamilia(PageHost& host, int helpContext, QWidget* parent = nullptr);

    // "Current Age: " tool-tips of the two birth boxes, as of today.
    void refreshDateHints() override;
    // The father, the mother and the siblings: Save saves every one of them being edited.
    QList<dbw::DataSetAction::PageRecord> pageRecords() const override;

    dbw::DBText* DBText1;
    dbw::DBEdit* DBEdit6;                     // father: NOME
    dbw::DBEdit* DBEdit14;                    // PROFISSAO
    dbw::DBEdit* DBEdit13;                    // NASCIMENTO
    dbw::DBLookupComboBox* DBLookupComboBox5; // education
    dbw::DBEdit* DBEdit26;                    // FONE_RES
    dbw::DBEdit* DBEdit27;                    // FONE_PROF
    dbw::DBEdit* DBEdit28;                    // FONE_CEL
    dbw::DBEdit* DBEdit15;                    // mother: NOME
    dbw::DBEdit* DBEdit18;                    // PROFISSAO
    dbw::DBEdit* DBEdit16;                    // NASCIMENTO
    dbw::DBLookupComboBox* DBLookupComboBox6; // education
    dbw::DBEdit* DBEdit29;                    // FONE_RES
    dbw::DBEdit* DBEdit30;                    // FONE_PROF
    dbw::DBEdit* DBEdit31;                    // FONE_CEL
    dbw::DBGrid* DBGrid1;                     // siblings
    TLinkCaption* Label16;                    // father's "EDUCATION"
    TLinkCaption* Label21;                    // mother's "EDUCATION"

protected:
    void pageShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Label21Click(TLinkCaption* caption);
    void refreshBirthHint(ds::DataSet& parent, dbw::DBEdit* birth);

    QList<QWidget*> m_fatherControls;
    QList<QWidget*> m_motherControls;
};
