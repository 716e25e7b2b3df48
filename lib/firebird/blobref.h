#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace fb {

// Where the blobs of one column of a select come from: the table, the column, and the table's primary
// key, by which a later read finds the row again.
struct BlobSource
{
    QString relation;
    QString field;
    QStringList keyFields;
    bool text = true;
    QString readSql; // the select of the column by the key, parameters :K0, :K1, ...
};

// A blob a select left on the server (Connection::select with Blobs::Deferred): the server's id of
// the blob as the row held it when read, and the key of that row. Connection::readBlob reads it.
class BlobRef
{
public:
    BlobRef() = default;
    BlobRef(std::shared_ptr<const BlobSource> source, quint64 id, QVariantList key)
        : m_source(std::move(source)), m_id(id), m_key(std::move(key))
    {
    }

    bool isText() const { return m_source && m_source->text; }
    quint64 id() const { return m_id; }
    const QVariantList& key() const { return m_key; }
    const BlobSource* source() const { return m_source.get(); }

    friend bool operator==(const BlobRef& a, const BlobRef& b)
    {
        return a.m_source == b.m_source && a.m_id == b.m_id && a.m_key == b.m_key;
    }

private:
    std::shared_ptr<const BlobSource> m_source;
    quint64 m_id = 0;
    QVariantList m_key;
};

} // namespace fb

Q_DECLARE_METATYPE(fb::BlobRef)

namespace fb {

inline bool isBlobRef(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<BlobRef>();
}

} // namespace fb
