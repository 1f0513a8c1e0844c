/*
 * Writes a demonstration school into the school store: users, grades, subjects, two classes with
 * members, two textbooks with chapters, sample questions of several types and a system folder per
 * teacher, plus textbook page images and per-question JSON files in the school's folders. ensure
 * counts users, calls populate for an empty store, and for a store already holding the demo rows
 * writes only the files it lacks. populate writes the files first, then every row in one write
 * transaction through DataStore::withServer. Ids come from demoGuid and rows go in with ON
 * CONFLICT DO NOTHING, so repeating a step adds nothing.
 */
#include "demoschool.h"

#include "commonrecords.h"
#include "datastore.h"
#include "schoolsettings.h"
#include "storesql.h"
#include "teachingcaserecords.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <QSqlQuery>

namespace {

// Fixed ids, so that adding the demo twice adds nothing.
QUuid demoGuid(const char *name)
{
    // A name-based (version 5) uuid over a fixed namespace: the same key gives the same uuid in
    // every process and on every host, so "book/math-7a" always maps to one textbook guid.
    static const QUuid space(QStringLiteral("{5b0f1c3e-2a6d-4f7b-9c1e-6d2a8b4e0f11}"));
    return QUuid::createUuidV5(space, QString::fromUtf8(name));
}

bool canDrawText()
{
    // Text needs the GUI's font database, which a console process does not have.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Draws a 96×96 avatar, a filled circle inset by 2 pixels on a transparent background with the
// name's first character in white when text can be drawn, and returns it as PNG bytes for
// users.head_picture. An empty name draws only the circle.
QByteArray headPicture(const QString &name, const QColor &colour)
{
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
        if (canDrawText()) {
            QFont font = painter.font();
            font.setPixelSize(44);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, name.left(1));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One chapter of a demo book; key and parentKey are demoGuid keys, and the page range is
// inclusive. A chapter with a parent is stored at level 2, one without at level 1.
struct DemoChapter
{
    const char *key;
    const char *parentKey; // nullptr: directly under the book
    QString name;
    int firstPage;
    int lastPage;
};

// gradeCode and subjectCode use codes that writeRows inserts into grades and subjects; writePages
// draws pages 1 to pageCount, and colour tints each page's header band and figure.
struct DemoBook
{
    const char *key;
    QString name;
    QString gradeCode;
    QString subjectCode;
    int pageCount;
    QColor colour;
    QVector<DemoChapter> chapters;
};

// Built afresh on each call. List order matters: a book's index becomes its sort value, the first
// book is the one hasDemoRows looks for, and within a book each parent chapter is listed before
// its children, which chapterOfPage relies on.
QVector<DemoBook> demoBooks()
{
    return {
        {"book/math-7a",
         QStringLiteral("数学 七年级上册"),
         QStringLiteral("07"),
         QStringLiteral("SX"),
         12,
         QColor(QStringLiteral("#2E7D32")),
         {
             {"math/1", nullptr, QStringLiteral("第一章 有理数"), 1, 6},
             {"math/1.1", "math/1", QStringLiteral("1.1 正数和负数"), 1, 3},
             {"math/1.2", "math/1", QStringLiteral("1.2 有理数"), 4, 6},
             {"math/2", nullptr, QStringLiteral("第二章 整式的加减"), 7, 12},
             {"math/2.1", "math/2", QStringLiteral("2.1 整式"), 7, 9},
             {"math/2.2", "math/2", QStringLiteral("2.2 整式的加减"), 10, 12},
         }},
        {"book/chinese-7a",
         QStringLiteral("语文 七年级上册"),
         QStringLiteral("07"),
         QStringLiteral("YW"),
         10,
         QColor(QStringLiteral("#C62828")),
         {
             {"chinese/1", nullptr, QStringLiteral("第一单元"), 1, 5},
             {"chinese/1.1", "chinese/1", QStringLiteral("春"), 1, 3},
             {"chinese/1.2", "chinese/1", QStringLiteral("济南的冬天"), 4, 5},
             {"chinese/2", nullptr, QStringLiteral("第二单元"), 6, 10},
             {"chinese/2.1", "chinese/2", QStringLiteral("秋天的怀念"), 6, 8},
             {"chinese/2.2", "chinese/2", QStringLiteral("散步"), 9, 10},
         }},
    };
}

// Returns the name of the last chapter whose range holds the page. For page 5 of the maths book,
// "math/1" (1–6) matches, "math/1.1" (1–3) does not, and "math/1.2" (4–6) matches last, so the
// section's name wins over the chapter's. A page outside every range gives an empty string.
QString chapterOfPage(const DemoBook &book, int page)
{
    QString name;
    for (const DemoChapter &chapter : book.chapters) {
        if (page >= chapter.firstPage && page <= chapter.lastPage)
            name = chapter.name; // the deepest chapter comes last
    }
    return name;
}

// Draws one 600×800 page: a header band in the book's colour, 17 ruled lines from y = 160 to y =
// 736 in 36-pixel steps, an ellipse whose radii grow with the page number, and, where text can be
// drawn, the book name, chapter name and page number.
bool writePage(const DemoBook &book, int page, const QString &path)
{
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#FFFDF5")));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRect(0, 0, 600, 70), book.colour);
        painter.setPen(QColor(QStringLiteral("#D0CCC0")));
        for (int y = 160; y < 740; y += 36)
            painter.drawLine(60, y, 540, y);
        // A figure per page, so pages differ at a glance.
        painter.setPen(QPen(book.colour, 3));
        painter.setBrush(Qt::NoBrush);
        // Page 3 gets radii 64 and 55, page 4 gets 72 and 60, so neighbouring pages look
        // different.
        painter.drawEllipse(QPoint(300, 450), 40 + page * 8, 40 + page * 5);
        if (canDrawText()) {
            QFont font = painter.font();
            font.setPixelSize(28);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(20, 0, 560, 70), Qt::AlignVCenter | Qt::AlignLeft, book.name);
            painter.setPen(QColor(QStringLiteral("#333333")));
            painter.drawText(QRect(60, 90, 480, 50), Qt::AlignVCenter, chapterOfPage(book, page));
            font.setPixelSize(22);
            painter.setFont(font);
            painter.drawText(
                QRect(0, 740, 600, 50), Qt::AlignCenter, QStringLiteral("— %1 —").arg(page));
        }
    }
    // QSaveFile writes to a temporary file and only commit() moves it to path; if opening or
    // encoding fails the temporary is discarded, so a partly written page does not appear under
    // its final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG"))
        return false;
    return file.commit();
}

// One sample question. answerMask has bit i set when option i is correct: "ABD" gives 1 + 2 + 8 =
// 11, "C" gives 4. Questions without options carry mask 0. parentKey names the composite question
// a sub-question belongs to.
struct DemoQuestion
{
    const char *key;
    const char *parentKey;
    int type;
    QString subjectCode;
    QString name;
    QString content;
    QStringList options;
    QString answer;
    int answerMask;
    QString analysis;
};

// The list index becomes the question's sort value, so the three composite sub-questions sit right
// after their parent; all but one question use the maths subject code.
QVector<DemoQuestion> demoQuestions()
{
    const QString math = QStringLiteral("SX");
    const QStringList judgement{QStringLiteral("对"), QStringLiteral("错")};
    return {
        {"q/single",
         nullptr,
         QuestionType::SingleChoice,
         math,
         QStringLiteral("负数的识别"),
         QStringLiteral("<p>下列各数中，是负数的是（　）</p>"),
         {QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral("1/2")},
         QStringLiteral("C"),
         1 << 2,
         QStringLiteral("<p>小于 0 的数是负数，只有 -2 小于 0。</p>")},
        {"q/multiple",
         nullptr,
         QuestionType::MultipleChoice,
         math,
         QStringLiteral("有理数的识别"),
         QStringLiteral("<p>下列各数中，是有理数的有（　）</p>"),
         {QStringLiteral("-3"), QStringLiteral("0.5"), QStringLiteral("π"), QStringLiteral("2/3")},
         QStringLiteral("ABD"),
         (1 << 0) | (1 << 1) | (1 << 3),
         QStringLiteral("<p>整数和分数统称有理数；π 是无限不循环小数，不是有理数。</p>")},
        {"q/judgement",
         nullptr,
         QuestionType::Judgement,
         math,
         QStringLiteral("零的性质"),
         QStringLiteral("<p>0 既不是正数，也不是负数。</p>"),
         judgement,
         QStringLiteral("1"),
         1,
         QStringLiteral("<p>0 是正数与负数的分界，它既不是正数也不是负数。</p>")},
        {"q/subjective",
         nullptr,
         QuestionType::Subjective,
         math,
         QStringLiteral("相反意义的量"),
         QStringLiteral("<p>请举出生活中用正数和负数表示具有相反意义的量的两个例子。</p>"),
         {},
         QStringLiteral("<p>例如：收入 100 元记作 +100 元，支出 50 元记作 -50 元；零上 5℃ "
                        "记作 +5℃，零下 3℃ 记作 -3℃。</p>"),
         0,
         QStringLiteral("<p>具有相反意义的量，规定其中一个为正，则另一个为负。</p>")},
        {"q/indefinite",
         nullptr,
         QuestionType::IndefiniteChoice,
         math,
         QStringLiteral("有理数的说法"),
         QStringLiteral("<p>下列说法正确的是（　）</p>"),
         {QStringLiteral("整数和分数统称为有理数"),
          QStringLiteral("0 是最小的自然数"),
          QStringLiteral("正数和负数统称为有理数"),
          QStringLiteral("-1 是最大的负数")},
         QStringLiteral("AB"),
         (1 << 0) | (1 << 1),
         QStringLiteral("<p>有理数还包括 0，故 C 错；不存在最大的负数，故 D 错。</p>")},
        {"q/composite",
         nullptr,
         QuestionType::Composite,
         math,
         QStringLiteral("气温问题"),
         QStringLiteral("<p>阅读材料：某日最高气温为 5℃，最低气温为 -3℃。回答下列问题。</p>"),
         {},
         QString(),
         0,
         QStringLiteral("<p>温差等于最高气温减去最低气温。</p>")},
        {"q/composite/1",
         "q/composite",
         QuestionType::SingleChoice,
         math,
         QStringLiteral("温差"),
         QStringLiteral("<p>（1）这一天的温差是（　）</p>"),
         {QStringLiteral("2℃"), QStringLiteral("8℃"), QStringLiteral("-8℃"), QStringLiteral("5℃")},
         QStringLiteral("B"),
         1 << 1,
         QStringLiteral("<p>5 - (-3) = 8。</p>")},
        {"q/composite/2",
         "q/composite",
         QuestionType::FillBlank,
         math,
         QStringLiteral("气温比较"),
         QStringLiteral("<p>（2）最低气温比最高气温低____℃。</p>"),
         {},
         QStringLiteral("1@!$!@8"),
         0,
         QStringLiteral("<p>5 - (-3) = 8。</p>")},
        {"q/composite/3",
         "q/composite",
         QuestionType::Judgement,
         math,
         QStringLiteral("气温判断"),
         QStringLiteral("<p>（3）这一天的最低气温是零下 3℃。</p>"),
         judgement,
         QStringLiteral("1"),
         1,
         QStringLiteral("<p>-3℃ 读作零下 3 摄氏度。</p>")},
        {"q/blank",
         nullptr,
         QuestionType::FillBlank,
         math,
         QStringLiteral("相反数"),
         QStringLiteral("<p>比 0 小 3 的数是____，-5 的相反数是____。</p>"),
         {},
         QStringLiteral("1@!$!@-3@!|!@5"),
         0,
         QStringLiteral("<p>0 - 3 = -3；只有符号不同的两个数互为相反数。</p>")},
        {"q/english-blank",
         nullptr,
         QuestionType::FillBlank,
         QStringLiteral("YY"),
         QStringLiteral("Be 动词"),
         QStringLiteral("<p>Fill in the blank: I ____ a student.</p>"),
         {},
         QStringLiteral("0@!$!@am"),
         0,
         QStringLiteral("<p>主语为 I 时，be 动词用 am（大小写均可）。</p>")},
        // Formulas in LaTeX, rendered on the question page.
        {"q/fraction",
         nullptr,
         QuestionType::SingleChoice,
         math,
         QStringLiteral("分数加法"),
         QStringLiteral("<p>计算 \\(\\frac{1}{2}+\\frac{1}{3}\\) 的结果是（　）</p>"),
         {QStringLiteral("\\(\\frac{2}{5}\\)"),
          QStringLiteral("\\(\\frac{5}{6}\\)"),
          QStringLiteral("\\(\\frac{1}{6}\\)"),
          QStringLiteral("\\(\\frac{2}{6}\\)")},
         QStringLiteral("B"),
         1 << 1,
         QStringLiteral("<p>通分：\\(\\frac{3}{6}+\\frac{2}{6}=\\frac{5}{6}\\)。</p>")},
        {"q/power",
         nullptr,
         QuestionType::FillBlank,
         math,
         QStringLiteral("乘方"),
         QStringLiteral("<p>\\((-2)^3=\\)____，\\(3^2=\\)____。</p>"),
         {},
         QStringLiteral("1@!$!@-8@!|!@9"),
         0,
         QStringLiteral("<p>\\((-2)^3=(-2)\\times(-2)\\times(-2)=-8\\)，\\(3^2=9\\)。</p>")},
        {"q/equation",
         nullptr,
         QuestionType::Subjective,
         math,
         QStringLiteral("解一元一次方程"),
         QStringLiteral("<p>解方程：$$2x+3=11$$</p>"),
         {},
         QStringLiteral("<p>\\(2x=8\\)，\\(x=4\\)。</p>"),
         0,
         QStringLiteral("<p>移项得 \\(2x=11-3\\)，两边同除以 2。</p>")},
    };
}

// Adds a row unless one with its key is there: adding the demo twice adds nothing twice.
bool insertMissing(QSqlDatabase &db, const QString &insert, const QVariantList &values);

// Binds values in order to the statement's ? placeholders and runs it through execPrepared, which
// logs a failure and notes it for DataStore::withServer.
bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return execPrepared(query);
}

