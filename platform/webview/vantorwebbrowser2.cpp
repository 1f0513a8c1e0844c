#include "vantorwebbrowser2.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSharedPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

// The object the page talks to through the web channel.
class VantorWebBridge : public QObject
{
    Q_OBJECT

public:
    explicit VantorWebBridge(VantorWebBrowser2 *browser)
        : QObject(browser)
        , m_browser(browser)
    {}

public slots:
    void post(const QString &message)
    {
        VantorWebBrowser2 *browser = m_browser;
        m_browser->deliverOrHold([browser, message] { emit browser->JavaScriptCall(message); });
    }

private:
    VantorWebBrowser2 *m_browser;
};

namespace {

const char bridgeObjectName[] = "vantorHost";

// Defines VantorHost.post(text) before any script of the page runs; texts posted before the
// channel is up are kept and sent in order once it is.
QString bootstrapScript()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channelScript.open(QIODevice::ReadOnly))
        qWarning("webview: qwebchannel.js is missing; pages cannot reach the host");
    return QString::fromUtf8(channelScript.readAll())
           + QStringLiteral(R"JS(
(function () {
    if (window.VantorHost)
        return;
    var pending = [];
    var host = null;
    window.VantorHost = {
        post: function (text) {
            text = String(text);
            if (host)
                host.post(text);
            else
                pending.push(text);
        }
    };
    function connect() {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) {
            setTimeout(connect, 10);
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            host = channel.objects.%1;
            var queued = pending;
            pending = [];
            queued.forEach(function (t) { host.post(t); });
        });
    }
    connect();
})();
)JS")
                 .arg(QLatin1String(bridgeObjectName));
}

// The call runs as one expression; the function name and the arguments are JSON values, so no
// argument text is ever parsed as script.
QString callScript(const QString &function, const QVector<QString> &arguments)
{
    QJsonArray args;
    for (const QString &argument : arguments)
        args.append(argument);
    QJsonArray name{function};
    QString nameJson = QString::fromUtf8(QJsonDocument(name).toJson(QJsonDocument::Compact));
    QString argsJson = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    // Older script engines reject these two inside string literals.
    argsJson.replace(QChar(0x2028), QLatin1String("\\u2028"));
    argsJson.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return QStringLiteral("(function(){var f=window[%1[0]];"
                          "if(typeof f!=='function')return null;"
                          "var r=f.apply(window,%2);"
                          "return r===undefined||r===null?'':String(r);})()")
        .arg(nameJson, argsJson);
}

struct PendingCall
{
    bool done = false;
    QString result;
    QPointer<QEventLoop> loop;
};

} // namespace

void VantorWebBrowser2::prepareEngineEnvironment()
{
    if (::geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--no-sandbox"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--no-sandbox");
}

QWebEngineProfile *VantorWebBrowser2::sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    prepareEngineEnvironment();
    if (QStandardPaths::isTestModeEnabled()) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
    } else {
        const QString root = QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                             + QStringLiteral("/webengine");
        profile = new QWebEngineProfile(QStringLiteral("vantor"), QCoreApplication::instance());
        profile->setPersistentStoragePath(root + QStringLiteral("/storage"));
        profile->setCachePath(root + QStringLiteral("/cache"));
    }
    // The pages are local files that change with the host; never serve a stale copy.
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);

    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("vantor-host-bridge"));
    bootstrap.setSourceCode(bootstrapScript());
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    profile->scripts()->insert(bootstrap);
    return profile;
}

// Asks the page until it answers, then hands over from the event loop. Deleted with the load it
// asks about (a new navigation), with its receiver, or once it has handed over.
class PageProbe : public QObject
{
    Q_OBJECT

public:
    PageProbe(QWebEnginePage *page, QObject *receiver, std::function<void()> then)
        : QObject(page)
        , m_page(page)
        , m_receiver(receiver)
        , m_then(std::move(then))
    {
        connect(receiver, &QObject::destroyed, this, &QObject::deleteLater);
        connect(&m_retry, &QTimer::timeout, this, &PageProbe::ask);
        m_retry.start(200);
        ask();
    }

private:
    void ask()
    {
        QPointer<PageProbe> self(this);
        m_page->runJavaScript(QStringLiteral("1"), [self](const QVariant &) {
            if (!self || self->m_answered)
                return;
            self->m_answered = true;
            self->m_retry.stop();
            // Not inside the engine's answer: calls made there would not be answered.
            QTimer::singleShot(1, self, [self] {
                auto then = std::move(self->m_then);
                const bool receiverLives = !self->m_receiver.isNull();
                self->deleteLater();
                if (receiverLives)
                    then();
            });
        });
    }

