/*
 * Finds and unpacks a downloaded teaching case into its own folder, builds question details from
 * the bank's records overlaid with each question's stored content file, and turns those details
 * into JSON commands for the question page. GetTeachingCaseFilePath looks for the ".guidance"
 * package among the download task's files, unzips it into a locked temporary folder beside the
 * case folders and renames that folder into place. GetExerciseContentDetailsByGuidlist fetches all
 * requested questions in one query and converts each through contentOf, which recurses into parts.
 * GetAddExerciseHtmlInfo and GetShowAnalysisHtmlInfo take those converted details as input.
 */
#include "publicobjects.h"

#include "downloadservice.h"
#include "downloadtaskindex.h"
#include "filezip.h"
#include "schooldirectory.h"
#include "schoolfilestore.h"
#include "staletemporaries.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

#include <cstdio>

Q_LOGGING_CATEGORY(lcCase, "utilities.case")

QString PublicObjects::GetTeachingCaseFilePath(const QUuid &caseGuid)
{
    if (caseGuid.isNull())
        return QString();
    const QString casesDir = DownloadDir() + QStringLiteral("teachingcase/");
    const QString folder = casesDir + caseGuid.toString();
    // An existing folder is returned without looking at the package again, so files written into
    // it since the first unpack are kept.
    if (QFileInfo(folder).isDir())
        return folder + QLatin1Char('/');

    QString package;
    const QStringList files = DownloadTaskIndex::files(caseGuid);
    // The first of the task's files whose path ends in ".guidance" is taken; any later ones are
    // ignored.
    for (const QString &key : files) {
        const QString relative = CheckDownloadFileInfo(key);
        if (relative.endsWith(QLatin1String(".guidance"), Qt::CaseInsensitive)) {
            package = DownloadDir() + relative;
            break;
        }
    }
    if (package.isEmpty())
        return QString();

    if (!QDir().mkpath(casesDir)) {
        qCWarning(lcCase) << "cannot create" << casesDir;
        return QString();
    }
    // Clears unpack folders that killed or crashed callers left behind; a folder that another
    // caller is still filling is locked and stays.
    StaleTemporaries::remove(casesDir, {QStringLiteral(".unpack-*")});
    // Holds the lock on the temporary folder until the function returns, which is after the
    // rename, so a concurrent cleaner never takes it while it is in use.
    StaleTemporaries::Held unpacking;
    QString error;
    FileZip zip;
    if (!StaleTemporaries::makeDir(casesDir + QStringLiteral(".unpack-"), &unpacking, &error)
        || !zip.Unzip(package, unpacking.filePath())) {
        qCWarning(lcCase) << "cannot unpack the case" << caseGuid << "from" << package << error;
        if (unpacking.isValid())
            QDir(unpacking.filePath()).removeRecursively();
        return QString();
    }
    // Renaming a folder onto an existing non-empty folder fails, so a complete case folder is
    // never replaced and two concurrent unpacks cannot mix their files.
    if (std::rename(unpacking.path().constData(), QFile::encodeName(folder).constData()) != 0) {
        QDir(unpacking.filePath()).removeRecursively();
        // Another caller unpacked the same case a moment ago.
        if (!QFileInfo(folder).isDir()) {
            qCWarning(lcCase) << "cannot move the unpacked case into" << folder;
            return QString();
        }
    }
    return folder + QLatin1Char('/');
}

namespace {

// Starts from the bank's record and overlays the content file's texts only when that file names
// the same guid. Each text falls back to the bank's value when its key is missing or is not a
// string. Null parts are skipped, and the function recurses for each remaining part.
ExerciseContentDetailsPtr contentOf(const QuestionItem &question)
{
    auto details = ExerciseContentDetailsPtr::create();
    details->guid = question.guid;
    details->type = question.type;
    details->name = question.name;
    details->content = question.content;
    details->options = question.options;
    details->answer = question.answer;
    details->answerMask = question.answerMask;
    details->analysis = question.analysis;
    const QString file =
        question.fileGuid.isNull() ? QString() : SchoolFileStore::filePath(question.fileGuid);
    if (!file.isEmpty()) {
        QFile stored(file);
        QJsonParseError error;
        const QJsonDocument document = stored.open(QIODevice::ReadOnly)
                                           ? QJsonDocument::fromJson(stored.readAll(), &error)
                                           : QJsonDocument();
        const QJsonObject object = document.object();
        // A file that cannot be opened or parsed yields an empty object, which never matches, so
        // the bank's record is kept and url stays empty.
        if (object.value(QStringLiteral("guid")).toString() == question.guid.toString()) {
            details->url = QUrl::fromLocalFile(file).toString();
            details->name = object.value(QStringLiteral("name")).toString(details->name);
            details->content = object.value(QStringLiteral("content")).toString(details->content);
            details->answer = object.value(QStringLiteral("answer")).toString(details->answer);
            details->analysis =
                object.value(QStringLiteral("analysis")).toString(details->analysis);
            // Options are replaced only when the file holds an array; entries that are not strings
            // become empty options.
            if (object.value(QStringLiteral("options")).isArray()) {
                details->options.clear();
                for (const QJsonValue &option : object.value(QStringLiteral("options")).toArray())
                    details->options.append(option.toString());
            }
        } else {
            qCWarning(lcCase) << "the content file of question" << question.guid
                              << "is not readable; the bank's record is shown";
        }
    }
    for (const QuestionItemPtr &sub : question.subQuestions) {
        if (sub)
            details->subQuestions.append(contentOf(*sub));
    }
    return details;
}

} // namespace

