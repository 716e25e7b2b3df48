/*
 * Builds small in-memory tables for each report kind, named as the datasets the report templates
 * read, and helpers that lay a report out and pick items out of built pages. ReportFixture owns
 * its tables through unique_ptr, so table() can be called again and again to add rows, while
 * sources() hands the layout raw pointers into them. A fixture must therefore outlive any layout
 * that reads its sources; buildFixtureReport keeps its local fixture alive through the
 * layoutReport call. fixtureFor maps a ReportKind to its builder, and the find helpers filter a
 * page's items by kind or exact text.
 */
#include "tests/report/report_fixtures.h"

#include "lib/report/layout.h"

#include <QTest>
#include <QTime>

using namespace ludora::report;
using ludora::reports::ReportKind;

ReportTable& ReportFixture::table(const QString& name)
{
    auto& slot = tables[name];
    if (!slot)
        slot = std::make_unique<ReportTable>();
    return *slot;
}

DataSources ReportFixture::sources()
{
    DataSources sources;
    for (auto& [name, table] : tables)
        sources.insert(name, table.get());
    return sources;
}

ReportFixture recordSheetFixture()
{
    ReportFixture f;
    f.table("frxFicha")
        .append({{"ID", 15},
                 {"NOME", "Maria Clara Souza"},
                 {"NASCIMENTO", QDate(2000, 8, 14)},
                 {"CADASTRO", QDate(2007, 5, 10)},
                 {"SAIDA", QVariant()},
                 {"STATUS", "Active"},
                 {"FONE", "1134567890"},
                 {"FONE2", "11234567890"},
                 {"ENDERECO", "Rua das Flores, 120"},
                 {"BAIRRO", "Centro"},
                 {"CIDADE", "Campinas"},
                 {"UF", "SP"},
                 {"CEP", "13010050"},
                 {"PROCEDENCIA", "School"},
                 {"INSTRUÇÃO", "Primary"},
                 {"ESCOLA", "Escola Azul"},
                 {"CARÁTER", "Shy"},
                 {"TERAPEUTA", "Ana Lima"}});
    f.table("frxPais").append({{"NOME", "Jose Souza"},
                               {"NASCIMENTO", QDate(1970, 1, 2)},
                               {"RESIDENCIAL", "1134567890"},
                               {"PROFISSIONAL", "34567890"},
                               {"CELULAR", "1198765432"},
                               {"PROFISSAO", "Engineer"},
                               {"INSTRUÇÃO", "University"},
                               {"NOME_1", "Rita Souza"},
                               {"NASCIMENTO_1", QDate(1972, 3, 4)},
                               {"RESIDENCIAL_1", "1134567890"},
                               {"PROFISSIONAL_1", ""},
                               {"CELULAR_1", ""},
                               {"PROFISSAO_1", "Teacher"},
                               {"INSTRUÇÃO_1", "University"}});
    f.table("frxIrmaos").append({{"NOME", "Pedro Souza"}, {"NASCIMENTO", QDate(1999, 2, 1)}});
    f.table("frxIrmaos").append({{"NOME", "Lia Souza"}, {"NASCIMENTO", QDate(2001, 6, 7)}});
    f.table("frxIrmaos").append({{"NOME", "Davi Souza"}, {"NASCIMENTO", QDate(2003, 9, 30)}});
    return f;
}

ReportFixture sessionFixture()
{
    ReportFixture f;
    f.table("frxSessao")
        .append({{"ID", 7},
                 {"DATA", QDate(2008, 3, 15)},
                 {"HORA", QTime(14, 30)},
                 {"PACIENTE", "Maria Clara Souza"},
                 {"OBSERVACOES", "Played with the dolls for most of the hour and spoke about her "
                                 "brother. Calm at the end.\nAsked to come back next week."}});
    for (const char* toy : {"Dolls", "Blocks", "Puppets"})
        f.table("frxSessaoDet").append({{"BRINQUEDO", toy}});
    return f;
}