    QWebEnginePage *m_page;
    QPointer<QObject> m_receiver;
    std::function<void()> m_then;
    QTimer m_retry;
    bool m_answered = false;
};

VantorWebBrowser2::VantorWebBrowser2(QWidget *parent)
    : QWidget(parent)
{
    prepareEngineEnvironment();
    m_view = new QWebEngineView(this);
    auto *page = new QWebEnginePage(sharedProfile(), m_view);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);

    m_bridge = new VantorWebBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QLatin1String(bridgeObjectName), m_bridge);
    page->setWebChannel(m_channel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_documentComplete = false; });
    connect(page, &QWebEnginePage::loadFinished, this, &VantorWebBrowser2::onLoadFinished);
}

VantorWebBrowser2::~VantorWebBrowser2()
{
    // The page must go before the profile it uses; make sure it goes with this widget.
    delete m_view;
    m_view = nullptr;
}

void VantorWebBrowser2::Navigate(const QString &path)
{
    QUrl url;
    if (QFileInfo(path).isAbsolute() || QFileInfo::exists(path))
        url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
    else
        url = QUrl::fromUserInput(path);
    m_documentComplete = false;
    // What was waiting for the previous page to answer waits no more.
    qDeleteAll(m_view->page()->findChildren<PageProbe *>(QString(), Qt::FindDirectChildrenOnly));
    m_view->load(url);
}

void VantorWebBrowser2::whenPageAnswers(QObject *receiver, std::function<void()> then)
{
    new PageProbe(m_view->page(), receiver, std::move(then));
}

bool VantorWebBrowser2::CallJavaScript(const QString &function,
                                       const QString &argument,
                                       QString &result)
{
    return CallJavaScript(function, QVector<QString>{argument}, result);
}

bool VantorWebBrowser2::CallJavaScript(const QString &function,
                                       const QVector<QString> &arguments,
                                       QString &result)
{
    result.clear();
    if (m_engineEventDepth > 0) {
        // Inside the engine's own event (a page message, the page's load) the engine answers
        // nothing until that event has returned: waiting would only stall the window. The call
        // is sent and runs on the page right after, in order with any others.
        const QString name = function;
        m_view->page()->runJavaScript(
            callScript(function, arguments), [name](const QVariant &value) {
                if (value.isNull())
                    qWarning("webview: the page has no function %s", qPrintable(name));
            });
        return true;
    }
    auto call = QSharedPointer<PendingCall>::create();
    QEventLoop loop;
    call->loop = &loop;
    ++m_callDepth;
    QElapsedTimer clock;
    clock.start();
    m_view->page()->runJavaScript(callScript(function, arguments), [call](const QVariant &value) {
        call->done = true;
        // null: the page has no such function.
        call->result = value.isNull() ? QString() : value.toString();
        if (!value.isNull() && call->result.isNull())
            call->result = QLatin1String("");
        if (call->loop)
            call->loop->quit();
    });
    if (!call->done) {
        QTimer::singleShot(m_callTimeoutMs, &loop, &QEventLoop::quit);
        // User input waits too: a click must not start another call inside this one.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    call->loop = nullptr;
    --m_callDepth;
    if (!m_heldEvents.isEmpty() && m_callDepth == 0 && !m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QTimer::singleShot(0, this, &VantorWebBrowser2::deliverHeld);
    }
    if (!call->done) {
        qWarning("webview: %s got no answer within %d ms", qPrintable(function), m_callTimeoutMs);
        return false;
    }
    result = call->result;
    if (result.isNull()) {
        qWarning("webview: the page has no function %s", qPrintable(function));
        result = QLatin1String("");
        return false;
    }
    return true;
}

void VantorWebBrowser2::onLoadFinished(bool ok)
{
    if (!ok) {
        qWarning("webview: loading %s failed", qPrintable(m_view->url().toString()));
        return;
    }
    deliverOrHold([this] {
        m_documentComplete = true;
        emit DocumentComplete();
    });
}

void VantorWebBrowser2::deliverOrHold(std::function<void()> event)
{
    if (m_callDepth == 0 && m_heldEvents.isEmpty()) {
        ++m_engineEventDepth;
        event();
        --m_engineEventDepth;
        return;
    }
    m_heldEvents.enqueue(std::move(event));
}

void VantorWebBrowser2::deliverHeld()
{
    m_deliveryScheduled = false;
    // A handler may call the page again; what arrives meanwhile joins the end of the queue and
    // is delivered by this loop once that call has returned.
    while (!m_heldEvents.isEmpty() && m_callDepth == 0) {
        std::function<void()> event = m_heldEvents.dequeue();
        event();
    }
}

#include "vantorwebbrowser2.moc"
