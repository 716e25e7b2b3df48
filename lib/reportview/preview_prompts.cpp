#include "lib/reportview/preview_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace ludora::report {

QString DialogPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, {}, filter);
}

QString DialogPrompts::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, {}, filter);
}

void DialogPrompts::showError(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QApplication::applicationName(), message);
}

void DialogPrompts::showMessage(QWidget* parent, const QString& message)
{
    QMessageBox::information(parent, QApplication::applicationName(), message);
}

bool DialogPrompts::choosePrinter(QWidget* parent, QPrinter& printer, int pageCount, int& fromPage,
                                  int& toPage)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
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