// ON CONFLICT DO NOTHING, understood by both SQLite and PostgreSQL, skips a row that clashes with
// an existing key and still counts as success, so only a real error returns false.
bool insertMissing(QSqlDatabase &db, const QString &insert, const QVariantList &values)
{
    return run(db, insert + QStringLiteral(" ON CONFLICT DO NOTHING"), values);
}

// Inserts every demo row on the given connection, in this order: users, grades, subjects, classes,
// memberships, textbooks with their chapters, questions, then teacher folders. It stops at the
// first failing statement and returns false, which in populate means the transaction is not
// committed.
bool writeRows(QSqlDatabase &db)
{
    struct User
    {
        int id;
        QString name;
        int role;
        QColor colour;
    };
    const QVector<User> users = {
        {DemoSchool::kTeacherWang,
         QStringLiteral("王老师"),
         SchoolRole::Teacher,
         QColor("#1565C0")},
        {DemoSchool::kTeacherLi, QStringLiteral("李老师"), SchoolRole::Teacher, QColor("#6A1B9A")},
        {2001, QStringLiteral("张小明"), SchoolRole::Student, QColor("#00838F")},
        {2002, QStringLiteral("刘小红"), SchoolRole::Student, QColor("#AD1457")},
        {2003, QStringLiteral("陈小刚"), SchoolRole::Student, QColor("#EF6C00")},
        {2004, QStringLiteral("赵小丽"), SchoolRole::Student, QColor("#558B2F")},
        {2005, QStringLiteral("孙小强"), SchoolRole::Student, QColor("#4E342E")},
        {2006, QStringLiteral("周小芳"), SchoolRole::Student, QColor("#283593")},
    };
    // One timestamp serves as every user's info_time and as the create_time of any folder made
    // below.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const User &user : users) {
        if (!insertMissing(
                db,
                QStringLiteral("INSERT INTO users(id, name, role, head_picture, "
                               "info_time) VALUES(?, ?, ?, ?, ?)"),
                {user.id, user.name, user.role, headPicture(user.name, user.colour), now}))
            return false;
    }
    const QVector<CodeNamePair> grades = {{QStringLiteral("07"), QStringLiteral("七年级")},
                                          {QStringLiteral("08"), QStringLiteral("八年级")},
                                          {QStringLiteral("09"), QStringLiteral("九年级")}};
    // The list index is the sort value: 07 gets 0, 08 gets 1, 09 gets 2; subjects below follow the
    // same rule.
    for (int i = 0; i < grades.size(); ++i) {
        if (!insertMissing(db,
                           QStringLiteral("INSERT INTO grades(code, name, sort) VALUES(?, ?, ?)"),
                           {grades[i].first, grades[i].second, i}))
            return false;
    }
    const QVector<CodeNamePair> subjects = {{QStringLiteral("YW"), QStringLiteral("语文")},
                                            {QStringLiteral("SX"), QStringLiteral("数学")},
                                            {QStringLiteral("YY"), QStringLiteral("英语")},
                                            {QStringLiteral("WL"), QStringLiteral("物理")}};
    for (int i = 0; i < subjects.size(); ++i) {
        if (!insertMissing(db,
                           QStringLiteral("INSERT INTO subjects(code, name, sort) VALUES(?, ?, ?)"),
                           {subjects[i].first, subjects[i].second, i}))
            return false;
    }
    const QString school = QStringLiteral("实验中学");
    const QVector<QPair<int, QString>> classes = {
        {DemoSchool::kClassOne, QStringLiteral("七年级（1）班")},
        {DemoSchool::kClassTwo, QStringLiteral("七年级（2）班")}};
    for (const auto &schoolClass : classes) {
        if (!insertMissing(db,
                           QStringLiteral("INSERT INTO classes(id, name, school_name, grade_code) "
                                          "VALUES(?, ?, ?, ?)"),
                           {schoolClass.first, schoolClass.second, school, QStringLiteral("07")}))
            return false;
    }
    // Both teachers join both classes (4 rows), then six students: i = 0 to 2 go to class one and
    // i = 3 to 5 to class two, with user id kFirstStudent + i, 10 rows in all.
    QVector<QPair<int, int>> members;
    for (int teacher : {DemoSchool::kTeacherWang, DemoSchool::kTeacherLi}) {
        members.append({DemoSchool::kClassOne, teacher});
        members.append({DemoSchool::kClassTwo, teacher});
    }
    for (int i = 0; i < 6; ++i)
        members.append(
            {i < 3 ? DemoSchool::kClassOne : DemoSchool::kClassTwo, DemoSchool::kFirstStudent + i});
    for (const auto &member : members) {
        if (!insertMissing(
                db,
                QStringLiteral("INSERT INTO class_members(class_id, user_id) VALUES(?, ?)"),
                {member.first, member.second}))
            return false;
    }

    const QVector<DemoBook> books = demoBooks();
    for (int b = 0; b < books.size(); ++b) {
        const DemoBook &book = books[b];
        const QUuid bookGuid = demoGuid(book.key);
        // The page folder is stored relative to the school folder, named by the book guid without
        // braces, and matches the folder writePages makes under SchoolSettings::schoolDir(); the
        // guid column itself keeps the braces.
        const QString pagesDir =
            QStringLiteral("textbooks/") + bookGuid.toString(QUuid::WithoutBraces);
        if (!insertMissing(
                db,
                QStringLiteral("INSERT INTO textbooks(guid, name, grade_code, "
                               "subject_code, page_count, pages_dir, sort) VALUES(?, ?, ?, ?, ?, "
                               "?, ?)"),
                {bookGuid.toString(),
                 book.name,
                 book.gradeCode,
                 book.subjectCode,
                 book.pageCount,
                 pagesDir,
                 b}))
            return false;
        for (int c = 0; c < book.chapters.size(); ++c) {
            const DemoChapter &chapter = book.chapters[c];
            // A null string QVariant binds SQL NULL, so a top-level chapter has no parent_guid; a
            // sub-chapter points at its parent's demoGuid.
            const QVariant parent = chapter.parentKey
                                        ? QVariant(demoGuid(chapter.parentKey).toString())
                                        : QVariant(QVariant::String);
            if (!insertMissing(
                    db,
                    QStringLiteral("INSERT INTO chapters(guid, book_guid, parent_guid, "
                                   "name, level, sort, first_page, last_page) VALUES(?, ?, ?, ?, "
                                   "?, ?, ?, ?)"),
                    {demoGuid(chapter.key).toString(),
                     bookGuid.toString(),
                     parent,
                     chapter.name,
                     chapter.parentKey ? 2 : 1,
                     c,
                     chapter.firstPage,
                     chapter.lastPage}))
                return false;
        }
    }

    const QVector<DemoQuestion> questions = demoQuestions();
    for (int q = 0; q < questions.size(); ++q) {
        const DemoQuestion &question = questions[q];
        QJsonArray options;
        for (const QString &option : question.options)
            options.append(option);
        const QVariant parent = question.parentKey
                                    ? QVariant(demoGuid(question.parentKey).toString())
                                    : QVariant(QVariant::String);
        // The file guid comes from "file/" plus the question key, the same derivation
        // writeQuestionFiles uses for the folder name, so each row points at its own file.
        const QByteArray fileKey = QByteArray("file/") + question.key;
        if (!insertMissing(
                db,
                QStringLiteral("INSERT INTO questions(guid, file_guid, parent_guid, "
                               "sort, type, name, grade_code, subject_code, content, options, "
                               "answer, answer_mask, analysis) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ?)"),
                {demoGuid(question.key).toString(),
                 demoGuid(fileKey.constData()).toString(),
                 parent,
                 q,
                 question.type,
                 question.name,
                 QStringLiteral("07"),
                 question.subjectCode,
                 question.content,
                 QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)),
                 question.answer,
                 question.answerMask,
                 question.analysis}))
            return false;
    }

    // Each teacher's system folder, made here so that a new school is whole in one transaction.
    for (int teacher : {DemoSchool::kTeacherWang, DemoSchool::kTeacherLi}) {
        // A teacher counts as having the folder when any system folder of the unpublished-case
        // kind exists that is not removed, whatever its guid; the guid conflict in insertMissing
        // alone would not see a folder with another guid.
        QSqlQuery existing(db);
        existing.prepare(QStringLiteral("SELECT 1 FROM folders WHERE user_id = ? AND list_kind = ? "
                                        "AND type = ? AND removed = 0"));
        existing.addBindValue(teacher);
        existing.addBindValue(TeachingCaseListKind::TeacherUnpublished);
        existing.addBindValue(FolderType::System);
        if (!execPrepared(existing))
            return false;
        if (existing.next())
            continue;
        // The insert runs only when no such folder exists, and logChange records the new folder
        // under the teacher's id in the same transaction as the row, so both commit or neither
        // does.
        const QUuid folder =
            demoGuid(QByteArray("folder/" + QByteArray::number(teacher)).constData());
        if (!run(db,
                 QStringLiteral("INSERT INTO folders(guid, user_id, parent_guid, name, type, "
                                "list_kind, create_time) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                 {folder.toString(),
                  teacher,
                  QVariant(QVariant::String),
                  QStringLiteral("我的导学案"),
                  FolderType::System,
                  TeachingCaseListKind::TeacherUnpublished,
                  now})
            || !ServerStore::Sql::logChange(db, QStringLiteral("folder"), folder, teacher))
            return false;
    }
    return true;
}

