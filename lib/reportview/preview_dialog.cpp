/*
 * Builds the preview window around one BuiltReport: a toolbar of named actions, and a splitter
 * holding the outline tree and a scroll area with a PageView. setReport resets the page and find
 * position and refills the outline. Every page move goes through goToPage, which clamps the page
 * and then refreshes the view, the page label and which actions are enabled. Find, outline clicks
 * and zoom choices turn millimetres into pixels through the view, and all file, print and message
 * dialogs go through prompts_, which the dialog owns only when none was passed.
 */
#include "lib/reportview/preview_dialog.h"

#include "lib/report/pdf_export.h"
#include "lib/report/report_error.h"
#include "lib/report/report_file.h"
#include "lib/reportview/page_view.h"
#include "lib/reportview/print_report.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ludora::report {

namespace {

const QString reportFilter = QStringLiteral("Saved reports (*.ldr)");
const QString pdfFilter = QStringLiteral("PDF files (*.pdf)");
// Sentinel item data for the zoom box; real choices store their percent, which is positive, so
// these cannot clash.
const int pageWidthZoom = -1;
const int wholePageZoom = -2;

// Appends suffix unless the path already ends with it in any letter case: "a.PDF" stays, "a"
// becomes "a.pdf".
QString withSuffix(QString path, const QString& suffix)
{
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

} // namespace

// ownPrompts_ is declared before prompts_, so it already exists when prompts_ is pointed at it
// because no prompts were passed.
PreviewDialog::PreviewDialog(BuiltReport report, PreviewPrompts* prompts, QWidget* parent)
    : QDialog(parent), ownPrompts_(prompts ? nullptr : new DialogPrompts),
      prompts_(prompts ? prompts : ownPrompts_.get()), pageView_(new PageView), scrollArea_(new QScrollArea),
      outline_(new QTreeWidget)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    printer_.setPageSize(QPageSize(QPageSize::A4));
    printer_.setFullPage(true);

    scrollArea_->setWidget(pageView_);
    scrollArea_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollArea_->setBackgroundRole(QPalette::Dark);
    outline_->setHeaderHidden(true);
    outline_->setObjectName(QStringLiteral("outline"));
    connect(outline_, &QTreeWidget::itemClicked, this, &PreviewDialog::outlineClicked);

    auto* splitter = new QSplitter;
    splitter->addWidget(outline_);
    splitter->addWidget(scrollArea_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1000});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    // buildToolBar parents the bar to the dialog without returning it, so it is looked up here as
    // a child.
    layout->addWidget(findChild<QToolBar*>());
    layout->addWidget(splitter, 1);
    // Must come after buildToolBar: fillOutline and updateControls look up actions by name and use
    // the page label.
    setReport(std::move(report));
}

PreviewDialog::~PreviewDialog() = default;

void PreviewDialog::showModal(BuiltReport report, QWidget* parent)
{
    // No prompts are passed, so the dialog makes its own DialogPrompts; exec blocks until the
    // window is closed.
    PreviewDialog dialog(std::move(report), nullptr, parent);
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

// Creates an action owned by the dialog and records it in actions_ so action() can find it by
// object name; with a null slot the caller makes its own connection.
QAction* PreviewDialog::addAction(const QString& name, const QString& text, QKeySequence shortcut,
                                  void (PreviewDialog::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    actions_.append(action);
    return action;
}

QAction* PreviewDialog::action(const QString& objectName) const
{
    for (QAction* each : actions_)
        if (each->objectName() == objectName)
            return each;
    return nullptr;
}

void PreviewDialog::buildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->addAction(addAction("print", tr("Print"), QKeySequence::Print, &PreviewDialog::print));
    bar->addAction(addAction("pageSetup", tr("Page setup"), {}, &PreviewDialog::pageSetup));
    bar->addSeparator();
    bar->addAction(addAction("open", tr("Open"), QKeySequence::Open, &PreviewDialog::openReport));
    bar->addAction(addAction("save", tr("Save"), QKeySequence::Save, &PreviewDialog::saveReport));
    bar->addAction(addAction("exportPdf", tr("Export to PDF"), {}, &PreviewDialog::exportToPdf));
    bar->addSeparator();

    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    for (int percent : {25, 50, 75, 100, 150, 200, 400})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent);
    zoomBox_->addItem(tr("Page width"), pageWidthZoom);
    zoomBox_->addItem(tr("Whole page"), wholePageZoom);
    zoomBox_->setCurrentIndex(zoomBox_->findData(100));
    connect(zoomBox_, &QComboBox::activated, this, &PreviewDialog::zoomChosen);
    bar->addWidget(zoomBox_);
    bar->addSeparator();

    findEdit_ = new QLineEdit;
    findEdit_->setObjectName(QStringLiteral("findText"));
    findEdit_->setPlaceholderText(tr("Find"));
    findEdit_->setMaximumWidth(200);
    // Return in the field and the Find next action both search for the field's current text from
    // the last match.
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { findNext(findEdit_->text()); });
    bar->addWidget(findEdit_);
    QAction* find = addAction("find", tr("Find next"), QKeySequence::FindNext, nullptr);
    connect(find, &QAction::triggered, this, [this] { findNext(findEdit_->text()); });
    bar->addAction(find);
    QAction* outline = addAction("outline", tr("Outline"), {}, nullptr);
    outline->setCheckable(true);
    connect(outline, &QAction::toggled, outline_, &QWidget::setVisible);
    bar->addAction(outline);
    bar->addSeparator();

    bar->addAction(addAction("firstPage", tr("First"), Qt::CTRL | Qt::Key_Home, &PreviewDialog::firstPage));
    bar->addAction(addAction("previousPage", tr("Previous"), Qt::Key_PageUp, &PreviewDialog::previousPage));
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    pageLabel_->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(pageLabel_);
    bar->addAction(addAction("nextPage", tr("Next"), Qt::Key_PageDown, &PreviewDialog::nextPage));
    bar->addAction(addAction("lastPage", tr("Last"), Qt::CTRL | Qt::Key_End, &PreviewDialog::lastPage));
    bar->addSeparator();
    bar->addAction(addAction("close", tr("Close"), {}, &PreviewDialog::reject));
}

