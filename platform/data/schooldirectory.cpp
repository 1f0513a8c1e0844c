/*
 * Reads the school's users, classes, code tables, textbooks, chapters and questions from the
 * school store, each inside DataStore::withServer. Every list reader notes the output's starting
 * size and cuts the list back to it at the start of each run of its lambda. This lets callers pass
 * a non-empty list, and a retried run leaves no duplicate rows. Optional grade, subject and book
 * filters use the pattern "? = '' OR column = ?", so each value is bound twice, and an empty value
 * matches everything.
 */
#include "schooldirectory.h"

#include "datastore.h"
#include "schoolsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace {

// Qt binds a null QString as SQL NULL; codes compare as text, so an absent code is ''.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

bool prepareOn(QSqlQuery &query, const QString &sql)
{
    // Forward-only lets the driver step through rows without caching them; every reader below only
    // calls next.
    query.setForwardOnly(true);
    return query.prepare(sql);
}

// Column positions follow kQuestionSelect. options is a JSON array of strings; a value that is not
// an array gives no options.
QuestionItemPtr readQuestion(const QSqlQuery &query)
{
    auto item = QuestionItemPtr::create();
    item->guid = QUuid(query.value(0).toString());
    item->fileGuid = QUuid(query.value(1).toString());
    item->type = query.value(2).toInt();
    item->name = query.value(3).toString();
    item->gradeCode = query.value(4).toString();
    item->gradeName = query.value(5).toString();
    item->subjectCode = query.value(6).toString();
    item->subjectName = query.value(7).toString();
    item->content = query.value(8).toString();
    for (const QJsonValue &option : QJsonDocument::fromJson(query.value(9).toByteArray()).array())
        item->options.append(option.toString());
    item->answer = query.value(10).toString();
    item->answerMask = query.value(11).toInt();
    item->analysis = query.value(12).toString();
    return item;
}

// Ends with a space so a WHERE clause can be appended directly. Its thirteen columns must stay in
// readQuestion's order. The LEFT JOINs keep a question whose grade or subject code has no row,
// which then gets an empty name.
const char kQuestionSelect[] =
    "SELECT q.guid, q.file_guid, q.type, q.name, q.grade_code, g.name, q.subject_code, s.name, "
    "q.content, q.options, q.answer, q.answer_mask, q.analysis FROM questions q "
    "LEFT JOIN grades g ON g.code = q.grade_code LEFT JOIN subjects s ON s.code = q.subject_code ";

// Shared by grades and subjects. Rows are ordered by sort, then code, and no error message is
// passed out.
bool codeNames(const QString &table, QVector<CodeNamePair> &out)
{
    // A second try after a reconnection starts the answer again.
    const int first = out.size();
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            out.resize(first);
            QSqlQuery query(db);
            // The table name is one of two fixed words chosen below, never outside input.
            if (!prepareOn(
                    query,
                    QStringLiteral("SELECT code, name FROM %1 ORDER BY sort, code").arg(table))
                || !execPrepared(query))
                return false;
            while (query.next())
                out.append({query.value(0).toString(), query.value(1).toString()});
            return true;
        },
        nullptr);
}

} // namespace

// The only reader here that passes errorMessage through to withServer. Users are ordered by role,
// then id.
bool SchoolDirectory::users(QVector<SchoolUser> &out, QString *errorMessage)
{
    // A second try after a reconnection starts the answer again.
    const int first = out.size();
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            out.resize(first);
            QSqlQuery query(db);
            if (!prepareOn(query,
                           QStringLiteral("SELECT id, name, role FROM users ORDER BY role, id"))
                || !execPrepared(query))
                return false;
            while (query.next())
                out.append(
                    {query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
            return true;
        },
        errorMessage);
}

// out is written only when the row is found; an unknown id returns false and leaves out as it was.
bool SchoolDirectory::user(qint32 userId, SchoolUser &out)
{
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            QSqlQuery query(db);
            prepareOn(query, QStringLiteral("SELECT id, name, role FROM users WHERE id = ?"));
            query.addBindValue(userId);
            if (!execPrepared(query) || !query.next())
                return false;
            out = {query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()};
            return true;
        },
        nullptr);
}

// Returns an empty array both when the school is not reached and when the user is missing.
// infoTime is set only when the row is found, from stored epoch milliseconds.
QByteArray SchoolDirectory::headPicture(qint32 userId, QDateTime *infoTime)
{
    QByteArray picture;
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        prepareOn(query, QStringLiteral("SELECT head_picture, info_time FROM users WHERE id = ?"));
        query.addBindValue(userId);
        if (!execPrepared(query) || !query.next())
            return false;
        if (infoTime)
            *infoTime = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong());
        picture = query.value(0).toByteArray();
        return true;
    });
    return picture;
}

bool SchoolDirectory::classesOf(qint32 userId, QVector<SchoolClass> &out)
{
    // A second try after a reconnection starts the answer again.
    const int first = out.size();
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            out.resize(first);
            QSqlQuery query(db);
            // Only classes the user belongs to through class_members, ordered by class id.
            prepareOn(
                query,
                QStringLiteral("SELECT c.id, c.name, c.school_name, c.grade_code FROM classes "
                               "c JOIN class_members m ON m.class_id = c.id WHERE m.user_id = "
                               "? ORDER BY c.id"));
            query.addBindValue(userId);
            if (!execPrepared(query))
                return false;
            while (query.next()) {
                out.append({query.value(0).toInt(),
                            query.value(1).toString(),
                            query.value(2).toString(),
                            query.value(3).toString()});
            }
            return true;
        },
        nullptr);
}

