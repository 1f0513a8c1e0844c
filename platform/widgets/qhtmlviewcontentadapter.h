#pragma once

// Commands to the question page, in the page's wire form: each operation is one command object
// handed to the page's call(json) through the web view (arguments JSON-encoded, never pasted
// into script). Boards are addressed by htmlid and subid (-1 for a plain question). Layer bytes
// are PNG images; pictures travel as their bytes, checked here to be pictures, so the page never
// reads a file by name.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class VantorWebBrowser2;

class QHtmlViewContentAdapter : public QObject
{
    Q_OBJECT
public:
    explicit QHtmlViewContentAdapter(VantorWebBrowser2 *view, QObject *parent = nullptr);

    // Sends one command; the page's answer ("ok", a reply, or "error: ...") goes to result.
    // False when the page could not be reached or refused the command.
    bool SetHtml(const QJsonObject &command, QString *result = nullptr);
    bool ClearHtml();
    bool SetUrl(const QString &url, int htmlid, int subid);
    bool SelectAnswerButton(const QString &text, int htmlid, int subid);
    // False with the reason when the file cannot be read or is not a picture.
    bool AddPicture(const QString &layer,
                    const QString &file,
                    int htmlid,
                    int subid,
                    QString *errorMessage = nullptr);
    bool ShowLayer(const QString &layer, int htmlid, int subid);
    bool HideLayer(const QString &layer, int htmlid, int subid);
    bool ClearLayer(const QString &layer, int htmlid, int subid);
    // The layer as PNG bytes; reading it marks it unchanged on the page.
    bool GetLayerData(const QString &layer, QByteArray &bytes, int htmlid, int subid);
    // Draws stored PNG bytes onto the layer; flag true clears the layer first.
    bool SetLayerData(
        const QString &layer, const QByteArray &bytes, int htmlid, int subid, bool flag = true);
    // Pen (0), highlighter (1) or eraser (2), with the size and colour indexes of the toolbar.
    bool SetTool(int tool, int sizeIndex = -1, int colorIndex = -1);

private:
    bool send(const QString &msg, QJsonObject command, QString *result = nullptr);
    static QJsonObject board(int htmlid, int subid);

    QPointer<VantorWebBrowser2> m_view;
};
