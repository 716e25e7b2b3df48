#pragma once

#include "lib/report/template_model.h"

namespace ludora::reports {

// The program's six report templates.
enum class ReportKind
{
    RecordSheet,   // repficha: frxFicha, frxPais, frxIrmaos
    Session,       // repsessao: frxSessao, frxSessaoDet; fill MemoNome
    Reassessments, // repreavaliacao: frxReavaliacao; fill MemoID and MemoNome
    Referrals,     // repindicacao: frxIndicacao; fill MemoID and MemoNome
    Guidance,      // reporientacoes: frxOrientacoes; fill MemoID and MemoNome
    CaseHistory    // rephistorico: frxHistorico; fill MemoID and MemoNome
};

inline constexpr ReportKind allReportKinds[] = {ReportKind::RecordSheet,   ReportKind::Session,
                                                ReportKind::Reassessments, ReportKind::Referrals,
                                                ReportKind::Guidance,      ReportKind::CaseHistory};

// The template as stored, with its script attached; a new copy on every call.
report::Template loadReport(ReportKind kind);

QString templateResourcePath(ReportKind kind);

} // namespace ludora::reports
