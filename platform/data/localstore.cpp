/*
 * Reads and writes the local database given by DataStore::local(): the user's teaching cases kept
 * on this computer in local_cases, and three view tables that remember, per user and list kind,
 * the last grade and subject, the book for each grade and subject, and the folder for each book.
 * Each function first checks that the connection is open and then runs one prepared statement
 * through execPrepared. The case functions return a count of the rows read or changed, or -1 on
 * failure; the view functions return false both on failure and when nothing is remembered. Times
 * are stored as milliseconds since the epoch, and resources as JSON text.
 */
#include "localstore.h"

#include "datastore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <algorithm>

namespace LocalStore {
namespace {

// Qt binds a null QString as SQL NULL; text columns hold '' for "none".
QString text(const QString &value)
{
    // Turns a null QString into an empty one, so that the writes and the lookups bind the same ''
    // for "none".
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant timeValue(const QDateTime &time)
{
    // An invalid time is stored as a typed SQL NULL; a valid one as milliseconds since the epoch.
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch()) : QVariant(QVariant::LongLong);
}

QDateTime timeOf(const QVariant &value)
{
    // The inverse of timeValue: NULL reads back as an invalid QDateTime.
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

// Stores the resources as one compact JSON array, with keys guid, kind, order, name and file for
// each entry; resourcesOf must read the same keys.
QString resourcesText(const QVector<TeachCaseResourceEntry> &resources)
{
    QJsonArray array;
    for (const TeachCaseResourceEntry &entry : resources) {
        array.append(QJsonObject{{QStringLiteral("guid"), entry.guid.toString()},
                                 {QStringLiteral("kind"), entry.kind},
                                 {QStringLiteral("order"), entry.order},
                                 {QStringLiteral("name"), entry.name},
                                 {QStringLiteral("file"), entry.fileGuid.toString()}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QVector<TeachCaseResourceEntry> resourcesOf(const QString &text)
{
    QVector<TeachCaseResourceEntry> resources;
    // Text that is not a JSON array yields an empty list. Missing keys give null uuids, 0 or empty
    // names, so an old or damaged row still loads.
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject object = value.toObject();
        TeachCaseResourceEntry entry;
        entry.guid = QUuid(object.value(QStringLiteral("guid")).toString());
        entry.kind = object.value(QStringLiteral("kind")).toInt();
        entry.order = object.value(QStringLiteral("order")).toInt();
        entry.name = object.value(QStringLiteral("name")).toString();
        entry.fileGuid = QUuid(object.value(QStringLiteral("file")).toString());
        resources.append(entry);
    }
    return resources;
}

// readCase reads these columns by position, so their order must match its indexes. The trailing
// space lets a WHERE clause be appended directly.
const char kCaseSelect[] =
    "SELECT guid, case_guid, folder_guid, name, duration, local_time, edit_time, create_time, "
    "grade_code, grade_text, subject_code, subject_text, remark, resources FROM local_cases ";

TeachCaseLocalItemPtr readCase(const QSqlQuery &query)
{
    auto item = TeachCaseLocalItemPtr::create();
    item->guid = QUuid(query.value(0).toString());
    item->caseGuid = QUuid(query.value(1).toString());
    item->folderGuid = QUuid(query.value(2).toString());
    item->name = query.value(3).toString();
    item->duration = query.value(4).toInt();
    item->localTime = timeOf(query.value(5));
    item->editTime = timeOf(query.value(6));
    item->createTime = timeOf(query.value(7));
    item->gradeCode = query.value(8).toString();
    item->gradeText = query.value(9).toString();
    item->subjectCode = query.value(10).toString();
    item->subjectText = query.value(11).toString();
    item->remark = query.value(12).toString();
    item->resources = resourcesOf(query.value(13).toString());
    return item;
}

// The number of rows the statement changed, 0 when none matched, and -1 when execPrepared fails.
int changeCount(QSqlQuery &query)
{
    return execPrepared(query) ? query.numRowsAffected() : -1;
}

} // namespace

int listCases(qint32 userId, TeachCaseLocalItemList &out)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    // A forward-only query is enough for a single pass over the rows.
    query.setForwardOnly(true);
    query.prepare(QLatin1String(kCaseSelect)
                  + QStringLiteral("WHERE user_id = ? ORDER BY edit_time DESC"));
    query.addBindValue(userId);
    if (!execPrepared(query))
        return -1;
    int count = 0;
    while (query.next()) {
        out.append(readCase(query));
        ++count;
    }
    return count;
}

int findCase(qint32 userId, const QUuid &guid, TeachCaseLocalItem &out)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    query.prepare(QLatin1String(kCaseSelect)
                  + QStringLiteral("WHERE user_id = ? AND (guid = ? OR case_guid = ?)"));
    query.addBindValue(userId);
    query.addBindValue(guid.toString());
    query.addBindValue(guid.toString());
    if (!execPrepared(query))
        return -1;
    // No match: 0, and out is left as it was.
    if (!query.next())
        return 0;
    out = *readCase(query);
    return 1;
}

int updateCase(qint32 userId, const TeachCaseLocalItem &item)
{
    // The guid is the row's key, so a null one is refused before any write.
    if (item.guid.isNull())
        return -1;
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    const QDateTime now = QDateTime::currentDateTime();
    // Missing times are filled in: create time defaults to now, edit time to the create time, and
    // local time to now. For example, a new item with no times gets all three set to the same
    // moment.
    const QDateTime created = item.createTime.isValid() ? item.createTime : now;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO local_cases(guid, user_id, case_guid, folder_guid, name, duration, "
        "local_time, edit_time, create_time, grade_code, grade_text, subject_code, subject_text, "
        "remark, resources) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(item.guid.toString());
    query.addBindValue(userId);
    // A case with no case guid stands for itself, so findCase, renameCase and deleteCase still
    // find it when given either guid.
    query.addBindValue((item.caseGuid.isNull() ? item.guid : item.caseGuid).toString());
    // A null folder is stored as SQL NULL rather than as the string form of a null uuid.
    query.addBindValue(item.folderGuid.isNull() ? QVariant(QVariant::String)
                                                : QVariant(item.folderGuid.toString()));
    query.addBindValue(text(item.name));
    query.addBindValue(item.duration);
    // A local case is on this computer by definition.
    query.addBindValue(timeValue(item.localTime.isValid() ? item.localTime : now));
    query.addBindValue(timeValue(item.editTime.isValid() ? item.editTime : created));
    query.addBindValue(timeValue(created));
    query.addBindValue(text(item.gradeCode));
    query.addBindValue(text(item.gradeText));
    query.addBindValue(text(item.subjectCode));
    query.addBindValue(text(item.subjectText));
    query.addBindValue(text(item.remark));
    query.addBindValue(resourcesText(item.resources));
    // INSERT OR REPLACE writes the whole row, so every column is bound here and none is left at an
    // older value.
    return execPrepared(query) ? 1 : -1;
}

int renameCase(qint32 userId, const QUuid &guid, const QString &name)
{
    // Blank names, even ones made only of whitespace, are refused.
    if (name.trimmed().isEmpty())
        return -1;
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE local_cases SET name = ?, edit_time = ? WHERE user_id = ? "
                                 "AND (guid = ? OR case_guid = ?)"));
    query.addBindValue(name);
    // The rename counts as an edit, so the case moves to the top of listCases.
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(userId);
    query.addBindValue(guid.toString());
    query.addBindValue(guid.toString());
    return changeCount(query);
}

int deleteCase(qint32 userId, const QUuid &guid)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    // A guid can match several rows through case_guid; all of them are deleted, and the count says
    // how many.
    query.prepare(QStringLiteral(
        "DELETE FROM local_cases WHERE user_id = ? AND (guid = ? OR case_guid = ?)"));
    query.addBindValue(userId);
    query.addBindValue(guid.toString());
    query.addBindValue(guid.toString());
    return changeCount(query);
}

bool viewHistory(qint32 userId, qint32 listKind, QString &gradeCode, QString &subjectCode)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT grade_code, subject_code FROM view_history WHERE user_id "
                                 "= ? AND list_kind = ?"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    // False both when the query fails and when nothing is remembered; in both cases the outputs
    // are left untouched.
    if (!execPrepared(query) || !query.next())
        return false;
    gradeCode = query.value(0).toString();
    subjectCode = query.value(1).toString();
    return true;
}

