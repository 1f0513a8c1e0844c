// The statistics window of a sent case, with its real scene, over a fixture of known results.

#include "statistics/userteachingcasestaticview.h"

#include "testpictures.h"

#include <QJSValue>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace CaseTally;

namespace {

ExerciseContentDetailsPtr question(int type, int answerMask)
{
    auto q = ExerciseContentDetailsPtr::create();
    q->guid = QUuid::createUuid();
    q->type = type;
    q->name = QStringLiteral("第%1题").arg(type);
    q->answerMask = answerMask;
    return q;
}

QVariant sceneProperty(QObject *root, const char *name)
{
    return root->property(name);
}

// Returns -1 when no child has that object name. This keeps a missing list apart from an empty
// one, which has a count of 0.
int listCount(QObject *root, const char *name)
{
    QObject *list = root->findChild<QObject *>(QLatin1String(name));
    return list ? list->property("count").toInt() : -1;
}

} // namespace

class TestUserTeachingCaseStaticView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void figuresReachTheScene();
    void remoteMessagesAndHeads();
    void emptyCase();

private:
    UserTeachingCaseStaticView::CaseFigures fixture(TeachCaseLocalItem *item);
};

void TestUserTeachingCaseStaticView::initTestCase()
{
    // Test mode sends QStandardPaths locations to test directories for every test in this class.
    QStandardPaths::setTestModeEnabled(true);
}

// Four students of class 701 on a 600-second case: one watched it all and answered both
// questions right, one watched 300 s and got the choice wrong, one opened it for a second, one
// never finished.
UserTeachingCaseStaticView::CaseFigures
TestUserTeachingCaseStaticView::fixture(TeachCaseLocalItem *item)
{
    item->caseGuid = QUuid::createUuid();
    item->guid = QUuid::createUuid();
    item->name = QStringLiteral("分数的加法");
    item->className = QStringLiteral("七年级1班");
    item->duration = 600;
    item->readMode = 1;
    item->sendTime = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    item->editTime = QDateTime(QDate(2026, 11, 30), QTime(17, 5));

    UserTeachingCaseStaticView::CaseFigures figures;
    const auto choice = question(1, 1);
    const auto subjective = question(4, 0);
    figures.questions = {choice, subjective};
    // Only the choice question is given a playback position.
    figures.questionPositionsMs.insert(choice->guid, 5000);
    const QDateTime done(QDate(2026, 12, 1), QTime(9, 0));
    // The student number is the 1-based position in the list, user ids count up from 2001, and
    // time spent is always 30 s more than time viewed. A finish time is set only for finished
    // students. The returned pointer is used at once, before the next append can move the vector's
    // storage.
    auto student = [&](const QString &name, qint64 viewed, bool finished) {
        StudentRecord s;
        s.number = QString::number(figures.students.size() + 1);
        s.name = name;
        s.userId = 2001 + figures.students.size();
        s.secondsViewed = viewed;
        s.secondsSpent = viewed + 30;
        if (finished)
            s.finishTime = done;
        s.stretches = {{0, viewed * 1000}};
        figures.students.append(s);
        return &figures.students.last();
    };
    // 张三's choice mask 1 equals the question's answer mask 1, so it counts as right. The
    // subjective answer is given only as text.
    student(QStringLiteral("张三"), 600, true)->answers = {{choice->guid, -1, 1, {}, 4},
                                                           {subjective->guid, -1, 0, "我懂了", 4}};
    // 李四 answers the choice question with mask 2, which does not match 1, so it counts as wrong.
    student(QStringLiteral("李四"), 300, true)->answers = {{choice->guid, -1, 2, {}, 4}};
    // 王五 watched a single second and finished without answers. 赵六 watched nothing and has no
    // finish time.
    student(QStringLiteral("王五"), 1, true);
    student(QStringLiteral("赵六"), 0, false);
    // The click counts 3 and 1 add up to the expected 4 attachment clicks.
    figures.attachments = {{QStringLiteral("练习.pdf"), 3, done}, {QStringLiteral("图.png"), 1, done}};
    figures.messages = {{2001, QStringLiteral("张三"), done, QStringLiteral("<b>老师</b>好")}};
    return figures;
}

