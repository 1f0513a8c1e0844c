/*
 * Keeps each module name's factory and created module under one mutex. QueryModule creates a
 * module lazily and records the order of creation; BroadcastNotify walks that order forwards and
 * releaseAll walks it backwards. Factories, Notify and Release always run with the lock released,
 * and a reference taken while locked keeps a module alive across the call.
 */
#include "modulemanager.h"

#include <QLibrary>
#include <QMutexLocker>

// Entry point for a module library's static initialiser, routed to the process-wide manager.
bool RegisterModule(const QString &name, ModuleFactory factory)
{
    return ModuleManager::instance().registerFactory(name, factory);
}

ModuleManager &ModuleManager::instance()
{
    static ModuleManager manager;
    return manager;
}

bool ModuleManager::registerFactory(const QString &name, ModuleFactory factory)
{
    // An empty name or null factory is refused and nothing is inserted.
    if (name.isEmpty() || !factory)
        return false;
    QMutexLocker lock(&m_mutex);
    // operator[] adds an empty entry for a new name.
    Entry &entry = m_entries[name];
    // Once the module exists, re-registering succeeds only with the very same factory. Before
    // that, the new factory replaces the old one.
    if (entry.module)
        return entry.factory == factory;
    entry.factory = factory;
    return true;
}

void ModuleManager::unregisterModule(const QString &name)
{
    ModuleInterface *module = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(name);
        if (it == m_entries.end())
            return;
        module = it->module;
        m_entries.erase(it);
        // Without this, broadcast and releaseAll would look up the erased name.
        m_creationOrder.removeAll(name);
    }
    // Outside the lock: a module's destructor may look other modules up.
    if (module)
        module->Release();
}

int32_t ModuleManager::QueryModule(const QString &name, ModuleInterface **module)
{
    if (!module)
        return kFactoryFailed;
    *module = nullptr;
    ModuleFactory factory = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(name);
        if (it == m_entries.end())
            return kNotRegistered;
        if (it->module) {
            it->module->AddRef();
            *module = it->module;
            return 0;
        }
        factory = it->factory;
    }

    // The factory runs unlocked (it may register or look up other modules); it hands over the
    // first reference, which the manager keeps for itself.
    ModuleInterface *created = nullptr;
    // A negative result and a null module both count as failure. Nothing is stored, so the next
    // query calls the factory again.
    if (factory(&created) < 0 || !created)
        return kFactoryFailed;

    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(name);
    // The name was unregistered while the factory ran, so the new module's only reference is
    // dropped, outside the lock.
    if (it == m_entries.end()) {
        lock.unlock();
        created->Release();
        return kNotRegistered;
    }
    // If another thread stored a module for this name meanwhile, that one stays the entry's
    // module.
    if (!it->module) {
        it->module = created;
        m_creationOrder.append(name);
    }
    // This reference is the caller's; the manager keeps the factory's.
    it->module->AddRef();
    *module = it->module;
    return 0;
}

void ModuleManager::BroadcastNotify(const QString &name, QVariant *payload)
{
    QList<ModuleInterface *> modules;
    {
        QMutexLocker lock(&m_mutex);
        for (const QString &moduleName : qAsConst(m_creationOrder)) {
            ModuleInterface *module = m_entries.value(moduleName).module;
            if (module) {
                module->AddRef();
                modules.append(module);
            }
        }
    }
    // A module that is unregistered during this loop stays alive until its Release here.
    for (ModuleInterface *module : qAsConst(modules)) {
        module->Notify(name, payload);
        module->Release();
    }
}

bool ModuleManager::isRegistered(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.contains(name);
}

bool ModuleManager::isCreated(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.value(name).module != nullptr;
}

QStringList ModuleManager::registeredNames() const
{
    QMutexLocker lock(&m_mutex);
    // Includes names whose module is not created yet. Hash order is arbitrary, hence the sort.
    QStringList names = m_entries.keys();
    names.sort();
    return names;
}

void ModuleManager::releaseAll()
{
    QList<ModuleInterface *> modules;
    {
        QMutexLocker lock(&m_mutex);
        // Latest created is released first. Factories stay registered, so a later query creates
        // the module anew.
        for (int i = m_creationOrder.size() - 1; i >= 0; --i) {
            Entry &entry = m_entries[m_creationOrder.at(i)];
            if (entry.module)
                modules.append(entry.module);
            entry.module = nullptr;
        }
        m_creationOrder.clear();
    }
    for (ModuleInterface *module : qAsConst(modules))
        module->Release();
}

bool loadModuleLibrary(const QString &path, QString *errorMessage)
{
    // The library stays loaded for the life of the process: its registered factory and the
    // objects it made point into it.
    QLibrary library(path);
    // The library's symbols become available to libraries loaded after it.
    library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (!library.load()) {
        if (errorMessage)
            *errorMessage = library.errorString();
        return false;
    }
    // QLibrary's destructor does not unload the library.
    return true;
}
