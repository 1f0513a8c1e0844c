#include "floatviewbase.h"

#include <QQmlContext>
#include <QWindow>
#include <QtTest>

namespace {
// A floating view the way the bars are written: it registers itself in the scene's context.
class SceneView : public FloatViewBase
{
public:
    explicit SceneView(const QString &url)
        : FloatViewBase(url)
    {
        setObjectName("host object");
        context->setContextProperty("TestSceneHost", this);
    }
    QQmlContext *sceneContext() const { return context; }
};

QString fixture(const char *name)
{
    return QUrl::fromLocalFile(QFINDTESTDATA(QString("data/") + name)).toString();
}
} // namespace

class TestFloatViewBase : public QObject
{
    Q_OBJECT

private slots:
    void missingSceneDoesNothing();
    void showAndHideTheSceneWindow();
    void destroyingTheViewRemovesTheScene();
    void callSceneByName();
};

void TestFloatViewBase::missingSceneDoesNothing()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not created"));
    SceneView view(QUrl::fromLocalFile("/nonexistent/scene.qml").toString());
    QCOMPARE(view.rootObject(), nullptr);
    view.show();
    view.hide();
}

void TestFloatViewBase::showAndHideTheSceneWindow()
{
    SceneView view(fixture("floatscene.qml"));
    auto *window = qobject_cast<QWindow *>(view.rootObject());
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    // The host object set after creation reaches the scene's bindings.
    QCOMPARE(window->property("hostText").toString(), QStringLiteral("host object"));
    view.show();
    QVERIFY(window->isVisible());
    view.hide();
    QVERIFY(!window->isVisible());
}

void TestFloatViewBase::destroyingTheViewRemovesTheScene()
{
    auto *view = new SceneView(fixture("floatscene.qml"));
    view->show();
    QPointer<QObject> root = view->rootObject();
    QPointer<QQmlContext> context = view->sceneContext();
    QVERIFY(root);
    delete view;
    QVERIFY(root.isNull());
    QVERIFY(context.isNull());
    QVERIFY(QGuiApplication::topLevelWindows().isEmpty()
            || std::none_of(QGuiApplication::topLevelWindows().cbegin(),
                            QGuiApplication::topLevelWindows().cend(),
                            [](QWindow *w) { return w->isVisible(); }));
}

void TestFloatViewBase::callSceneByName()
{
    SceneView view(fixture("floatscene.qml"));
    QVERIFY(view.rootObject());
    bool ok = false;
    // Arrays and objects come back as lists and maps, not as script values.
    const QVariantMap described =
        view.callScene("describe", {QStringLiteral("页"), QVariant(QVariantList{1, 2, 3})}, &ok)
            .toMap();
    QVERIFY(ok);
    QCOMPARE(described.value("name").toString(), QStringLiteral("页"));
    QCOMPARE(described.value("count").toInt(), 3);
    QCOMPARE(described.value("values").toList(), (QVariantList{1, 2, 3}));
    view.callScene("nothing", {}, &ok);
    QVERIFY(ok);

    // A missing function (or a wrong number of arguments) is logged and reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("scene function missing .* not found"));
    QVERIFY(!view.callScene("missing", {1}, &ok).isValid());
    QVERIFY(!ok);
    // Without a scene nothing is called, and nothing more is logged.
    QVERIFY(!FloatViewBase::callScene(nullptr, "describe", {}, &ok).isValid());
    QVERIFY(!ok);
}

QTEST_MAIN(TestFloatViewBase)
#include "tst_floatviewbase.moc"