bool updateViewHistory(qint32 userId,
                       qint32 listKind,
                       const QString &gradeCode,
                       const QString &subjectCode)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    // INSERT OR REPLACE overwrites a row that clashes on the table's unique key instead of
    // failing, so repeated calls just update what is remembered.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO view_history(user_id, list_kind, "
                                 "grade_code, subject_code) VALUES(?, ?, ?, ?)"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    query.addBindValue(text(gradeCode));
    query.addBindValue(text(subjectCode));
    return execPrepared(query);
}

bool viewBook(qint32 userId,
              qint32 listKind,
              const QString &gradeCode,
              const QString &subjectCode,
              QUuid &bookGuid)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT book_guid FROM view_book WHERE user_id = ? AND list_kind "
                                 "= ? AND grade_code = ? AND subject_code = ?"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    // The grade and subject pass through text() as they did when written, so a null code finds the
    // row stored with ''.
    query.addBindValue(text(gradeCode));
    query.addBindValue(text(subjectCode));
    if (!execPrepared(query) || !query.next())
        return false;
    bookGuid = QUuid(query.value(0).toString());
    return true;
}

bool updateViewBook(qint32 userId,
                    qint32 listKind,
                    const QString &gradeCode,
                    const QString &subjectCode,
                    const QUuid &bookGuid)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO view_book(user_id, list_kind, grade_code, "
                                 "subject_code, book_guid) VALUES(?, ?, ?, ?, ?)"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    query.addBindValue(text(gradeCode));
    query.addBindValue(text(subjectCode));
    // The book guid is stored in its string form, and viewBook and viewFolder compare against that
    // same form.
    query.addBindValue(bookGuid.toString());
    return execPrepared(query);
}