bool SchoolDirectory::grades(QVector<CodeNamePair> &out)
{
    return codeNames(QStringLiteral("grades"), out);
}

bool SchoolDirectory::subjects(QVector<CodeNamePair> &out)
{
    return codeNames(QStringLiteral("subjects"), out);
}

bool SchoolDirectory::books(const QString &gradeCode,
                            const QString &subjectCode,
                            BookResourceInfos &out)
{
    // A second try after a reconnection starts the answer again.
    const int first = out.size();
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            out.resize(first);
            QSqlQuery query(db);
            prepareOn(
                query,
                QStringLiteral("SELECT guid, name, grade_code, subject_code, page_count, "
                               "pages_dir FROM textbooks WHERE (? = '' OR grade_code = ?) AND "
                               "(? = '' OR subject_code = ?) ORDER BY sort, name"));
            // text turns a null code into '', so an absent filter matches every book.
            query.addBindValue(text(gradeCode));
            query.addBindValue(text(gradeCode));
            query.addBindValue(text(subjectCode));
            query.addBindValue(text(subjectCode));
            if (!execPrepared(query))
                return false;
            const QString school = SchoolSettings::schoolDir();
            while (query.next()) {
                BookResourceInfo book;
                book.guid = QUuid(query.value(0).toString());
                book.name = query.value(1).toString();
                book.gradeCode = query.value(2).toString();
                book.subjectCode = query.value(3).toString();
                book.pageCount = query.value(4).toInt();
                // pagesDir is the school directory, a slash and the stored folder. For example,
                // "/srv/school" and "books/a" give "/srv/school/books/a".
                book.pagesDir = school + QLatin1Char('/') + query.value(5).toString();
                out.append(book);
            }
            return true;
        },
        nullptr);
}

bool SchoolDirectory::chapters(const QString &gradeCode,
                               const QString &subjectCode,
                               const QUuid &bookGuid,
                               ChapterInfos &out)
{
    // A second try after a reconnection starts the answer again.
    const int first = out.size();
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            out.resize(first);
            QSqlQuery query(db);
            prepareOn(query,
                      QStringLiteral(
                          "SELECT ch.guid, ch.parent_guid, ch.book_guid, ch.name, ch.level, "
                          "ch.sort, ch.first_page, ch.last_page FROM chapters ch JOIN textbooks "
                          "b ON b.guid = ch.book_guid WHERE (? = '' OR b.grade_code = ?) AND "
                          "(? = '' OR b.subject_code = ?) AND (? = '' OR b.guid = ?) ORDER BY "
                          "b.sort, ch.level, ch.sort"));
            // A null book guid becomes a null string, which text turns into '', so no book filter
            // applies. A set guid is bound in QUuid's braced text form.
            const QString book = bookGuid.isNull() ? QString() : bookGuid.toString();
            // Binds grade, subject and book twice each, in the order of the three filter pairs in
            // the SQL.
            for (const QString &value : {gradeCode, subjectCode, book}) {
                query.addBindValue(text(value));
                query.addBindValue(text(value));
            }
            if (!execPrepared(query))
                return false;
            while (query.next()) {
                ChapterInfo chapter;
                chapter.guid = QUuid(query.value(0).toString());
                chapter.parentGuid = QUuid(query.value(1).toString());
                chapter.bookGuid = QUuid(query.value(2).toString());
                chapter.name = query.value(3).toString();
                chapter.level = query.value(4).toInt();
                chapter.order = query.value(5).toInt();
                chapter.firstPage = query.value(6).toInt();
                chapter.lastPage = query.value(7).toInt();
                out.append(chapter);
            }
            return true;
        },
        nullptr);
}

bool SchoolDirectory::questions(const QVector<QUuid> &ids, QuestionItemList &out)
{
    // A second try after a reconnection starts the answer again.
    const int first = out.size();
    return DataStore::withServer(
        [&](QSqlDatabase &db) {
            out.resize(first);
            // One query per id keeps the caller's order. An id with no row is skipped; a failed
            // query fails the whole run.
            for (const QUuid &id : ids) {
                QSqlQuery query(db);
                prepareOn(query,
                          QLatin1String(kQuestionSelect) + QStringLiteral("WHERE q.guid = ?"));
                query.addBindValue(id.toString());
                if (!execPrepared(query))
                    return false;
                if (!query.next())
                    continue;
                QuestionItemPtr item = readQuestion(query);
                // Sub-questions are read only for composite questions, ordered by sort, and their
                // own sub-questions are not looked up.
                if (item->type == QuestionType::Composite) {
                    QSqlQuery subs(db);
                    prepareOn(subs,
                              QLatin1String(kQuestionSelect)
                                  + QStringLiteral("WHERE q.parent_guid = ? ORDER BY q.sort"));
                    subs.addBindValue(id.toString());
                    if (!execPrepared(subs))
                        return false;
                    while (subs.next())
                        item->subQuestions.append(readQuestion(subs));
                }
                out.append(item);
            }
            return true;
        },
        nullptr);
}