// Text that is no guid is named in missing in its trimmed form. Found questions are appended in
// the order of the list, and a guid listed twice is appended twice.
int PublicObjects::GetExerciseContentDetailsByGuidlist(const QString &guidList,
                                                       ExerciseContentDetailsList &out,
                                                       QStringList *missing)
{
    QVector<QUuid> ids;
    for (const QString &text : guidList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QUuid id(text.trimmed());
        if (id.isNull()) {
            if (missing)
                missing->append(text.trimmed());
            continue;
        }
        ids.append(id);
    }
    QuestionItemList questions;
    // An empty or all-invalid list skips the query entirely.
    if (!ids.isEmpty() && !SchoolDirectory::questions(ids, questions))
        return -1;
    for (const QUuid &id : ids) {
        bool found = false;
        for (const QuestionItemPtr &question : questions) {
            if (question && question->guid == id) {
                out.append(contentOf(*question));
                found = true;
                break;
            }
        }
        if (!found && missing)
            missing->append(id.toString());
    }
    // This is out's whole size, so it also counts any entries out held before the call.
    return out.size();
}

QString PublicObjects::GetHtmlQuesionType(qint32 type)
{
    switch (type) {
    case QuestionType::SingleChoice:
        return QStringLiteral("single");
    case QuestionType::MultipleChoice:
        return QStringLiteral("multiple");
    case QuestionType::Judgement:
        return QStringLiteral("judge");
    case QuestionType::Subjective:
        return QStringLiteral("subjective");
    case QuestionType::IndefiniteChoice:
        return QStringLiteral("indefinite");
    case QuestionType::Composite:
        return QStringLiteral("composite");
    case QuestionType::FillBlank:
        return QStringLiteral("blank");
    default:
        return QString();
    }
}

namespace {

// board is the item being shown and question is its top-level question. A subid of -1 marks a
// plain question and omits "subid"; 0 marks a composite parent; a value above 0 marks a part,
// which also gets "subitemguid" and loses "questionname".
QJsonObject exerciseItem(const ExerciseContentDetails &board,
                         const ExerciseContentDetails &question,
                         int htmlid,
                         int subid)
{
    const bool part = subid > 0;
    QJsonObject item{
        {QStringLiteral("htmlid"), htmlid},
        {QStringLiteral("itemguid"), question.guid.toString()},
        {QStringLiteral("subitemguid"), part ? board.guid.toString() : QString()},
        {QStringLiteral("url"), board.url},
        {QStringLiteral("type"), PublicObjects::GetHtmlQuesionType(board.type)},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("content"), board.content},
                     {QStringLiteral("options"), QJsonArray::fromStringList(board.options)}}}};
    if (subid >= 0)
        item.insert(QStringLiteral("subid"), subid);
    if (!part)
        item.insert(QStringLiteral("questionname"), board.name);
    return item;
}

} // namespace

QJsonObject PublicObjects::GetAddExerciseHtmlInfo(const ExerciseContentDetails &question,
                                                  int htmlid,
                                                  const QStringList &layers,
                                                  int maxIndex)
{
    QJsonArray items;
    const bool composite = question.type == QuestionType::Composite;
    items.append(exerciseItem(question, question, htmlid, composite ? 0 : -1));
    if (composite) {
        int subid = 0;
        for (const ExerciseContentDetailsPtr &part : question.subQuestions) {
            // The counter advances before the null check, so a null part leaves a gap: parts at
            // positions 1, 2, 3 with the second null give subids 1 and 3.
            ++subid;
            if (part)
                items.append(exerciseItem(*part, question, htmlid, subid));
        }
    }
    return {{QStringLiteral("msg"), QStringLiteral("addhtmls")},
            {QStringLiteral("htmls"), items},
            {QStringLiteral("clear"), true},
            {QStringLiteral("layers"), QJsonArray::fromStringList(layers)},
            {QStringLiteral("maxindex"), maxIndex}};
}

// With show false, only the flag is sent and no analysis or answer is included; a negative subid
// leaves out "subid".
QJsonObject PublicObjects::GetShowAnalysisHtmlInfo(const ExerciseContentDetails &question,
                                                   int htmlid,
                                                   int subid,
                                                   bool show)
{
    QJsonObject command{{QStringLiteral("msg"), QStringLiteral("sethtml")},
                        {QStringLiteral("htmlid"), htmlid},
                        {QStringLiteral("showanalysis"), show}};
    if (subid >= 0)
        command.insert(QStringLiteral("subid"), subid);
    if (show) {
        command.insert(QStringLiteral("analysis"), question.analysis);
        command.insert(QStringLiteral("answercontent"), question.answer);
    }
    return command;
}
