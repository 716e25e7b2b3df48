#include "lib/firebird/error.h"

namespace fb {

Error::Error(QString message, int sqlCode, QVector<qint64> gdsCodes)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_sqlCode(sqlCode),
      m_gdsCodes(std::move(gdsCodes))
{
}

} // namespace fb
