/*
 * Copies one text between the key and the value; an empty key writes nothing.
 */
#include "qcachesimplestringchain.h"

void QCacheSimpleStringChain::read(const QJsonObject &root)
{
    m_value = root.value(m_key).toString();
}

void QCacheSimpleStringChain::write(QJsonObject &root)
{
    if (!m_key.isEmpty())
        root.insert(m_key, m_value);
}
