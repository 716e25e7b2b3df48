// The data module's part in the history of changes, which lives in history/: the journal on this
// module's connection, and the patient's records read again once rows are brought back.
#include "data/dmodule.h"

history::Journal Tdm::History(bool administrator)
{
    if (administrator)
        return history::Journal(AdministratorConnection(), true);
    fb::Connection& c = ZConnection1.connection();
    return history::Journal(c, m_session.serverAdministrator());
}

void Tdm::ReadPatientAgain(int number)
{
    if (number > 0 && currentPatientNumber() != number) {
        qryPaciente.refresh();
        qryPaciente.locate(QStringLiteral("ID"), number);
        return;
    }
    qryPacienteAfterScroll(qryPaciente);
}