// Whether the store holds the demo school's rows (its first textbook), whatever else it holds.
bool hasDemoRows(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM textbooks WHERE guid = ?"));
    query.addBindValue(demoGuid(demoBooks().first().key).toString());
    return execPrepared(query) && query.next();
}

// Draws the missing page images of each demo book into the school folder's textbooks/<book guid>;
// a page whose file exists is left as it is, so a rerun writes only what a stopped run left out.
// errorMessage must not be null; the first failure stops with its path.
bool writePages(QString *errorMessage)
{
    const QString school = SchoolSettings::schoolDir();
    for (const DemoBook &book : demoBooks()) {
        const QString dir = school + QStringLiteral("/textbooks/")
                            + demoGuid(book.key).toString(QUuid::WithoutBraces);
        if (!QDir().mkpath(dir)) {
            *errorMessage = QStringLiteral("cannot make the textbook folder %1").arg(dir);
            return false;
        }
        BookResourceInfo info;
        info.pagesDir = dir;
        for (int page = 1; page <= book.pageCount; ++page) {
            const QString path = info.pageImagePath(page);
            if (QFileInfo::exists(path))
                continue;
            if (!writePage(book, page, path)) {
                *errorMessage = QStringLiteral("cannot write the textbook page %1").arg(path);
                return false;
            }
        }
    }
    return true;
}

