/*
 * Carries out the PreviewPrompts calls with the program's shared prompt handler for file names and
 * messages, and with Qt's print and page-setup dialogs.
 */
#include "lib/reportview/preview_prompts.h"

#include "lib/interaction/prompts.h"

#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace ludora::report {

// Questions, messages and file names go through the program's one prompt handler.
QString DialogPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    // An existing file is returned only after the user agrees to overwrite it; a no returns empty,
    // just as a cancel does.
    const QString path = prompts::handler().saveFileName(parent, caption, {}, filter);
    if (!path.isEmpty() && QFileInfo::exists(path) &&
        !prompts::yesNo(parent, QStringLiteral("The file exists. Override?")))
        return {};
    return path;
}

QString DialogPrompts::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return prompts::handler().openFileName(parent, caption, {}, filter);
}

void DialogPrompts::showError(QWidget* parent, const QString& message)
{
    prompts::error(parent, message);
}

void DialogPrompts::showMessage(QWidget* parent, const QString& message)
{
    prompts::message(parent, message);
}

bool DialogPrompts::choosePrinter(QWidget* parent, QPrinter& printer, int pageCount, int& fromPage,
                                  int& toPage)
{
    QPrintDialog dialog(&printer, parent);
    // The dialog offers pages 1 to pageCount and lets the user choose a range.
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Anything other than a page range, such as all pages, gives 0 and 0, which printReport reads
    // as every page.
    fromPage = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 0;
    toPage = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    return true;
}

bool DialogPrompts::setUpPage(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ludora::report
