#include "qcachepasscardchain.h"

#include <QJsonDocument>

void QCachePasscardChain::read(const QJsonObject &root)
{
    // A value of any other type reads as nothing passed rather than failing the whole file.
    m_passed = root.value(QStringLiteral("passcard")).toObject();
}

void QCachePasscardChain::write(QJsonObject &root)
{
    root.insert(QStringLiteral("passcard"), m_passed);
}

QString QCachePasscardChain::text() const
{
    return QString::fromUtf8(QJsonDocument(m_passed).toJson(QJsonDocument::Indented));
}