// Every demo question has its file in the school's file store, as a bank question does: its
// stem, options, answer and analysis as JSON. The store keeps one file alone in a folder named
// by the file's guid (no braces, lower case); the folder is made beside and renamed into place,
// so a reader sees the whole file or nothing.
bool writeQuestionFiles(QString *errorMessage)
{
    const QString files = SchoolSettings::filesDir();
    for (const DemoQuestion &question : demoQuestions()) {
        const QByteArray fileKey = QByteArray("file/") + question.key;
        const QString key = demoGuid(fileKey.constData()).toString(QUuid::WithoutBraces).toLower();
        const QString target = files + QLatin1Char('/') + key;
        if (QFileInfo::exists(target))
            continue;
        // Leftovers from a run stopped before the rename are cleared, so a stale folder is not
        // renamed into place.
        const QString incoming = files + QStringLiteral("/.incoming/") + key;
        QDir(incoming).removeRecursively();
        QJsonObject content{{QStringLiteral("guid"), demoGuid(question.key).toString()},
                            {QStringLiteral("type"), question.type},
                            {QStringLiteral("name"), question.name},
                            {QStringLiteral("content"), question.content},
                            {QStringLiteral("answer"), question.answer},
                            {QStringLiteral("analysis"), question.analysis}};
        QJsonArray options;
        for (const QString &option : question.options)
            options.append(option);
        content.insert(QStringLiteral("options"), options);
        QFile file(incoming + QStringLiteral("/question.json"));
        // flush() makes a failed write show up here rather than at close(); on failure the
        // incoming folder stays, and the next run clears it at the step above.
        if (!QDir().mkpath(incoming) || !file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(content).toJson()) < 0 || !file.flush()) {
            *errorMessage =
                QStringLiteral("cannot write the question file %1").arg(file.fileName());
            return false;
        }
        file.close();
        // Another host may have stored it meanwhile; either way the file is there.
        if (!QDir().rename(incoming, target) && !QFileInfo::exists(target)) {
            *errorMessage = QStringLiteral("cannot store the question file %1").arg(target);
            return false;
        }
        // After a successful rename the folder is gone and this does nothing; when the rename
        // failed because the target already existed, it removes this run's unused copy.
        QDir(incoming).removeRecursively();
    }
    return true;
}

} // namespace

