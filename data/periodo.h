#pragma once

#include "lib/dataset/datevalue.h"

// A period of days, both ends included. A period never confirmed by the user has both dates empty.
struct TPeriodo
{
    ds::DayCount Inicio = ds::kNoDate;
    ds::DayCount Fim = ds::kNoDate;
    friend bool operator==(const TPeriodo&, const TPeriodo&) = default;
};
