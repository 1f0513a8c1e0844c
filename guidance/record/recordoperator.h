#pragma once

#include <QObject>
#include <QString>

class QVantorRecorder;

// The recording window's one way into the recorder: names the working media file in the case's
// temporary folder, forwards start, pause, resume and stop, and puts board data, backgrounds and
// resources into the recording. Board text travels as UTF-8 both ways, so picture paths and
// remarks in any script survive.
class RecordOperator : public QObject
{
    Q_OBJECT

public:
    explicit RecordOperator(QObject *parent = nullptr);
    ~RecordOperator() override;

    int duration() const;
    QString filePath() const { return m_filePath; }
    void clearFilePath() { m_filePath.clear(); }
    // Page id of the latest page item of the recording, -1 when there is none.
    int lastBoardPageId() const;
    // Highest page id the recording holds items for, -1 when it holds none.
    int lastPageId() const;

    QVantorRecorder *recorder() const { return m_recorder; }

public slots:
    void create();
    void start();
    void restart(QString source, int ms);
    void pause();
    void stop();
    void pushPageData(QString data, long id);
    void pushBackgroundData(QString data);
    void putResource(QString id, QString url);
    QString getPageData(int page);

private:
    QVantorRecorder *m_recorder;
    QString m_filePath;
};
