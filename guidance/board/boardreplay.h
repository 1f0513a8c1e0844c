#pragma once

#include <QString>
#include <qrecordplayerdriver.h>

class LearnCaseBrowswer;
class QRecordPlayer;

// Draws a recorded lesson's board items on a whiteboard page, for every player of the module: the
// recording window's preview and the case player's board displayer. Items name their pictures
// and slides by resource id; the player that opened the lesson resolves them to files, so items
// wait (and report -1) until there is one.
//
// After a seek it applies the net effect of the items before the position (the last page
// replacement and the strokes after it, the last slide and background, every picture event) in a
// few page calls, so that seeking to the end of a long lesson costs about as much as drawing its
// final state once.
class BoardReplay : public QRecordPlayerDriver
{
public:
    explicit BoardReplay(LearnCaseBrowswer *page, QRecordPlayer *player = nullptr);

    LearnCaseBrowswer *page() const { return m_page; }
    QRecordPlayer *player() const { return m_player; }
    void setPlayer(QRecordPlayer *player) { m_player = player; }

    // Clears strokes, pictures and the slide; the background stays.
    int resetBoard() override;
    int applyItem(const QBoardDataHandle *item) override;
    int applyItemsBefore(const QVector<const QBoardDataHandle *> &items,
                         qint64 positionMs) override;
    using QRecordPlayerDriver::applyItem;
    using QRecordPlayerDriver::applyItemsBefore;

    // Shows one of the built-in backgrounds ("3.jpg", "12.png") with its layout. Any other name
    // (a lesson file is not to be trusted) is refused with a warning and the board keeps its
    // background; false then.
    static bool showBackground(LearnCaseBrowswer *page, const QString &fileName);

private:
    QString resolvedPictureEvent(const QByteArray &bytes, const QString &name) const;

    LearnCaseBrowswer *m_page;
    QRecordPlayer *m_player;
};