void PreviewDialog::setReport(BuiltReport report)
{
    // Find state resets to just before the first item of page 0, so the next search starts at the
    // beginning of the report.
    report_ = std::move(report);
    setWindowTitle(report_.title.isEmpty() ? tr("Preview") : report_.title);
    currentPage_ = 0;
    findPage_ = 0;
    findItem_ = -1;
    fillOutline();
    showCurrentPage();
}

void PreviewDialog::fillOutline()
{
    outline_->clear();
    for (int i = 0; i < report_.outline.size(); ++i) {
        auto* item = new QTreeWidgetItem(outline_, {report_.outline[i].text});
        item->setData(0, Qt::UserRole, i);
    }
    const bool hasOutline = !report_.outline.isEmpty();
    outline_->setVisible(hasOutline);
    // Changing the check emits toggled, which also sets the tree's visibility through the
    // connection made in buildToolBar.
    action("outline")->setChecked(hasOutline);
}

void PreviewDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // errorsShown_ limits the message to the first show; the zero-delay timer lets the window
    // appear before the message opens over it.
    if (!errorsShown_ && !report_.errors.isEmpty()) {
        errorsShown_ = true;
        QTimer::singleShot(0, this, [this] {
            prompts_->showError(this,
                                tr("The report was built with errors:\n%1").arg(report_.errors.join('\n')));
        });
    }
}

void PreviewDialog::goToPage(int page)
{
    if (report_.pages.isEmpty())
        return;
    // Out-of-range pages are clamped: on a 5-page report goToPage(7) shows index 4 and
    // goToPage(-1) shows index 0.
    currentPage_ = std::clamp(page, 0, int(report_.pages.size()) - 1);
    showCurrentPage();
}

void PreviewDialog::showCurrentPage()
{
    pageView_->setPage(report_.pages.isEmpty() ? nullptr : &report_.pages[currentPage_]);
    updateControls();
}

void PreviewDialog::updateControls()
{
    const int count = int(report_.pages.size());
    pageLabel_->setText(tr("Page %1 of %2").arg(count ? currentPage_ + 1 : 0).arg(count));
    action("firstPage")->setEnabled(currentPage_ > 0);
    action("previousPage")->setEnabled(currentPage_ > 0);
    // With no pages, count - 1 is -1, so next and last stay disabled.
    action("nextPage")->setEnabled(currentPage_ < count - 1);
    action("lastPage")->setEnabled(currentPage_ < count - 1);
    action("print")->setEnabled(count > 0);
}

double PreviewDialog::zoom() const
{
    return pageView_->zoom();
}

void PreviewDialog::setZoom(double zoom)
{
    // Zoom is held between 10 % and 800 %.
    pageView_->setZoom(std::clamp(zoom, 0.1, 8.0));
}

