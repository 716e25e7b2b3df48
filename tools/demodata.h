#pragma once

#include "lib/firebird/connection.h"

#include <QDate>

#include <functional>

// Invented patients for trying the program and for benchmarks: lookup tables, patients with parents
// and siblings, sessions with toys and notes, reassessments, referrals, guidance and case history.
// The same seed gives the same data.
struct DemoOptions
{
    int patients = 40;
    int sessionsPerPatient = 8;
    // Sessions of the patient with this index (0 = first made); unset: sessionsPerPatient for every one.
    std::function<int(int patient)> sessionsOf;
    quint32 seed = 1;
    QDate today = QDate::currentDate();
};

void fillDemoData(fb::Connection& connection, const DemoOptions& options);
