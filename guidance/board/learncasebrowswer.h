#pragma once

#include "pictureboardcontroler.h"

#include <vantorwebbrowser2.h>

// How the whiteboard page lays a background image out: tiled, or stretched over the board.
enum BackgroundRepeatType : int {
    BackgroundRepeat = 0,
    BackgroundStretch = 1,
};

// The module's side of the whiteboard page (LearnCaseHtml/LearnCase.html): calls its functions,
// turns its events into signals and mirrors its pictures. Every call slot returns true when the
// page answered "ok".
class LearnCaseBrowswer : public VantorWebBrowser2, public PictureBoardControler
{
    Q_OBJECT

public:
    enum Mode { PenMode = 0, RasterMode = 1, EraseMode = 2 };

    explicit LearnCaseBrowswer(QWidget *parent = nullptr);

    // applicationDirPath() + "/LearnCaseHtml/LearnCase.html", native separators.
    static QString pagePath();
    // applicationDirPath() + "/LearnCaseHtml/css/main.zoom.ui.css": the player's screen fit.
    static QString zoomStylePath();

    int mode() const { return m_mode; }
    int penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }
    int rasterColor() const { return m_rasterColor; }
    int rasterWidth() const { return m_rasterWidth; }

signals:
    void boardData(const QString &data);
    void pictureData(const QString &data, quint8 type);
    void mouseClicked();

public slots:
    void javaScriptCall(const QString &message);
    bool setReadOnly(bool value);
    bool setBackground(const QString &url, BackgroundRepeatType type);
    bool setBackground(const QString &url);
    bool setBackImage(const QString &url);
    bool appendBoardData(const QString &data);
    bool setBoardData(const QString &data);
    bool setBoardPenMode();
    bool setBoardRasterMode();
    bool setBoardEraseMode();
    bool setBoardColor(int color);
    bool setBoardWidth(int width);
    bool isEmpty(const QString &panel);
    bool clear(const QString &panel);
    bool bringToFront(const QString &panel);
    bool addPicture(const PictureBoardItem &item);
    bool setPictureData(const QString &data);

public:
    // setBoardData(data) then appendBoardData(more), drawn in one page call.
    bool replaceBoardData(const QString &data, const QString &more);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void pictureEventApplied(const QString &eventText, quint8 type) override;

private:
    // Calls a page function with up to two arguments, leaving out the empty ones.
    bool callPage(const QString &function,
                  const QString &first = QString(),
                  const QString &second = QString());
    bool callPage(const QString &function, const QVector<QString> &arguments);

    int m_mode = PenMode;
    int m_penColor = 0;
    int m_penWidth = 4;
    int m_rasterColor = 0x999999;
    int m_rasterWidth = 1;
};