void PreviewDialog::zoomChosen(int index)
{
    // The fit choices use the current page's size in millimetres and the view's pixels per
    // millimetre at zoom 1, with a 4-pixel margin. Example: a 210 mm page at 96 DPI is about 794
    // pixels wide, so in a 1000-pixel viewport Page width gives 996 / 794 ≈ 1.25.
    const int choice = zoomBox_->itemData(index).toInt();
    const QSizeF page = report_.pages.isEmpty() ? QSizeF(210, 297) : report_.pages[currentPage_].size;
    const double perMmAtFull = pageView_->logicalDpiX() / 25.4;
    const QSize room = scrollArea_->viewport()->size() - QSize(4, 4);
    if (choice == pageWidthZoom)
        setZoom(room.width() / (page.width() * perMmAtFull));
    else if (choice == wholePageZoom)
        setZoom(std::min(room.width() / page.width(), room.height() / page.height()) / perMmAtFull);
    else
        setZoom(choice / 100.0);
}

bool PreviewDialog::findNext(const QString& text)
{
    // An empty search text or an empty report finds nothing and shows no message.
    if (text.isEmpty() || report_.pages.isEmpty())
        return false;
    const int pageCount = int(report_.pages.size());
    // Search from just after the last match, round the whole report once.
    for (int step = 0; step <= pageCount; ++step) {
        // Step 0 resumes on the page of the last match, just after its item; the final step comes
        // back to that page from item 0, so earlier matches there are found too. With 3 pages and
        // findPage_ 1, the pages visited are 1, 2, 0, 1.
        const int page = (findPage_ + step) % pageCount;
        const QList<TextItem> texts = textItems(report_.pages[page]);
        const int from = step == 0 ? findItem_ + 1 : 0;
        for (int i = from; i < texts.size(); ++i) {
            if (texts[i].text.contains(text, Qt::CaseInsensitive)) {
                findPage_ = page;
                findItem_ = i;
                goToPage(page);
                pageView_->setHighlight(texts[i].box);
                scrollToMm(texts[i].box.top());
                return true;
            }
        }
    }
    // With no match anywhere, the next search starts again from item 0 of findPage_.
    findItem_ = -1;
    prompts_->showMessage(this, tr("Not found"));
    return false;
}

void PreviewDialog::scrollToMm(double top)
{
    const int y = int(top * pageView_->pixelsPerMm());
    // Brings the match's top into view with a margin of a third of the viewport height around it.
    scrollArea_->ensureVisible(0, y, 0, scrollArea_->viewport()->height() / 3);
}

void PreviewDialog::outlineClicked(QTreeWidgetItem* item)
{
    // The item's user data is its index into report_.outline, set in fillOutline.
    const OutlineEntry& entry = report_.outline.at(item->data(0, Qt::UserRole).toInt());
    goToPage(entry.page);
    // Puts the entry's top, converted from millimetres at the current zoom, at the top of the
    // viewport.
    scrollArea_->verticalScrollBar()->setValue(int(entry.top * pageView_->pixelsPerMm()));
}

void PreviewDialog::print()
{
    int fromPage = 0;
    int toPage = 0;
    // fromPage and toPage come back 1-based, or 0 and 0 for all pages, which is the form
    // printReport takes.
    if (!prompts_->choosePrinter(this, printer_, int(report_.pages.size()), fromPage, toPage))
        return;
    if (!printReport(report_, printer_, fromPage, toPage))
        prompts_->showError(this, tr("The printer could not be started."));
}

void PreviewDialog::pageSetup()
{
    prompts_->setUpPage(this, printer_);
}

void PreviewDialog::saveReport()
{
    const QString path = prompts_->saveFileName(this, tr("Save report"), reportFilter);
    if (path.isEmpty())
        return;
    try {
        // The .ldr suffix is added when missing; a ReportError is shown and the dialog stays open.
        saveBuiltReport(report_, withSuffix(path, QStringLiteral(".ldr")));
    } catch (const ReportError& error) {
        prompts_->showError(this, error.message());
    }
}

void PreviewDialog::openReport()
{
    const QString path = prompts_->openFileName(this, tr("Open report"), reportFilter);
    if (path.isEmpty())
        return;
    try {
        // A file that fails to open leaves the current report in place, since setReport runs only
        // on success.
        setReport(openBuiltReport(path));
    } catch (const ReportError& error) {
        prompts_->showError(this, error.message());
    }
}

void PreviewDialog::exportToPdf()
{
    const QString path = prompts_->saveFileName(this, tr("Export to PDF"), pdfFilter);
    if (path.isEmpty())
        return;
    try {
        exportPdf(report_, withSuffix(path, QStringLiteral(".pdf")));
    } catch (const ReportError& error) {
        prompts_->showError(this, error.message());
    }
}

} // namespace ludora::report