bool DemoSchool::populate(QString *errorMessage)
{
    QString reason;
    // The store is opened before anything is written, so an unreachable store fails without
    // touching the school's folders.
    QSqlDatabase db = DataStore::server(&reason);
    if (!db.isOpen()) {
        if (errorMessage)
            *errorMessage = reason;
        return false;
    }
    // The files first, each written aside and renamed into place, then every row in one
    // transaction: a school stopped half-way has no users yet, so the next start makes it again
    // and finds the files already there. A school with users is always whole.
    QString filesError;
    if (!writePages(&filesError) || !writeQuestionFiles(&filesError)) {
        if (errorMessage)
            *errorMessage = filesError;
        return false;
    }
    // Two hosts starting a new school on a server at once may collide: withServer runs the
    // transaction again then.
    const bool written = DataStore::withServer([](QSqlDatabase &db) {
        // active() is false when the transaction could not begin; writeRows is skipped then, and
        // commit is reached only after every row is in.
        ServerStore::Sql::WriteTransaction transaction(db);
        return transaction.active() && writeRows(db) && transaction.commit();
    });
    // The detailed database error was already logged by execPrepared; the message names the store
    // through SchoolSettings::describe.
    if (!written && errorMessage)
        *errorMessage = QStringLiteral("the demo school could not be written to %1")
                            .arg(SchoolSettings::describe());
    return written;
}

