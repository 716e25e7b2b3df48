#pragma once

#include "ui/page.h"

class QComboBox;
class QGridLayout;
class QToolButton;
class TLinkCaption;
class TNotesPanel;
namespace ds {
class DataSet;
class DataSource;
} // namespace ds
namespace dbw {
class DBEdit;
class DBMemo;
class DBText;
} // namespace dbw

// A follow-up record form: the date with its Search button, an optional one-line field, the Print button
// and a notes memo loaded a moment after the last move. The reassessments and referrals pages are this
// page configured; the guidance page adds its kind list.
class TFollowUpPage : public TPage
{
    Q_OBJECT

public:
    struct Config
    {
        ds::DataSource* source;
        PatientReport report;
        QString memoField;
        QString memoCaption;
        QString lineField;   // empty: none
        QString lineCaption; //
    };

    TFollowUpPage(PageHost& host, int helpContext, const Config& config, QWidget* parent = nullptr);

    dbw::DBMemo* notesMemo() const override;
    ds::DataSet& dataSet() const;

    dbw::DBText* heading;
    QToolButton* btnImprimir;
    dbw::DBEdit* edtData;
    QToolButton* btnLocalizar;
    dbw::DBEdit* edtLinha = nullptr; // the one-line field, when configured
    TNotesPanel* notes;

protected:
    void pageShow() override;
    // Row 1 of the layout is free for what a page adds above the date.
    QGridLayout* layoutGrid() const { return m_grid; }

private:
    Config m_config;
    QGridLayout* m_grid;
};

class TPageReavaliacoes : public TFollowUpPage
{
    Q_OBJECT

public:
    TPageReavaliacoes(PageHost& host, int helpContext, QWidget* parent = nullptr);
};

class TPageIndicacoes : public TFollowUpPage
{
    Q_OBJECT

public:
    TPageIndicacoes(PageHost& host, int helpContext, QWidget* parent = nullptr);
};

// The guidance page: the records of the kind chosen in the list. Until a kind is chosen the page shows
// nothing, Search is disabled and the navigator has nothing to act on. The list is read afresh at each
// showing and after the kinds editor closes, keeping the chosen kind.
class TPageOrientacoes : public TFollowUpPage
{
    Q_OBJECT

public:
    TPageOrientacoes(PageHost& host, int helpContext, QWidget* parent = nullptr);
    ~TPageOrientacoes() override;

    // The chosen kind's number, 0 while none.
    int chosenKind() const;
    void cbxTipoOrientacaoClick(int index);
    // Without a chosen kind the new patient's guidance stays closed.
    void patientChanged() override;

    TLinkCaption* lblTipoOrientacao;
    QComboBox* cbxTipoOrientacao;

protected:
    void pageShow() override;

private:
    void fillKinds();
    void updateSearch();
    void lblTipoOrientacaoClick();

    int m_kind = 0; // the list's tag
};
