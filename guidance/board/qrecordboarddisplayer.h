#pragma once

#include <QObject>
#include <qrecordplayerdriver.h>

class LearnCaseBrowswer;
class QRecordPlayer;

// Draws a recorded lesson's board in the whiteboard page while the player plays it. After a
// seek it applies the net effect of the items before the position (the last page replacement
// and the strokes after it, the last slide and background, every picture event) in a few page
// calls, so that seeking to the end of a long lesson costs about as much as drawing its final
// state once.
class QRecordBoardDisplayer : public QObject, public QRecordPlayerDriver
{
    Q_OBJECT

public:
    explicit QRecordBoardDisplayer(QObject *parent = nullptr);
    ~QRecordBoardDisplayer() override;

    int attach(QRecordPlayer *player);
    // Loads the whiteboard page and shows it full screen; loaded() follows.
    void show();
    void hide();
    void clearForQuit();
    LearnCaseBrowswer *page() const { return m_page; }

    int resetBoard() override;
    int applyItem(const QBoardDataHandle *item) override;
    int applyItemsBefore(const QVector<const QBoardDataHandle *> &items,
                         qint64 positionMs) override;
    using QRecordPlayerDriver::applyItem;
    using QRecordPlayerDriver::applyItemsBefore;

signals:
    void mouseClicked();
    void loaded();

public slots:
    void documentComplete();

private:
    QString resolvedPictureEvent(const QByteArray &bytes, const QString &name);
    void applyBackground(const QString &name);

    LearnCaseBrowswer *m_page;
    QRecordPlayer *m_player = nullptr;
};
