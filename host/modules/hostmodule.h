#pragma once

#include "moduleinterface.h"

// Common behaviour of the host's own modules: one instance each that lives as long as the host,
// answers its name and ignores the network. Subclasses decide which notifications they act on
// and befriend this base so that it alone can make them.
template<class Module, class Interface>
class HostModule : public Reference<Interface>
{
public:
    explicit HostModule(const QString &name)
        : m_name(name)
    {}

    static Module *instance()
    {
        // Kept for the process: modules hold plain pointers to the host's modules.
        static Module *module = [] {
            auto *created = new Module;
            created->AddRef();
            return created;
        }();
        return module;
    }

    // The module host's factory: the one instance, with a reference for the caller.
    static int32_t factory(ModuleInterface **module)
    {
        Module *self = instance();
        self->AddRef();
        *module = self;
        return 0;
    }

    QString id() override { return m_name; }
    int32_t Init() override { return 0; }
    int32_t Fini() override { return 0; }
    int32_t RecvFromNetwork(ProtocolPtr) override { return 0; }

private:
    QString m_name;
};
