#pragma once

#include "qcachedatachaininterface.h"

#include <QString>

// The checkpoints a student has passed: keys "<checkpoint id>#-1" for a finished exercise and
// "<book guid>#<page>" for a read textbook page, each true.
class QCachePasscardChain : public QCacheDataChainInterface
{
public:
    void read(const QJsonObject &root) override;
    void write(QJsonObject &root) override;

    QJsonObject passed() const { return m_passed; }
    void setPassed(const QJsonObject &passed) { m_passed = passed; }
    // The passed object as indented JSON text, as the player scene takes it.
    QString text() const;

private:
    QJsonObject m_passed;
};