// An empty store (no users) is populated and, on success, *created set to true; a store with users
// but without the first demo textbook is left alone; a store with both gets its missing page
// images and question files. created, when given, stays false on every other path.
bool DemoSchool::ensure(QString *errorMessage, bool *created)
{
    if (created)
        *created = false;
    QString reason;
    QSqlDatabase db = DataStore::server(&reason);
    if (!db.isOpen()) {
        if (errorMessage)
            *errorMessage = reason;
        return false;
    }
    QSqlQuery query(db);
    // Zero users marks a new store; a failed query or missing row is reported as unreadable rather
    // than treated as empty.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM users")) || !query.next()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("the school store cannot be read");
        return false;
    }
    const bool hasUsers = query.value(0).toInt() > 0;
    // finish() releases the count's result set before this connection runs further queries or
    // populate's transaction.
    query.finish();
    if (hasUsers) {
        // An earlier version wrote the users before the files; a demo school it left half-made
        // gets the files it lacks.
        if (!hasDemoRows(db))
            return true;
        QString filesError;
        if (!writePages(&filesError) || !writeQuestionFiles(&filesError)) {
            if (errorMessage)
                *errorMessage = filesError;
            return false;
        }
        return true;
    }
    if (!populate(errorMessage))
        return false;
    if (created)
        *created = true;
    return true;
}