ReportFixture reassessmentFixture()
{
    ReportFixture f;
    f.table("frxReavaliacao").append({{"DATA", QDate(2008, 3, 1)}, {"OBSERVACOES", "Better at school."}});
    f.table("frxReavaliacao").append({{"DATA", QDate(2008, 3, 15)}, {"OBSERVACOES", "Sleeps well."}});
    f.table("frxReavaliacao")
        .append({{"DATA", QDate(2008, 3, 31)}, {"OBSERVACOES", "Ready to be discharged."}});
    return f;
}

ReportFixture referralFixture(int rows)
{
    ReportFixture f;
    for (int i = 0; i < rows; ++i)
        f.table("frxIndicacao")
            .append({{"DATA", QDate(2008, 3, 1 + i % 28)},
                     {"INDICACAO", QStringLiteral("Speech therapist %1").arg(i + 1)},
                     {"OBSERVACOES", "Contact the clinic."}});
    return f;
}

ReportFixture guidanceFixture()
{
    ReportFixture f;
    f.table("frxOrientacoes")
        .append({{"DESCRICAO", "Family"}, {"DATA", QDate(2008, 3, 2)}, {"CONTEUDO", "Limits."}});
    f.table("frxOrientacoes")
        .append({{"DESCRICAO", "Family"}, {"DATA", QDate(2008, 3, 9)}, {"CONTEUDO", "Routine."}});
    f.table("frxOrientacoes")
        .append({{"DESCRICAO", "School"}, {"DATA", QDate(2008, 3, 3)}, {"CONTEUDO", "Seat."}});
    f.table("frxOrientacoes")
        .append({{"DESCRICAO", "School"}, {"DATA", QDate(2008, 3, 8)}, {"CONTEUDO", "Praise."}});
    return f;
}

ReportFixture caseHistoryFixture()
{
    ReportFixture f;
    f.table("frxHistorico")
        .append({{"DATA", QDate(2007, 5, 10)}, {"NOTA", "First interview with the mother."}});
    f.table("frxHistorico").append({{"DATA", QDate(2007, 6, 1)}, {"NOTA", "Started play therapy."}});
    f.table("frxHistorico").append({{"DATA", QDate(2008, 1, 20)}, {"NOTA", "Reassessed."}});
    return f;
}

ReportFixture fixtureFor(ReportKind kind)
{
    switch (kind) {
    case ReportKind::RecordSheet:
        return recordSheetFixture();
    case ReportKind::Session:
        return sessionFixture();
    case ReportKind::Reassessments:
        return reassessmentFixture();
    case ReportKind::Referrals:
        return referralFixture();
    case ReportKind::Guidance:
        return guidanceFixture();
    case ReportKind::CaseHistory:
        return caseHistoryFixture();
    }
    return {};
}

Template fixtureTemplate(ReportKind kind)
{
    Template report = ludora::reports::loadReport(kind);
    report.setText(QStringLiteral("MemoID"), QStringLiteral("15/07"));
    report.setText(QStringLiteral("MemoNome"), QStringLiteral("Maria Clara Souza"));
    return report;
}

BuiltReport buildFixtureReport(ReportKind kind)
{
    ReportFixture fixture = fixtureFor(kind);
    return layoutReport(fixtureTemplate(kind), fixture.sources(), LayoutOptions{fixtureRunDate});
}

QList<TextItem> findTexts(const BuiltPage& page, const QString& text)
{
    QList<TextItem> found;
    for (const TextItem& item : textItems(page))
        if (item.text == text)
            found.append(item);
    return found;
}

TextItem findText(const BuiltPage& page, const QString& text)
{
    const QList<TextItem> found = findTexts(page, text);
    if (found.size() != 1)
        qWarning("expected one text \"%s\" on the page, found %d", qPrintable(text), int(found.size()));
    return found.value(0);
}

QList<RectItem> rects(const BuiltPage& page)
{
    QList<RectItem> found;
    for (const PageItem& item : page.items)
        if (const auto* rect = std::get_if<RectItem>(&item))
            found.append(*rect);
    return found;
}

QList<LineItem> lines(const BuiltPage& page)
{
    QList<LineItem> found;
    for (const PageItem& item : page.items)
        if (const auto* line = std::get_if<LineItem>(&item))
            found.append(*line);
    return found;
}
