#pragma once

#include "lib/report/built_report.h"
#include "lib/report/data_source.h"
#include "lib/report/field_resolver.h"
#include "reports/report_catalog.h"

#include <QDate>
#include <map>
#include <memory>

// Small in-memory datasets for the six reports, and helpers to look into built pages.
struct ReportFixture
{
    std::map<QString, std::unique_ptr<ludora::report::ReportTable>> tables;

    ludora::report::ReportTable& table(const QString& name);
    ludora::report::DataSources sources();
};

inline const QDate fixtureRunDate{2008, 4, 2};

ReportFixture recordSheetFixture();
ReportFixture sessionFixture();
ReportFixture reassessmentFixture();
ReportFixture referralFixture(int rows = 5);
ReportFixture guidanceFixture();
ReportFixture caseHistoryFixture();
ReportFixture fixtureFor(ludora::reports::ReportKind kind);

// The template with MemoID and MemoNome filled as the program does.
ludora::report::Template fixtureTemplate(ludora::reports::ReportKind kind);
ludora::report::BuiltReport buildFixtureReport(ludora::reports::ReportKind kind);

QList<ludora::report::TextItem> findTexts(const ludora::report::BuiltPage& page, const QString& text);
ludora::report::TextItem findText(const ludora::report::BuiltPage& page, const QString& text);
QList<ludora::report::RectItem> rects(const ludora::report::BuiltPage& page);
QList<ludora::report::LineItem> lines(const ludora::report::BuiltPage& page);
