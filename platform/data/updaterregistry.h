/*
 * Keeps one heap object of T per user id in a static hash, made on the first instance() call for
 * that id and deleted by release() or freeAll(). The macro gives a class four static functions
 * that all forward to that class's registry, so each class has its own map.
 */
#pragma once

// Per-user singletons of one updater class. Used only inside the data layer's sources, so each
// registry exists once in the process.

#include <QHash>

#include <utility>

template<class T>
class UpdaterRegistry
{
public:
    static T *instance(qint32 userId)
    {
        // operator[] inserts a null pointer for a new id, and assigning through this reference
        // stores the new object without a second lookup.
        T *&updater = map()[userId];
        if (!updater)
            updater = new T(userId);
        return updater;
    }
    // take() removes the entry and returns its pointer; for an unknown id it returns null, and
    // deleting null does nothing.
    static void release(qint32 userId) { delete map().take(userId); }
    static void freeAll()
    {
        // The map is emptied before any destructor runs. A destructor that calls instance() then
        // gets a fresh object that stays registered.
        const QHash<qint32, T *> all = std::exchange(map(), {});
        qDeleteAll(all);
    }
    // Unlike instance(), this never creates an entry.
    static bool has(qint32 userId) { return map().contains(userId); }

private:
    // A function-local static is built on first use, so no ordering between static initialisers of
    // different sources matters.
    static QHash<qint32, T *> &map()
    {
        static QHash<qint32, T *> updaters;
        return updaters;
    }
};

#define DATA_UPDATER_INSTANCES_DEFINE(Class)                                                       \
    Class *Class::UpdaterInstance(qint32 userId)                                                   \
    {                                                                                              \
        return UpdaterRegistry<Class>::instance(userId);                                           \
    }                                                                                              \
    void Class::ReleaseInstance(qint32 userId)                                                     \
    {                                                                                              \
        UpdaterRegistry<Class>::release(userId);                                                   \
    }                                                                                              \
    void Class::FreeAllInstance()                                                                  \
    {                                                                                              \
        UpdaterRegistry<Class>::freeAll();                                                         \
    }                                                                                              \
    bool Class::HasInstance(qint32 userId)                                                         \
    {                                                                                              \
        return UpdaterRegistry<Class>::has(userId);                                                \
    }
