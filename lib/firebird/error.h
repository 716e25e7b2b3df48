#pragma once

#include <QString>
#include <QVector>

#include <exception>

namespace fb {

// A failure of the database layer. Server errors keep the server's own text and codes unchanged.
class Error : public std::exception
{
public:
    explicit Error(QString message, int sqlCode = 0, QVector<qint64> gdsCodes = {});

    const QString& message() const noexcept { return m_message; }
    int sqlCode() const noexcept { return m_sqlCode; }
    // The isc_arg_gds codes of the status vector, outermost first.
    const QVector<qint64>& gdsCodes() const noexcept { return m_gdsCodes; }
    bool hasGdsCode(qint64 code) const noexcept { return m_gdsCodes.contains(code); }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_sqlCode;
    QVector<qint64> m_gdsCodes;
};

} // namespace fb
