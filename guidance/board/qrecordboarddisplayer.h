#pragma once

#include "boardreplay.h"

#include <QObject>

class LearnCaseBrowswer;
class QRecordPlayer;

// The case player's board: a full-screen, read-only whiteboard page on which the attached
// player's lesson is drawn by the shared board replay (see boardreplay.h for what a seek costs
// and how it is kept cheap).
class QRecordBoardDisplayer : public QObject, public BoardReplay
{
    Q_OBJECT

public:
    explicit QRecordBoardDisplayer(QObject *parent = nullptr);
    ~QRecordBoardDisplayer() override;

    int attach(QRecordPlayer *player);
    // Loads the whiteboard page (or reuses the one still loaded) and shows it full screen;
    // loaded() follows.
    void show();
    void hide();
    void clearForQuit();
    // The page's style changed (another case's board size): the next show loads it anew.
    void reloadOnNextShow() { m_navigated = false; }

signals:
    void mouseClicked();
    void loaded();

public slots:
    void documentComplete();

private:
    bool m_navigated = false;
};
