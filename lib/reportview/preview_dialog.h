#pragma once

#include "lib/report/built_report.h"
#include "lib/reportview/preview_prompts.h"

#include <QDialog>
#include <QPrinter>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace ludora::report {

class PageView;

// The print preview: a modal window over a built report with printing, page setup, zoom, find, an outline
// pane, page moves, saving and opening built reports, and PDF export. Any errors of the build are shown
// when it opens.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // prompts: the dialogs and messages to use; nullptr for the system's own.
    explicit PreviewDialog(BuiltReport report, PreviewPrompts* prompts = nullptr, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Shows the window maximized at 100 % and returns when the user closes it.
    static void showModal(BuiltReport report, QWidget* parent = nullptr);

    const BuiltReport& report() const { return report_; }
    int currentPage() const { return currentPage_; } // 0-based
    double zoom() const;
    QAction* action(const QString& objectName) const;

public slots:
    void goToPage(int page);
    void firstPage() { goToPage(0); }
    void previousPage() { goToPage(currentPage_ - 1); }
    void nextPage() { goToPage(currentPage_ + 1); }
    void lastPage() { goToPage(int(report_.pages.size()) - 1); }
    void setZoom(double zoom);
    bool findNext(const QString& text);
    void print();
    void pageSetup();
    void saveReport();
    void openReport();
    void exportToPdf();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* addAction(const QString& name, const QString& text, QKeySequence shortcut,
                       void (PreviewDialog::*slot)());
    void buildToolBar();
    void setReport(BuiltReport report);
    void fillOutline();
    void showCurrentPage();
    void updateControls();
    void zoomChosen(int index);
    void outlineClicked(QTreeWidgetItem* item);
    void scrollToMm(double top);

    BuiltReport report_;
    std::unique_ptr<PreviewPrompts> ownPrompts_;
    PreviewPrompts* prompts_;
    QPrinter printer_;
    int currentPage_ = 0;
    int findPage_ = 0;
    int findItem_ = -1;
    bool errorsShown_ = false;
    PageView* pageView_;
    QScrollArea* scrollArea_;
    QTreeWidget* outline_;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QList<QAction*> actions_;
};

} // namespace ludora::report
