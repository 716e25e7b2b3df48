/*
 * Writes built pages to a PDF: QPdfWriter draws into a QSaveFile, and each page is painted by
 * renderPage. Each page's own size is set before newPage, so pages of different sizes keep them.
 * Any failure to open, paint or commit throws ReportError; an existing file at the path is
 * replaced only on commit.
 */
#include "lib/report/pdf_export.h"

#include "lib/report/renderer.h"
#include "lib/report/report_error.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ludora::report {

namespace {

QPageLayout layoutFor(const BuiltPage& page)
{
    // Size straight from the built page in millimetres with no margins, so renderPage's origin is
    // the paper's corner.
    const QPageSize size(page.size, QPageSize::Millimeter);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

} // namespace

void checkPdfTarget(const QString& path)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        throw ReportError(QStringLiteral("Cannot write %1: it is not a regular file.").arg(path));
}

void exportPdf(const BuiltReport& report, const QString& path)
{
    checkPdfTarget(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Ludora"));
        writer.setResolution(1200);
        // The first page's layout is set before painting begins; later pages switch layout before
        // newPage.
        if (!report.pages.isEmpty())
            writer.setPageLayout(layoutFor(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("Cannot write %1.").arg(path));
        for (qsizetype i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutFor(report.pages.at(i)));
                writer.newPage();
            }
            renderPage(report.pages.at(i), painter);
        }
        painter.end();
    }
    // Only a successful commit replaces what the path held before.
    if (!file.commit())
        throw ReportError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace ludora::report
