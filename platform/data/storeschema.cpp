/*
 * Holds the ordered schema migrations of the school store and of each computer's local store, each
 * migration being a list of SQL statements that brings a store up by one version. Each function
 * builds its table once, on its first call, as a function-local static and returns a reference to
 * it, so every caller reads the same lists and nothing is rebuilt. A list's index plus one is the
 * version it leads to: the school store's four lists end at version 4 and the local store's three
 * at version 3. Statements are written in SQLite's words (INTEGER, BLOB, AUTOINCREMENT), the form
 * StoreBackend::schemaStatement takes for PostgreSQL.
 */
#include "storeschema.h"

namespace StoreSchema {

// Migration 1 lays down the whole first school schema, 2 adds messages and their receivers, 3 the
// question view's answers, notes and favorites, and 4 the watched stretches and attachment clicks.
// A store that reads version 2, for example, runs only the lists at indexes 2 and 3, so a
// statement edited in a list it has already run never reaches it. Tables keyed by (user_id,
// question_guid, sub_guid) rely on sub_guid defaulting to '' so that a plain question still has a
// complete, non-null key.
const QVector<QStringList> &serverMigrations()
{
    // Times are milliseconds since the epoch (UTC); guids are brace-form text.
    static const QVector<QStringList> migrations = {
        {
            QStringLiteral("CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                           "role INTEGER NOT NULL, head_picture BLOB, info_time INTEGER NOT NULL "
                           "DEFAULT 0)"),
            QStringLiteral("CREATE TABLE grades(code TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "sort INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE subjects(code TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "sort INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE classes(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                           "school_name TEXT NOT NULL DEFAULT '', grade_code TEXT NOT NULL "
                           "DEFAULT '')"),
            QStringLiteral("CREATE TABLE class_members(class_id INTEGER NOT NULL, user_id INTEGER "
                           "NOT NULL, PRIMARY KEY(class_id, user_id))"),
            QStringLiteral("CREATE INDEX class_members_user ON class_members(user_id)"),
            QStringLiteral("CREATE TABLE textbooks(guid TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "grade_code TEXT NOT NULL, subject_code TEXT NOT NULL, page_count "
                           "INTEGER NOT NULL DEFAULT 0, pages_dir TEXT NOT NULL DEFAULT '', sort "
                           "INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral(
                "CREATE TABLE chapters(guid TEXT PRIMARY KEY, book_guid TEXT NOT NULL, "
                "parent_guid TEXT, name TEXT NOT NULL, level INTEGER NOT NULL DEFAULT 1, "
                "sort INTEGER NOT NULL DEFAULT 0, first_page INTEGER NOT NULL DEFAULT 0, "
                "last_page INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX chapters_book ON chapters(book_guid)"),
            QStringLiteral("CREATE TABLE folders(guid TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
                           "parent_guid TEXT, name TEXT NOT NULL, type INTEGER NOT NULL, list_kind "
                           "INTEGER NOT NULL DEFAULT 0, removed INTEGER NOT NULL DEFAULT 0, "
                           "create_time INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX folders_user ON folders(user_id)"),
            QStringLiteral("CREATE TABLE questions(guid TEXT PRIMARY KEY, file_guid TEXT, "
                           "parent_guid TEXT, sort INTEGER NOT NULL DEFAULT 0, type INTEGER NOT "
                           "NULL, name TEXT NOT NULL DEFAULT '', grade_code TEXT, subject_code "
                           "TEXT, content TEXT, options TEXT, answer TEXT, answer_mask INTEGER NOT "
                           "NULL DEFAULT 0, analysis TEXT)"),
            QStringLiteral("CREATE INDEX questions_parent ON questions(parent_guid)"),
            QStringLiteral(
                "CREATE TABLE cases(guid TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
                "name TEXT NOT NULL, grade_code TEXT NOT NULL DEFAULT '', subject_code "
                "TEXT NOT NULL DEFAULT '', remark TEXT NOT NULL DEFAULT '', folder_guid "
                "TEXT, duration INTEGER NOT NULL DEFAULT 0, create_time INTEGER NOT NULL "
                "DEFAULT 0, edit_time INTEGER NOT NULL DEFAULT 0, removed INTEGER NOT "
                "NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX cases_user ON cases(user_id, edit_time)"),
            QStringLiteral("CREATE TABLE case_resources(case_guid TEXT NOT NULL, kind INTEGER NOT "
                           "NULL, guid TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX case_resources_case ON case_resources(case_guid)"),
            QStringLiteral("CREATE TABLE publications(guid TEXT PRIMARY KEY, case_guid TEXT NOT "
                           "NULL, user_id INTEGER NOT NULL, name TEXT NOT NULL, read_mode INTEGER "
                           "NOT NULL DEFAULT 0, publish_time INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral(
                "CREATE TABLE deliveries(guid TEXT PRIMARY KEY, publication_guid TEXT "
                "NOT NULL, case_guid TEXT NOT NULL, class_id INTEGER NOT NULL, sender_id "
                "INTEGER NOT NULL, name TEXT NOT NULL, read_mode INTEGER NOT NULL "
                "DEFAULT 0, send_time INTEGER NOT NULL DEFAULT 0, removed INTEGER NOT "
                "NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX deliveries_sender ON deliveries(sender_id)"),
            QStringLiteral("CREATE INDEX deliveries_class ON deliveries(class_id)"),
            QStringLiteral("CREATE INDEX deliveries_case ON deliveries(case_guid)"),
            QStringLiteral("CREATE TABLE submissions(delivery_guid TEXT NOT NULL, user_id INTEGER "
                           "NOT NULL, play_seconds INTEGER NOT NULL DEFAULT 0, covered_seconds "
                           "INTEGER NOT NULL DEFAULT 0, answers TEXT, submit_time INTEGER NOT NULL "
                           "DEFAULT 0, PRIMARY KEY(delivery_guid, user_id))"),
            // A user's own view of a record shared with others: a student's name for a received
            // case, a folder it was moved to, or that it was removed from the user's lists.
            QStringLiteral(
                "CREATE TABLE user_records(user_id INTEGER NOT NULL, record_guid TEXT "
                "NOT NULL, name TEXT, folder_guid TEXT, removed INTEGER NOT NULL DEFAULT "
                "0, PRIMARY KEY(user_id, record_guid))"),
            // Every change, in order: the updaters of all processes read what came after the
            // last sequence number they saw.
            QStringLiteral("CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, entity "
                           "TEXT NOT NULL, guid TEXT NOT NULL, user_id INTEGER NOT NULL DEFAULT 0, "
                           "class_id INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX changes_user ON changes(user_id, seq)"),
            QStringLiteral("CREATE INDEX changes_class ON changes(class_id, seq)"),
        },
        {
            // Messages students leave their teacher when they finish watching a case.
            QStringLiteral("CREATE TABLE messages(guid TEXT PRIMARY KEY, business_type INTEGER "
                           "NOT NULL, message_type INTEGER NOT NULL, sender_id INTEGER NOT NULL, "
                           "sender_name TEXT NOT NULL DEFAULT '', text TEXT NOT NULL, case_guid "
                           "TEXT, class_id INTEGER NOT NULL DEFAULT 0, send_time INTEGER NOT NULL "
                           "DEFAULT 0)"),
            QStringLiteral("CREATE TABLE message_receivers(message_guid TEXT NOT NULL, user_id "
                           "INTEGER NOT NULL, PRIMARY KEY(message_guid, user_id))"),
            QStringLiteral("CREATE INDEX message_receivers_user ON message_receivers(user_id)"),
        },
        {
            // What students answer in the question view, as the teacher's statistics read it.
            // A plain question has sub_guid ''; a part of a composite one has its own guid there.
            QStringLiteral("CREATE TABLE question_answers(user_id INTEGER NOT NULL, question_guid "
                           "TEXT NOT NULL, sub_guid TEXT NOT NULL DEFAULT '', position INTEGER "
                           "NOT NULL DEFAULT 0, option_text TEXT NOT NULL DEFAULT '', answer_mask "
                           "INTEGER NOT NULL DEFAULT 0, answer_layer BLOB, state INTEGER NOT NULL "
                           "DEFAULT 0, edit_time INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(user_id, "
                           "question_guid, sub_guid))"),
            QStringLiteral("CREATE INDEX question_answers_question ON "
                           "question_answers(question_guid)"),
            // Notes arrive only by an explicit upload, so they keep a table and a time of their own.
            QStringLiteral("CREATE TABLE question_notes(user_id INTEGER NOT NULL, question_guid "
                           "TEXT NOT NULL, sub_guid TEXT NOT NULL DEFAULT '', notes BLOB, "
                           "upload_time INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(user_id, "
                           "question_guid, sub_guid))"),
            QStringLiteral(
                "CREATE TABLE favorites(user_id INTEGER NOT NULL, question_guid TEXT "
                "NOT NULL, sub_guid TEXT NOT NULL DEFAULT '', category INTEGER NOT NULL "
                "DEFAULT 0, create_time INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(user_id, "
                "question_guid, sub_guid))"),
        },
        {
            // Where each student watched (JSON [{"start", "end"}] in ms), beside the times.
            QStringLiteral("ALTER TABLE submissions ADD COLUMN stretches TEXT"),
            // How often each student opened each attachment of a delivery.
            QStringLiteral("CREATE TABLE attachment_clicks(delivery_guid TEXT NOT NULL, user_id "
                           "INTEGER NOT NULL, file_guid TEXT NOT NULL, clicks INTEGER NOT NULL "
                           "DEFAULT 0, last_time INTEGER NOT NULL DEFAULT 0, PRIMARY "
                           "KEY(delivery_guid, user_id, file_guid))"),
        },
    };
    // The static is built once, and C++ makes that first build thread-safe; it lives until the
    // program ends, so the returned reference stays valid for as long as a caller holds it.
    return migrations;
}

// The local store's migrations, counted separately from the school store's: its version numbers
// say nothing about the school schema, and its question_answers and favorites tables are its own.
const QVector<QStringList> &localMigrations()
{
    // Migration 1 holds locally kept cases and the remembered list filters, 2 the question view's
    // work waiting to be pushed, and 3 the outbox. The view_history, view_book and view_folder
    // keys allow one remembered row per user and list kind, then per grade and subject, then per
    // book. Because synced defaults to 1, a row written without that column counts as already at
    // the school, so new local work has to write 0 explicitly. The outbox's AUTOINCREMENT id never
    // reuses a number in SQLite, so ordering by id gives the order in which entries were kept.
    static const QVector<QStringList> migrations = {
        {
            QStringLiteral("CREATE TABLE local_cases(guid TEXT NOT NULL, user_id INTEGER NOT NULL, "
                           "case_guid TEXT NOT NULL, folder_guid TEXT, name TEXT NOT NULL, "
                           "duration INTEGER NOT NULL DEFAULT 0, local_time INTEGER, edit_time "
                           "INTEGER, create_time INTEGER, grade_code TEXT NOT NULL DEFAULT '', "
                           "grade_text TEXT NOT NULL DEFAULT '', subject_code TEXT NOT NULL "
                           "DEFAULT '', subject_text TEXT NOT NULL DEFAULT '', remark TEXT NOT "
                           "NULL DEFAULT '', resources TEXT, PRIMARY KEY(user_id, guid))"),
            QStringLiteral("CREATE TABLE view_history(user_id INTEGER NOT NULL, list_kind INTEGER "
                           "NOT NULL, grade_code TEXT NOT NULL, subject_code TEXT NOT NULL, "
                           "PRIMARY KEY(user_id, list_kind))"),
            QStringLiteral("CREATE TABLE view_book(user_id INTEGER NOT NULL, list_kind INTEGER NOT "
                           "NULL, grade_code TEXT NOT NULL, subject_code TEXT NOT NULL, book_guid "
                           "TEXT NOT NULL, PRIMARY KEY(user_id, list_kind, grade_code, "
                           "subject_code))"),
            QStringLiteral("CREATE TABLE view_folder(user_id INTEGER NOT NULL, list_kind INTEGER "
                           "NOT NULL, grade_code TEXT NOT NULL, subject_code TEXT NOT NULL, "
                           "book_guid TEXT NOT NULL, folder_guid TEXT NOT NULL, PRIMARY "
                           "KEY(user_id, list_kind, grade_code, subject_code, book_guid))"),
        },
        {
            // The question view's work, kept here first and pushed to the school store later.
            // answer_time and notes_time are the times of the last change (or of the school's
            // copy when it was taken); synced is 0 while the answer has not reached the school;
            // notes_uploaded is a hash of the notes as last uploaded.
            QStringLiteral("CREATE TABLE question_answers(user_id INTEGER NOT NULL, question_guid "
                           "TEXT NOT NULL, sub_guid TEXT NOT NULL DEFAULT '', position INTEGER "
                           "NOT NULL DEFAULT 0, composite INTEGER NOT NULL DEFAULT 0, option_text "
                           "TEXT NOT NULL DEFAULT '', answer_mask INTEGER NOT NULL DEFAULT 0, "
                           "answer_layer BLOB, notes_layer BLOB, state INTEGER NOT NULL DEFAULT 0, "
                           "answer_time INTEGER NOT NULL DEFAULT 0, notes_time INTEGER NOT NULL "
                           "DEFAULT 0, synced INTEGER NOT NULL DEFAULT 1, notes_uploaded TEXT NOT "
                           "NULL DEFAULT '', PRIMARY KEY(user_id, question_guid, sub_guid))"),
            QStringLiteral(
                "CREATE TABLE favorites(user_id INTEGER NOT NULL, question_guid TEXT "
                "NOT NULL, sub_guid TEXT NOT NULL DEFAULT '', category INTEGER NOT NULL "
                "DEFAULT 0, create_time INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(user_id, "
                "question_guid, sub_guid))"),
        },
        {
            // Submissions and messages that could not reach the school, sent again once it is
            // back (kind "submit" or "message", the record as JSON).
            QStringLiteral("CREATE TABLE outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id "
                           "INTEGER NOT NULL, kind TEXT NOT NULL, payload TEXT NOT NULL, "
                           "kept_time INTEGER NOT NULL DEFAULT 0)"),
        },
    };
    // As with the school store's list, the reference points at a static that is built once and
    // stays valid until the program ends.
    return migrations;
}

} // namespace StoreSchema
