#pragma once

#include <QJsonObject>

// One kind of data kept in a user's usage file: each chain reads its own keys from the file's
// root object when a case is opened and writes them back before the file is saved.
class QCacheDataChainInterface
{
public:
    QCacheDataChainInterface() = default;
    virtual ~QCacheDataChainInterface() = default;
    QCacheDataChainInterface(const QCacheDataChainInterface &) = delete;
    QCacheDataChainInterface &operator=(const QCacheDataChainInterface &) = delete;

    virtual void read(const QJsonObject &root) = 0;
    virtual void write(QJsonObject &root) = 0;
};
