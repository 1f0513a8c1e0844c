#pragma once

// The process-wide module host: modules register a factory under a name when their library is
// loaded, and are created on first lookup. The host and every module share this one registry,
// which is why it lives in its own shared library.

#include "moduleinterface.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

using ModuleFactory = int32_t (*)(ModuleInterface **module);

// Registers `factory` under `name`. A second registration of the same name replaces the factory
// of a module that has not been created yet and is refused (false) otherwise.
bool RegisterModule(const QString &name, ModuleFactory factory);

class ModuleManager
{
public:
    static ModuleManager &instance();

    bool registerFactory(const QString &name, ModuleFactory factory);
    // Forgets a name: releases the manager's reference on its module, if created.
    void unregisterModule(const QString &name);

    // Creates the module through its factory on first use and takes a reference for the caller,
    // who releases it. Negative when no module of that name is registered or its factory fails.
    int32_t QueryModule(const QString &name, ModuleInterface **module);

    // Calls Notify on every module created so far, in the order of creation.
    void BroadcastNotify(const QString &name, QVariant *payload);

    bool isRegistered(const QString &name) const;
    bool isCreated(const QString &name) const;
    QStringList registeredNames() const;

    // Releases the manager's reference on every created module (host shutdown).
    void releaseAll();

    static constexpr int32_t kNotRegistered = -1;
    static constexpr int32_t kFactoryFailed = -2;

private:
    ModuleManager() = default;

    struct Entry
    {
        ModuleFactory factory = nullptr;
        ModuleInterface *module = nullptr;
    };
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    QStringList m_creationOrder;
};

#define g_module_manager (&ModuleManager::instance())

// Loads a module library with QLibrary; its static initialiser registers the module.
// Returns false with the loader's reason when the library cannot be loaded.
bool loadModuleLibrary(const QString &path, QString *errorMessage);
