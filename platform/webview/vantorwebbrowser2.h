#pragma once

#include <QQueue>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QWebEngineView;
class QWebEngineProfile;
class QWebChannel;
class VantorWebBridge;

// A web view for the host's HTML pages. What the module relies on:
// - Navigate(path) loads a local page (or a URL) and DocumentComplete() follows once it is loaded;
// - CallJavaScript(function, arguments, result) calls a global function of the page and returns
//   its answer synchronously. Arguments travel JSON-encoded, never pasted into script text, so
//   any text reaches the page unchanged;
// - the page reports to the host with VantorHost.post(text) (a script this view adds to every
//   page); each text comes out as JavaScriptCall(text).
// Page events that arrive while a call waits for its answer are held back and delivered after
// the call has returned, so a handler never runs inside another call. A call made by a handler
// of a page event delivered at once (inside the engine's own event, which answers nothing before
// it returns) is sent without waiting: it returns true with an empty result.
class VantorWebBrowser2 : public QWidget
{
    Q_OBJECT

public:
    explicit VantorWebBrowser2(QWidget *parent = nullptr);
    ~VantorWebBrowser2() override;

    // A local file path (native or not) or a URL with a scheme.
    void Navigate(const QString &path);
    bool
    CallJavaScript(const QString &function, const QVector<QString> &arguments, QString &result);
    bool CallJavaScript(const QString &function, const QString &argument, QString &result);

    // How long a call waits for the page's answer; after that the result is "" and a warning is
    // logged.
    void setCallTimeoutMs(int timeoutMs) { m_callTimeoutMs = timeoutMs; }
    int callTimeoutMs() const { return m_callTimeoutMs; }

    // Calls `then` once the page being shown answers a script, from the event loop, where calls
    // to it are answered: the engine drops a script sent in the moment a load completes, so the
    // page is asked every 200 ms until it answers. Nothing is called if another page is
    // navigated to first or `receiver` goes.
    void whenPageAnswers(QObject *receiver, std::function<void()> then);

    bool isDocumentComplete() const { return m_documentComplete; }
    QWebEngineView *view() const { return m_view; }

    // The profile every view of the process shares: persistent under the data location, off the
    // record while QStandardPaths' test mode is on.
    static QWebEngineProfile *sharedProfile();
    // Adds --no-sandbox to the engine's flags when running as root (the engine refuses to start
    // otherwise). Must run before the engine starts; the constructor calls it.
    static void prepareEngineEnvironment();

signals:
    void DocumentComplete();
    void JavaScriptCall(const QString &message);

private:
    friend class VantorWebBridge;
    void onLoadFinished(bool ok);
    void deliverOrHold(std::function<void()> event);
    void deliverHeld();

    QWebEngineView *m_view = nullptr;
    QWebChannel *m_channel = nullptr;
    VantorWebBridge *m_bridge = nullptr;
    int m_callTimeoutMs = 5000;
    int m_callDepth = 0;
    int m_engineEventDepth = 0;
    bool m_documentComplete = false;
    bool m_deliveryScheduled = false;
    QQueue<std::function<void()>> m_heldEvents;
};
