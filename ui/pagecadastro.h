#pragma once

#include "ui/page.h"

class QComboBox;
class QLabel;
class QToolButton;
class TLinkCaption;
namespace ds {
class DataSet;
}
namespace dbw {
class DBComboBox;
class DBEdit;
class DBLookupComboBox;
} // namespace dbw

// The patient register page: the current patient's record, with the status list, the lookup combos,
// the e-mail link, age tool-tips on the dates and captions that open the lookup tables.
class TPageCadastro : public TPage
{
    Q_OBJECT

public:
    TPageCadastro(PageHost& host, int helpContext, QWidget* parent = nullptr);

    // Lookup combo tool-tips follow the patient's data.
    void dsPacienteStateChange();
    // Age tool-tips of the three date boxes, as of today.
    void refreshDateHints() override;
    // The e-mail link reads unused again.
    void patientChanged() override;
    // Shows the school's name as a tool-tip only when the combo cannot show it whole.
    void HintIfClipped(QComboBox* combo);
    // The patient number reads bare while its box has the focus.
    void Timer1Timer();
    void btnLocalizarClick();

    dbw::DBEdit* DBEdit1;         // ID
    dbw::DBComboBox* DBComboBox1; // STATUS
    QToolButton* btnLocalizarFicha;
    QToolButton* btnImprimir; // the record sheet
    dbw::DBEdit* DBEdit2;     // NOME
    dbw::DBEdit* dbEmail;
    dbw::DBEdit* DBEdit3;                     // NASCIMENTO
    dbw::DBEdit* DBEdit4;                     // CADASTRO
    dbw::DBEdit* DBEdit5;                     // SAIDA
    dbw::DBEdit* DBEdit7;                     // FONE
    dbw::DBEdit* DBEdit8;                     // ENDERECO
    dbw::DBEdit* DBEdit25;                    // FONE2
    dbw::DBEdit* DBEdit9;                     // BAIRRO
    dbw::DBEdit* DBEdit10;                    // CIDADE
    dbw::DBEdit* DBEdit11;                    // UF
    dbw::DBEdit* DBEdit12;                    // CEP
    dbw::DBLookupComboBox* DBLookupComboBox1; // instruction
    dbw::DBLookupComboBox* DBLookupComboBox2; // school
    dbw::DBLookupComboBox* DBLookupComboBox3; // psychotherapist
    dbw::DBLookupComboBox* DBLookupComboBox4; // character
    dbw::DBEdit* DBEdit17;                    // PROCEDENCIA
    TLinkCaption* lblInstrucao;
    TLinkCaption* lblEscola;
    TLinkCaption* lblTerapeuta;
    TLinkCaption* lblCarater;

protected:
    void pageShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dbEmailDblClick();
    void setEmailUsed(bool used);
    void lblInstrucaoClick(TLinkCaption* caption, const QString& title, ds::DataSet& table);
};