void TestUserTeachingCaseStaticView::figuresReachTheScene()
{
    UserTeachingCaseStaticView view;
    QObject *root = view.rootObject();
    QVERIFY(root);
    TeachCaseLocalItem item;
    const auto figures = fixture(&item);
    QSignalSpy heads(&view, &UserTeachingCaseStaticView::GetUserHeadImage);
    view.showFigures(item, figures);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, 20000));

    QCOMPARE(sceneProperty(root, "caseName").toString(), item.name);
    // Of four students, three have a finish time and 赵六 does not. Only 张三 watched all 600 s. 李四
    // (300 s) and 王五 (1 s) are partly viewed, and 赵六 (0 s) is not viewed.
    QCOMPARE(sceneProperty(root, "studentCount").toInt(), 4);
    QCOMPARE(sceneProperty(root, "finishedCount").toInt(), 3);
    QCOMPARE(sceneProperty(root, "unfinishedCount").toInt(), 1);
    QCOMPARE(sceneProperty(root, "fullyViewed").toInt(), 1);
    QCOMPARE(sceneProperty(root, "partlyViewed").toInt(), 2);
    QCOMPARE(sceneProperty(root, "notViewed").toInt(), 1);
    QCOMPARE(sceneProperty(root, "attachmentCount").toInt(), 2);
    QCOMPARE(sceneProperty(root, "attachmentClicks").toInt(), 4);
    // The send time is shown as year-month-day hour:minute.
    QCOMPARE(sceneProperty(root, "sendTime").toString(), QString("2026-12-01 08:00"));
    QCOMPARE(listCount(root, "viewList"), 4);
    QCOMPARE(listCount(root, "questionList"), 2);
    QCOMPARE(listCount(root, "fileList"), 2);
    QCOMPARE(listCount(root, "messageList"), 1);
    // The strip: everybody who watched saw the first second, only one the last.
    const QVariantList strip = sceneProperty(root, "watchStrip").toList();
    QCOMPARE(strip.size(), 600);
    // Second 0 falls inside the stretches of 张三, 李四 and 王五, so its count is 3. Second 599 is
    // inside 张三's stretch only, so its count is 1.
    QCOMPARE(strip.first().toInt(), 3);
    QCOMPARE(strip.last().toInt(), 1);
    // One head request is emitted, and its set holds only 2001. That is the single message sender,
    // not all four student ids.
    QCOMPARE(heads.count(), 1);
    QCOMPARE(heads.first().first().value<QSet<qint32>>(), QSet<qint32>({2001}));

    // The choice: two answers, one right (A), one wrong (B).
    const QVector<QuestionRow> &rows = view.questionRows();
    // Row 0 is the choice question, with 张三 right and 李四 wrong. Row 1 is the subjective question,
    // answered only by 张三.
    QCOMPARE(rows[0].answered, 2);
    QCOMPARE(rows[0].correct, 1);
    QCOMPARE(rows[1].answered, 1);

    QSignalSpy details(&view, &UserTeachingCaseStaticView::questionDetailsRequested);
    QSignalSpy play(&view, &UserTeachingCaseStaticView::playRequested);
    QMetaObject::invokeMethod(root, "questionOpen", Q_ARG(int, 1));
    // There are only two question rows, so index 7 emits nothing and the details count stays at 1.
    QMetaObject::invokeMethod(root, "questionOpen", Q_ARG(int, 7)); // not a row: nothing
    QMetaObject::invokeMethod(root, "playFrom", Q_ARG(double, 5000));
    QCOMPARE(details.count(), 1);
    QCOMPARE(details.first().first().toInt(), 1);
    QCOMPARE(play.count(), 1);
    QCOMPARE(play.first().at(1).toLongLong(), 5000);

    const char *tabs[] = {"summary", "viewing", "questions", "attachments", "feedback"};
    // Each tab gets 200 ms to render before its screenshot is saved under the tab's name.
    for (int tab = 0; tab < 5; ++tab) {
        root->setProperty("currentTab", tab);
        QTest::qWait(200);
        saveScreen(QStringLiteral("statistics-%1.png").arg(QLatin1String(tabs[tab])));
    }

    QSignalSpy closed(&view, &UserTeachingCaseStaticView::MyWindowClose);
    QMetaObject::invokeMethod(root, "closeClicked");
    QCOMPARE(closed.count(), 1);
    // The window is expected to hide after `MyWindowClose`, and QTRY_VERIFY polls until it does.
    QTRY_VERIFY(!view.isVisible());
}

void TestUserTeachingCaseStaticView::remoteMessagesAndHeads()
{
    UserTeachingCaseStaticView view;
    QObject *root = view.rootObject();
    TeachCaseLocalItem item;
    auto figures = fixture(&item);
    figures.messages.append({2002, QStringLiteral("李四"), QDateTime::currentDateTime(), "?"});
    view.showFigures(item, figures);
    // A head is delivered for 2002 only. 2001's row must keep the default head image.
    emit view.setUserHead(2002, QStringLiteral("file:///heads/2002.png"));
    QObject *list = root->findChild<QObject *>(QStringLiteral("messageList"));
    QVERIFY(list);
    QCOMPARE(list->property("count").toInt(), 2);
    // Heads arrive per sender and leave the other rows as they were.
    QVariant model = list->property("model");
    auto *listModel = model.value<QObject *>();
    QVERIFY(listModel);
    QJSValue first, second;
    // The list model's `get` returns each row as a JS object, which gives access to its
    // `imgsource` and `msg` roles.
    QVERIFY(QMetaObject::invokeMethod(listModel, "get", Q_RETURN_ARG(QJSValue, first), Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(listModel, "get", Q_RETURN_ARG(QJSValue, second), Q_ARG(int, 1)));
    QCOMPARE(first.property("imgsource").toString(), QString("qrc:/view/qml/img/default_head.png"));
    QCOMPARE(second.property("imgsource").toString(), QString("file:///heads/2002.png"));
    // A student's text stays as written; the scene shows it as plain text.
    QCOMPARE(first.property("msg").toString(), QString("<b>老师</b>好"));
}

void TestUserTeachingCaseStaticView::emptyCase()
{
    UserTeachingCaseStaticView view;
    QObject *root = view.rootObject();
    TeachCaseLocalItem item;
    item.name = QStringLiteral("没有人看");
    // With default-constructed figures, every count is zero, every list is empty and the strip has
    // no entries at all.
    view.showFigures(item, {});
    QCOMPARE(sceneProperty(root, "studentCount").toInt(), 0);
    QCOMPARE(listCount(root, "viewList"), 0);
    QCOMPARE(sceneProperty(root, "watchStrip").toList().size(), 0);
}

QTEST_MAIN(TestUserTeachingCaseStaticView)
#include "tst_userteachingcasestaticview.moc"
