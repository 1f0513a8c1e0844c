#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// A testing aid, active only with --automation SOCKET: a local socket on which a driver asks,
// one JSON object a line, what a person would see on the screen: the visible windows, where a
// control with a given name or text is and whether it can be used, a screenshot, and who is
// signed in. It only looks; the driver's input goes through the X server like a user's, so
// nothing reachable here is out of a user's reach.
//
// Requests and answers (every answer carries "ok", and "error" when it is false):
//   {"cmd":"state"}                         -> "signedIn", "user", "name", "role"
//   {"cmd":"windows"}                       -> "windows": [{title, class, objectName, rect,
//                                              source, active}]
//   {"cmd":"find", "name"|"text"|"class": …, optional "window" (title or source contains),
//    "contains": true (text contains instead of equals), "all": true (hidden ones too)}
//                                           -> "items": [{window, class, objectName, text,
//                                              rect [x, y, w, h] on the screen, visible,
//                                              enabled, checked?, value?}]
//   {"cmd":"items", optional "window"}      -> "items": every named or texted item shown
//   {"cmd":"screenshot", "path": file, optional "window"} -> "path"
//   {"cmd":"webfind", "text": …, optional "window", "contains"}
//                                           -> "items": elements of the web pages shown whose
//                                              text it is, innermost first, as "find" gives them
class HostAutomation : public QObject
{
    Q_OBJECT
public:
    explicit HostAutomation(QObject *parent = nullptr);
    ~HostAutomation() override;

    // Listens on `path`, a socket only this user may open; false with the reason otherwise.
    bool listen(const QString &path, QString *errorMessage);

    // One request, one answer; public so the answers can be checked without a socket.
    static QJsonObject answer(const QJsonObject &request);

private:
    void serve(QLocalSocket *socket);
    // Pages answer later; `reply` gets the answer once every page shown has.
    static void findInPages(const QJsonObject &request,
                            const std::function<void(const QJsonObject &)> &reply);

    QLocalServer *m_server;
};
