#pragma once

#include "moduleinterface.h"

// Common behaviour of the host's own modules: they live as long as the host, answer their name
// and ignore the network. Subclasses decide which notifications they act on.
template<class Interface>
class HostModule : public Reference<Interface>
{
public:
    explicit HostModule(const QString &name)
        : m_name(name)
    {}

    QString id() override { return m_name; }
    int32_t Init() override { return 0; }
    int32_t Fini() override { return 0; }
    int32_t RecvFromNetwork(ProtocolPtr) override { return 0; }

private:
    QString m_name;
};
