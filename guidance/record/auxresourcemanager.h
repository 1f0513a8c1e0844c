#pragma once

#include <QJsonArray>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVector>

// Questions and textbook pages put on a lesson's checkpoints: asks the host's question bank and
// textbook modules for them, turns their answers into the records the footer keeps, remembers
// the case's question ids and attachments for saving, and reads and writes the checkpoint file.
class AuxResourceManager : public QObject
{
    Q_OBJECT
public:
    static AuxResourceManager *instance();

    void reset();

    void insertQuestionFromDBSystem(int ms);
    void insertQuestionFromEBook(int ms);
    void insertBook(int ms);
    void previewBookPage(const QString &bookguid, int page);
    void previewQuestions(const QStringList &questionguids);
    void removeQuestionByGuid(const QString &guid);

    // 0 on success; otherwise 2 (cannot write), 22 (not a list).
    int writeBookmark(const QVariant &data, const QString &path);
    // 0 on success; otherwise 2 (cannot read), 6 (not a JSON array).
    int readBookmark(const QString &path, QJsonArray &out);
    int setQuestionIds(const QVariant &list);
    int setAttachments(const QVariant &list);
    void questionIdsFromBookmark(const QString &path);

    QVector<QUuid> questionIds() const { return m_questionIds; }
    QStringList attachments() const { return m_attachments; }
    int pendingTime() const { return m_pendingTime; }

    // A local path from an attachment text: file URLs lose their scheme, drive paths stay bare.
    static QString attachmentPath(const QString &text);

public slots:
    void onBookPageInserted(QVariant *data);
    void onQuesionFromEBookInserted(QVariant *data);

signals:
    void questionsDetailGetDone(QVariant time, QVariant detail);
    void bookpagesDetailGetDone(QVariant time, QVariant detail);

private:
    explicit AuxResourceManager(QObject *parent = nullptr);
    // Records of the questions not on any checkpoint yet; their ids are remembered.
    QVariantList takeNewQuestions(const QVector<QUuid> &ids);

    QVector<QUuid> m_questionIds;
    QStringList m_attachments;
    int m_pendingTime = -1;
};