bool viewFolder(qint32 userId,
                qint32 listKind,
                const QString &gradeCode,
                const QString &subjectCode,
                const QUuid &bookGuid,
                QUuid &folderGuid)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT folder_guid FROM view_folder WHERE user_id = ? AND "
                                 "list_kind = ? AND grade_code = ? AND subject_code = ? AND "
                                 "book_guid = ?"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    query.addBindValue(text(gradeCode));
    query.addBindValue(text(subjectCode));
    // The folder remembered is specific to the user, list kind, grade, subject and book together.
    query.addBindValue(bookGuid.toString());
    if (!execPrepared(query) || !query.next())
        return false;
    folderGuid = QUuid(query.value(0).toString());
    return true;
}

bool updateViewFolder(qint32 userId,
                      qint32 listKind,
                      const QString &gradeCode,
                      const QString &subjectCode,
                      const QUuid &bookGuid,
                      const QUuid &folderGuid)
{
    QSqlDatabase db = DataStore::local();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO view_folder(user_id, list_kind, "
                                 "grade_code, subject_code, book_guid, folder_guid) VALUES(?, ?, "
                                 "?, ?, ?, ?)"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    query.addBindValue(text(gradeCode));
    query.addBindValue(text(subjectCode));
    query.addBindValue(bookGuid.toString());
    // The folder guid is written as a string even when null, unlike updateCase, which stores a
    // null folder as SQL NULL.
    query.addBindValue(folderGuid.toString());
    return execPrepared(query);
}

} // namespace LocalStore
