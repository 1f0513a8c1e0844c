#pragma once

// A fresh school store (with the demo school) in a temporary folder, and helpers that run the
// data layer's server operations to their answer.

#include "casedataupdaters.h"
#include "caseupdaters.h"
#include "datastore.h"
#include "dataworker.h"
#include "demoschool.h"
#include "folderupdater.h"
#include "guidancedata.h"
#include "schoolsettings.h"
#include "testdatalocation.h"
#include "testschoolserver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class SchoolFixture
{
public:
    SchoolFixture() { reset(); }
    ~SchoolFixture() { dropServerSchool(); }

    // A new, empty school (a folder, or on the PostgreSQL run a database of its own with its
    // files in a folder); every updater of the last one is gone.
    void reset()
    {
        freeUpdaters();
        dropServerSchool();
        m_school = std::make_unique<QTemporaryDir>();
        if (TestSchoolServer::wanted() && TestSchoolServer::missing().isEmpty()) {
            m_server = TestSchoolServer::createSchool(&m_error);
            // A server run that quietly fell back to a folder would pass without testing the
            // server at all.
            if (m_server.isEmpty())
                qFatal("test: no school on the server: %s", qPrintable(m_error));
        }
        use();
    }

    // Makes this the school the data layer uses (again).
    void use()
    {
        if (m_server.isEmpty()) {
            SchoolSettings::setSchoolDir(m_school->path());
            return;
        }
        SchoolSettings::setSchool(m_server, &m_error);
        SchoolSettings::setFilesRoot(m_school->path());
    }

    // The school named as a helper process's arguments: the school, then its files' folder.
    QStringList arguments() const { return {school(), schoolDir()}; }
    // The other side: uses the school named by arguments().
    static void useArguments(const QString &school, const QString &files)
    {
        QString ignored;
        SchoolSettings::setSchool(school, &ignored);
        if (SchoolSettings::isServer())
            SchoolSettings::setFilesRoot(files);
    }

    bool populate()
    {
        QString error;
        const bool ok = DemoSchool::populate(&error);
        if (!ok)
            qWarning().noquote() << error;
        return ok;
    }

    // The school's folder: the store and its files, or on the server run the files alone.
    QString schoolDir() const { return m_school->path(); }
    // What a host's --school names: the folder or the server address.
    QString school() const { return m_server.isEmpty() ? m_school->path() : m_server; }
    bool onServer() const { return !m_server.isEmpty(); }

    static void freeUpdaters()
    {
        UserGuidanceUpdater::FreeAllInstance();
        UserSendGuidanceUpdater::FreeAllInstance();
        UserSendGuidanceDataUpdater::FreeAllInstance();
        UserReceiveGuidanceUpdater::FreeAllInstance();
        UserReceiveGuidanceDataUpdater::FreeAllInstance();
        FolderUpdater::FreeAllInstance();
    }

private:
    void dropServerSchool()
    {
        if (m_server.isEmpty())
            return;
        // The connections of this thread and the data worker go first.
        DataWorker::instance().stop();
        DataStore::closeThreadConnections();
        TestSchoolServer::dropSchool(m_server);
        m_server.clear();
    }

    TestDataLocation m_data;
    std::unique_ptr<QTemporaryDir> m_school;
    QString m_server;
    QString m_error;
};

namespace SchoolOps {

inline TeachingCaseItemPtr
newCase(qint32 teacher, const QString &name, const QUuid &folder = QUuid())
{
    auto item = TeachingCaseItemPtr::create();
    item->guid = QUuid::createUuid();
    item->name = name;
    item->gradeCode = QStringLiteral("07");
    item->remark = QStringLiteral("备注");
    item->userId = teacher;
    item->folderGuid = folder;
    item->duration = 95;
    item->resources = {{TeachingCaseResourceKind::Lesson, QUuid::createUuid(), 0}};
    return item;
}

// Runs one operation and returns the result it reports (-1 when no answer came).
template<class Item, class Signal, class Call>
qint32
answer(GuidanceData &data, Signal signal, Call call, QSharedPointer<Item> *reported = nullptr)
{
    QSignalSpy spy(&data, signal);
    call();
    if (!spy.wait(10000) && spy.isEmpty())
        return -1;
    if (reported)
        *reported = spy.first().at(2).template value<QSharedPointer<Item>>();
    return spy.first().at(1).toInt();
}

inline qint32 create(GuidanceData &data, TeachingCaseItemPtr item)
{
    return answer<TeachingCaseItem>(
        data, &GuidanceData::OnGuidanceCreate, [&] { data.CreateGuidance(0, item); });
}

inline qint32 publish(GuidanceData &data,
                      qint32 teacher,
                      const QUuid &caseGuid,
                      const QSet<qint32> &classes,
                      qint32 mode = 0)
{
    auto item = TeachingCasePublishItemPtr::create();
    item->userId = teacher;
    item->caseGuid = caseGuid;
    item->publishGuid = QUuid::createUuid();
    item->caseName = QString();
    item->publishMode = mode;
    item->classIds = classes;
    return answer<TeachingCasePublishItem>(
        data, &GuidanceData::OnGuidancePublish, [&] { data.PublishGuidance(0, item); });
}

inline qint32 submit(GuidanceData &data, qint32 student, const QUuid &delivery)
{
    auto item = TeachingCaseSubmitItemPtr::create();
    item->userId = student;
    item->caseId = delivery;
    item->playSeconds = 80;
    item->coveredSeconds = 60;
    return answer<TeachingCaseSubmitItem>(
        data, &GuidanceData::OnGuidanceSubmit, [&] { data.SubmitGuidance(0, item); });
}

// The student's received record of a case, or null.
inline TeachCaseLocalItemPtr received(qint32 student, const QUuid &caseGuid, qint32 kind)
{
    GuidanceData data(student);
    TeachCaseLocalItemPtr item;
    data.GetUserGuidancebyGuid(student, caseGuid, kind, item);
    return item;
}

inline QStringList names(const TeachCaseLocalItemListPtr &list)
{
    QStringList result;
    for (const TeachCaseLocalItemPtr &item : *list)
        result.append(item->name);
    return result;
}

} // namespace SchoolOps
