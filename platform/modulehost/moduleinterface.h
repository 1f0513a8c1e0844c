#pragma once

// Interfaces every module of the classroom host implements. The slot order is part of the
// contract between the host and the modules it loads, so new operations go at the end only.

#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>

// A message from the classroom network; modules that speak no network protocol ignore it.
class Protocol
{
public:
    virtual ~Protocol() = default;
};
using ProtocolPtr = std::shared_ptr<Protocol>;

class ReferenceInterface
{
public:
    virtual long AddRef() = 0;
    virtual long Release() = 0;

protected:
    virtual ~ReferenceInterface() = default;
};

class ModuleInterface : public ReferenceInterface
{
public:
    virtual QString id() = 0;
    virtual int32_t Init() = 0;
    virtual int32_t Fini() = 0;
    virtual int32_t RecvFromNetwork(ProtocolPtr message) = 0;
    virtual int32_t Notify(const QString &name, QVariant *payload) = 0;
};

// Reference counting over a 32-bit counter. The object deletes itself through its virtual
// destructor when the last reference is released.
template<class T>
class Reference : public T
{
public:
    long AddRef() override
    {
        const uint32_t previous = m_refCount.fetch_add(1);
        return previous + 1 == 0 ? 0 : 1;
    }

    long Release() override
    {
        if (m_refCount.fetch_sub(1) == 1) {
            delete this;
            return 0;
        }
        return 1;
    }

    uint32_t refCount() const { return m_refCount.load(); }

protected:
    Reference() = default;
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

private:
    std::atomic<uint32_t> m_refCount{0};
};
