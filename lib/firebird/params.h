#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace fb {

// Where a statement finds the values of its named parameters. Names are matched without regard to
// letter case. A name that finds no value fails the statement with a clear error; a null QVariant is
// an SQL NULL.
class Params
{
public:
    using Lookup = std::function<std::optional<QVariant>(const QString& name)>;

    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> values)
    {
        for (const auto& [name, value] : values)
            m_values.insert(name.toUpper(), value);
    }
    Params(Lookup lookup) : m_lookup(std::move(lookup)) {}

    void set(const QString& name, const QVariant& value) { m_values.insert(name.toUpper(), value); }

    std::optional<QVariant> value(const QString& name) const
    {
        if (m_lookup)
            return m_lookup(name);
        auto it = m_values.constFind(name.toUpper());
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QString, QVariant> m_values;
    Lookup m_lookup;
};

} // namespace fb
