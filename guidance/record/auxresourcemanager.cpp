/*
 * Bridges the guidance recorder to the host's question store and textbook modules, and reads and
 * writes the JSON checkpoint files. m_questionIds holds the questions already in the lesson:
 * setQuestionIds and questionIdsFromBookmark seed it, removeQuestionByGuid prunes it, and
 * takeNewQuestions filters against it so that each question is reported once. insertBook and
 * insertQuestionFromEBook only broadcast a request and store its lesson time, and the matching
 * reply handler signals with that stored time.
 */
#include "auxresourcemanager.h"

#include "bookinterface.h"
#include "guidanceconstants.h"
#include "modulemanager.h"
#include "questiondata.h"
#include "questionstoreinterface.h"
#include "record/guidancecontext.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QVariantMap>

namespace {

// Looks a host module up by name and casts it to its interface; the reference the lookup took
// is handed to the caller through `module`.
template<class Interface>
Interface *queryInterface(const QString &name, ModuleInterface **module)
{
    if (g_module_manager->QueryModule(name, module) < 0 || !*module)
        return nullptr;
    auto *typed = dynamic_cast<Interface *>(*module);
    // A module of the wrong type has its reference dropped here and `module` nulled, so callers
    // release only after a non-null result.
    if (!typed) {
        (*module)->Release();
        *module = nullptr;
    }
    // On a non-null result the caller must Release `module` once it is done with the interface.
    return typed;
}

// The textbook module hands its page choice over as a JSON array, a variant list or JSON text.
QJsonArray jsonArrayOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QJsonArray:
        return value.toJsonArray();
    case QMetaType::QVariantList:
        return QJsonArray::fromVariantList(value.toList());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Text that is not a JSON array parses to an empty array.
        return QJsonDocument::fromJson(value.toByteArray()).array();
    default:
        return QJsonArray();
    }
}

QVariantMap questionRecord(const QuestionItem &question)
{
    return {
        {QStringLiteral("questionguid"), question.guid.toString()},
        {QStringLiteral("fileguid"), question.fileGuid.toString()},
        {QStringLiteral("questionname"), question.name},
        {QStringLiteral("subjectname"), question.subjectName},
        {QStringLiteral("gradename"), question.gradeName},
    };
}

} // namespace

AuxResourceManager *AuxResourceManager::instance()
{
    // Created on the first call and kept from then on; it has no parent.
    static AuxResourceManager *manager = new AuxResourceManager;
    return manager;
}

AuxResourceManager::AuxResourceManager(QObject *parent)
    : QObject(parent)
{
    // Registration lets this pointer type be carried in the QVariant handed to
    // onQuesionFromEBookInserted.
    qRegisterMetaType<BookMakeInteractiveQuestionParamVectPtr>();
}

void AuxResourceManager::reset()
{
    m_questionIds.clear();
    m_attachments.clear();
    m_pendingTime = -1;
}

QVariantList AuxResourceManager::takeNewQuestions(const QVector<QUuid> &ids)
{
    QVariantList records;
    if (ids.isEmpty())
        return records;
    QuestionData data(GuidanceContext::instance().userId);
    QuestionItemListPtr questions;
    if (data.GetQuestionItemList(ids, questions) < 0 || !questions)
        return records;
    // Only questions not already in the lesson are recorded and appended, so asking for the same
    // ids twice gives an empty list the second time.
    for (const QuestionItemPtr &question : qAsConst(*questions)) {
        if (!question || m_questionIds.contains(question->guid))
            continue;
        m_questionIds.append(question->guid);
        records.append(questionRecord(*question));
    }
    return records;
}

void AuxResourceManager::insertQuestionFromDBSystem(int ms)
{
    ModuleInterface *module = nullptr;
    auto *store =
        queryInterface<QuestionStoreInterface>(GuidanceConst::kQuestionStoreModule, &module);
    if (!store)
        return;
    const QVector<QUuid> chosen = store->ChooseQuestions(GuidanceContext::instance().userId);
    module->Release();
    if (chosen.isEmpty())
        return;
    // An empty list is still signalled when every chosen question is already in the lesson.
    emit questionsDetailGetDone(ms, takeNewQuestions(chosen));
}

void AuxResourceManager::insertQuestionFromEBook(int ms)
{
    // A second request sent before the reply overwrites this time, and the reply is then signalled
    // with the later one.
    m_pendingTime = ms;
    QVariant requester(GuidanceConst::kGuidancePreviewRequester);
    g_module_manager->BroadcastNotify(GuidanceConst::kNotifyRequestBookQuestions, &requester);
}

void AuxResourceManager::insertBook(int ms)
{
    m_pendingTime = ms;
    QVariant requester(GuidanceConst::kGuidancePreviewRequester);
    g_module_manager->BroadcastNotify(GuidanceConst::kNotifyRequestBookPages, &requester);
}

