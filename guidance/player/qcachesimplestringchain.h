#pragma once

#include "qcachedatachaininterface.h"

#include <QString>

// A text under one key of the usage file.
class QCacheSimpleStringChain : public QCacheDataChainInterface
{
public:
    explicit QCacheSimpleStringChain(const QString &key = QString()) : m_key(key) {}

    void read(const QJsonObject &root) override;
    // An empty value is written too, so a cleared text stays cleared.
    void write(QJsonObject &root) override;

    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    QString value() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }

private:
    QString m_key;
    QString m_value;
};

// The message a student writes to the teacher who sent the case.
class QCacheMessageChain : public QCacheSimpleStringChain
{
public:
    QCacheMessageChain() : QCacheSimpleStringChain(QStringLiteral("message")) {}
};
