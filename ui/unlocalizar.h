#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

// "Locate": picks one entry out of a list of texts by typing part of it. Three ways of matching, chosen
// by the check boxes: completion of the typed beginning inside the edit box, a search anywhere inside
// the entries with the first hit on a result line, and a list of all hits.
//
//     TfrmLocalizar dialog;
//     dialog.SetPrompt("Name or ID:");
//     dialog.SetEntries(names);
//     dialog.SelectIndex(current);
//     if (dialog.exec() == QDialog::Accepted)
//         use(dialog.Text(), dialog.ChosenIndex());
class TfrmLocalizar : public QDialog
{
    Q_OBJECT

public:
    // Rows of the list are this many pixels high; the list shows as many as fit whole.
    static constexpr int kRowHeight = 13;

    explicit TfrmLocalizar(QWidget* parent = nullptr);

    void SetPrompt(const QString& text);
    QString Prompt() const;
    void SetEntries(const QStringList& entries);
    // Puts the entry into the edit box, wholly selected, and makes it the chosen one. An index equal to
    // the chosen one, or outside the list, changes nothing.
    void SelectIndex(int index);
    // The chosen entry's index, -1 for none.
    int ChosenIndex() const { return m_chosen; }
    // What the edit box holds.
    QString Text() const;

    QLineEdit* Edit1 = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode
    {
        Completion,
        MidSearch,
        ListMatches
    };

    void buildControls();
    void setTabOrder();
    void Edit1Changed();
    void Edit1Change();
    void SearchInMiddle();
    void ListMatches();
    void chbxProcNoMeioClick();
    void ListBox1DblClick();
    void BitBtn1Click();
    bool caseSensitive() const;
    int visibleRows() const;
    // The entry index of the list's selected row while the list is shown; -1 otherwise.
    int selectedListEntry() const;
    void showResult(int entry, const QString& text);

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QTextEdit* resultLine = nullptr;
    QCheckBox* chbxProcNoMeio = nullptr;
    QCheckBox* chbxMultiResult = nullptr;
    QCheckBox* chbxDifMaiMin = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    QStringList m_entries;
    int m_chosen = -1;
    Mode m_mode = Mode::Completion;
    // True while a change of the edit text must not run the change handler.
    bool m_changeDetached = false;
};