void AuxResourceManager::onBookPageInserted(QVariant *data)
{
    if (!data || jsonArrayOf(*data).isEmpty())
        return;
    // The original value is forwarded, not the converted array; the conversion only rejects empty
    // or unrecognised page choices.
    emit bookpagesDetailGetDone(m_pendingTime, *data);
}

void AuxResourceManager::onQuesionFromEBookInserted(QVariant *data)
{
    if (!data || !data->canConvert<BookMakeInteractiveQuestionParamVectPtr>())
        return;
    const auto params = data->value<BookMakeInteractiveQuestionParamVectPtr>();
    QVector<QUuid> ids;
    // A null vector pointer still emits, with an empty record list.
    if (params) {
        for (const BookMakeInteractiveQuestionParam &param : qAsConst(*params))
            ids.append(param.questionId);
    }
    emit questionsDetailGetDone(m_pendingTime, takeNewQuestions(ids));
}

void AuxResourceManager::previewBookPage(const QString &bookguid, int page)
{
    ModuleInterface *module = nullptr;
    if (auto *book = queryInterface<BookInterface>(GuidanceConst::kBookModule, &module)) {
        book->ShowBookPage(QUuid(bookguid), page);
        module->Release();
    }
}

void AuxResourceManager::previewQuestions(const QStringList &questionguids)
{
    ModuleInterface *module = nullptr;
    auto *store =
        queryInterface<QuestionStoreInterface>(GuidanceConst::kQuestionStoreModule, &module);
    if (!store)
        return;
    QVector<QUuid> ids;
    for (const QString &text : questionguids)
        ids.append(QUuid(text));
    store->PreviewQuestions(ids);
    module->Release();
}

void AuxResourceManager::removeQuestionByGuid(const QString &guid)
{
    // Removes every copy, so takeNewQuestions can report the question again.
    m_questionIds.removeAll(QUuid(guid));
}

int AuxResourceManager::writeBookmark(const QVariant &data, const QString &path)
{
    // Returns 22 for data of any other type, 2 when the file cannot be opened or committed, and 0
    // on success.
    if (data.userType() != QMetaType::QVariantList && data.userType() != QMetaType::QJsonArray)
        return 22;
    const QJsonArray array = data.userType() == QMetaType::QJsonArray
                                 ? data.toJsonArray()
                                 : QJsonArray::fromVariantList(data.toList());
    // Written whole or not at all: a checkpoint file is part of the teacher's lesson.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 2;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << QString::fromUtf8(QJsonDocument(array).toJson());
    stream.flush();
    // Without a commit the temporary file is discarded and the old checkpoints remain.
    return file.commit() ? 0 : 2;
}

int AuxResourceManager::readBookmark(const QString &path, QJsonArray &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Returns 6 for text that is not valid JSON or whose top level is not an array; `out` is left
    // untouched on any failure.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return 6;
    out = document.array();
    return 0;
}

int AuxResourceManager::setQuestionIds(const QVariant &list)
{
    m_questionIds.clear();
    // An item that is not guid text becomes a null id and stays in the list.
    for (const QVariant &item : list.toList())
        m_questionIds.append(QUuid(item.toString()));
    return 0;
}

QString AuxResourceManager::attachmentPath(const QString &text)
{
    static const QRegularExpression fileUrl(QStringLiteral("^file:///"));
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    if (!fileUrl.match(text).hasMatch())
        return text;
    const QString rest = text.mid(8);
    // "file:///C:/a.pdf" names a drive path; "file:///home/a.pdf" an absolute path, whose
    // leading separator is part of it.
    return drivePath.match(rest).hasMatch() ? rest : QLatin1Char('/') + rest;
}

int AuxResourceManager::setAttachments(const QVariant &list)
{
    m_attachments.clear();
    for (const QVariant &item : list.toList())
        m_attachments.append(attachmentPath(item.toString()));
    return 0;
}

void AuxResourceManager::questionIdsFromBookmark(const QString &path)
{
    QJsonArray checkpoints;
    // A missing or malformed file leaves the current ids as they are.
    if (readBookmark(path, checkpoints) != 0)
        return;
    for (const QJsonValue &checkpoint : qAsConst(checkpoints)) {
        for (const QJsonValue &question :
             checkpoint.toObject().value(QStringLiteral("questions")).toArray()) {
            const QUuid id(question.toObject().value(QStringLiteral("questionguid")).toString());
            // Merged into the ids already held without clearing them; entries without a usable
            // guid are skipped.
            if (!id.isNull() && !m_questionIds.contains(id))
                m_questionIds.append(id);
        }
    }
}
