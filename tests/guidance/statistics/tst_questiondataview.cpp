// The teacher's answer browser on a real school store that students of a class handed in to,
// with the real bars, the real class list and the teacher's question page in the web engine.

#include "cases/teachingcasewindowmanager.h"
#include "qquickmessagebox.h"
#include "schoolfixture.h"
#include "statistics/personlistdialog.h"
#include "statistics/questiondataview.h"
#include "statistics/userteachingcasestaticview.h"
#include "testpictures.h"
#include "testquick.h"
#include "vantorwebbrowser2.h"

#include <QBuffer>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSqlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace SchoolOps;

namespace {

// The teacher who creates and publishes the case; every browser here is opened as this teacher.
constexpr qint32 kTeacher = DemoSchool::kTeacherWang;
// 2001-2003 are the demo's class; 2004 joins it for these tests.
constexpr qint32 kAllDone = 2001;     // 张小明: every question, markup in a blank, a board
constexpr qint32 kOneAnswer = 2002;   // 刘小红: only the first question, wrong
constexpr qint32 kNeverOpened = 2003; // 陈小刚
constexpr qint32 kNoAnswers = 2004;   // 赵小丽: handed in without answering
// A class id that init inserts with the teacher as its only member, so its delivery has no
// students.
constexpr int kEmptyClass = 703;

// An answer text holding markup whose image handler would set the page title to ran if it were
// rendered as HTML; answerWithMarkupIsText checks that it stays text.
const QString kMarkup = QStringLiteral("<img src=x onerror=\"document.title='ran'\"><b>5</b>");

// Looks up a bank question's guid by name; gives a null QUuid when the query fails or finds no
// row, which init checks.
QUuid bankGuid(const QString &name)
{
    QUuid guid;
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT guid FROM questions WHERE name = ?"));
        query.addBindValue(name);
        if (!query.exec() || !query.next())
            return false;
        guid = QUuid(query.value(0).toString());
        return true;
    });
    return guid;
}

// Binds values in order to the ? placeholders, and logs the driver's error text when the statement
// fails.
bool runSql(const QString &statement, const QVariantList &values)
{
    return DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning() << query.lastError().text();
            return false;
        }
        return true;
    });
}

// A board with a red square at its top left, as the question view stores handwriting.
QByteArray redSquare()
{
    // 920 x 240 and transparent, with red filling 20–120 on both axes. The pixel checks therefore
    // find red at (60, 60) and nothing at (200, 200).
    QImage image(920, 240, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(QRect(20, 20, 100, 100), Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool messageShown(const QString &text)
{
    // True when any visible message box shows exactly this text.
    const QList<QQuickMessageBox *> shown = QQuickMessageBox::visibleMessages();
    return std::any_of(shown.cbegin(), shown.cend(), [&text](QQuickMessageBox *box) {
        return box->text() == text;
    });
}

// A real mouse click in the middle of a scene item of one of the window's scene widgets.
bool clickScene(QWidget *window, QQuickItem *item)
{
    if (!item)
        return false;
    // Finds the QQuickWidget whose root item contains the item, so the click reaches the scene
    // that hosts it. Returns false when none does or the item is null.
    for (QQuickWidget *scene : window->findChildren<QQuickWidget *>()) {
        if (scene->rootObject() && scene->rootObject()->isAncestorOf(item)) {
            // The centre in scene coordinates is used as the widget-local point of the click.
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(scene, Qt::LeftButton, {}, centre.toPoint());
            return true;
        }
    }
    return false;
}

} // namespace

// Each test starts from a school store built in init and released in cleanup; open() gives a
// browser already showing its question.
class TestQuestionDataView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensAtTheFirstStudentWhoAnswered();
    void paging_data();
    void paging();
    void choosingAStudent_data();
    void choosingAStudent();
    void personListShowsAndPicks();
    void answerWithMarkupIsText();
    void pageButtons();
    void emptyClass();
    void boardsOnlyForTheTeacherOfTheClass_data();
    void boardsOnlyForTheTeacherOfTheClass();
    void statisticsRowOpensTheBrowser();

private:
    // The delivery to `classId` of the teacher's case; null guid when there is none.
    TeachCaseLocalItem delivery(qint32 classId) const;
    // A shown browser opened at question `index` of the class's delivery, its page filled.
    QuestionDataView *open(int index, qint32 classId = DemoSchool::kClassOne);
    // Runs a script in the browser's page and returns its value, waiting up to 20 s.
    QVariant evaluate(QuestionDataView *view, const QString &script);
    QString shownPerson(QuestionDataView *view);
    // Saves the screen with `top` in front; once, on the run with the school in a folder.
    void screenshot(QWidget *top, const QString &name);

    // The school store for one test, rebuilt by each init.
    std::unique_ptr<SchoolFixture> m_school;
    // Guids of the three bank questions the case uses, found by name in init.
    QUuid m_single, m_blank, m_composite;
    // Owns the browser under test; open replaces it and cleanup destroys it first.
    std::unique_ptr<QuestionDataView> m_view;
};

void TestQuestionDataView::init()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    // Message boxes left by an earlier test are deleted, so the checks on visibleMessages see only
    // this test's.
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        delete box;
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    m_single = bankGuid(QStringLiteral("负数的识别"));  // C is right
    m_blank = bankGuid(QStringLiteral("相反数"));       // -3, 5
    m_composite = bankGuid(QStringLiteral("气温问题")); // B; 8; 对
    QVERIFY(!m_single.isNull() && !m_blank.isNull() && !m_composite.isNull());
    // Adds kNoAnswers to class one, which then has four members, hence the top bar's should-count
    // of 4.
    QVERIFY(runSql(QStringLiteral("INSERT INTO class_members(class_id, user_id) VALUES(?, ?)"),
                   {DemoSchool::kClassOne, kNoAnswers}));
    // The empty class and its one member, the teacher, so that a delivery can be sent to it.
    QVERIFY(runSql(QStringLiteral("INSERT INTO classes(id, name, school_name, grade_code) "
                                  "VALUES(?, ?, ?, ?)"),
                   {kEmptyClass,
                    QStringLiteral("七年级（3）班"),
                    QStringLiteral("实验中学"),
                    QStringLiteral("07")}));
    QVERIFY(runSql(QStringLiteral("INSERT INTO class_members(class_id, user_id) VALUES(?, ?)"),
                   {kEmptyClass, kTeacher}));

    // The case holds three questions of the bank and one the bank no longer has.
    GuidanceData teacher(kTeacher);
    TeachingCaseItemPtr item = newCase(kTeacher, QStringLiteral("有理数"));
    // The 100 s duration is what the seconds handed in below are measured against for view rates.
    item->duration = 100;
    item->resources.append({TeachingCaseResourceKind::Questions, m_single, 1});
    // A random guid stands for a question the bank does not have; the browser leaves it out, so
    // the top bar counts 3 questions.
    item->resources.append({TeachingCaseResourceKind::Questions, QUuid::createUuid(), 2});
    item->resources.append({TeachingCaseResourceKind::Questions, m_blank, 3});
    item->resources.append({TeachingCaseResourceKind::Questions, m_composite, 4});
    QCOMPARE(create(teacher, item), 1);
    // Sends the case to both classes; delivery() then finds each by class id.
    QCOMPARE(publish(teacher, kTeacher, item->guid, {DemoSchool::kClassOne, kEmptyClass}, 1), 1);
    const QUuid sent = delivery(DemoSchool::kClassOne).guid;
    QVERIFY(!sent.isNull());

    // Submits as the student and waits for OnGuidanceSubmit, returning what answer<> reads from
    // it; 1 is expected each time.
    auto handIn = [&](qint32 student, int seconds, const QVector<QuestionAnswerItem> &answers) {
        auto submission = TeachingCaseSubmitItemPtr::create();
        submission->userId = student;
        submission->caseId = sent;
        submission->playSeconds = seconds;
        submission->coveredSeconds = seconds;
        submission->answers = answers;
        GuidanceData data(student);
        return answer<TeachingCaseSubmitItem>(
            data, &GuidanceData::OnGuidanceSubmit, [&] { data.SubmitGuidance(0, submission); });
    };
    // kAllDone plays all 100 s and answers every question. The single choice gets C (bit 2), and
    // one answer goes to a stray guid. The blank gets -3 and the markup, and composite parts 0–2
    // get B (bit 1), 8 and the first judgement text.
    QCOMPARE(handIn(kAllDone,
                    100,
                    {{m_single, -1, 1 << 2, {}, 4},
                     {QUuid::createUuid(), -1, 1, {}, 4}, // a question no longer in the case
                     {m_blank, -1, 0, QStringLiteral("-3@!|!@") + kMarkup, 4},
                     {m_composite, 0, 1 << 1, {}, 4},
                     {m_composite, 1, 0, QStringLiteral("8"), 4},
                     {m_composite, 2, 1, {}, 4}}),
             1);
    // kOneAnswer picks A (bit 0), which is wrong against C, and plays half the case.
    QCOMPARE(handIn(kOneAnswer, 50, {{m_single, -1, 1 << 0, {}, 4}}), 1);
    // Handed in with no answers: counted as submitted, but never among those who answered a
    // question.
    QCOMPARE(handIn(kNoAnswers, 10, {}), 1);
    // What 张小明 wrote on the first question's board, as the question view leaves it.
    QVERIFY(runSql(QStringLiteral("INSERT INTO question_answers(user_id, question_guid, sub_guid, "
                                  "position, option_text, answer_mask, answer_layer, state, "
                                  "edit_time) VALUES(?, ?, '', 1, 'C', 4, ?, 2, 1)"),
                   {kAllDone, m_single.toString(), redSquare()}));
}

void TestQuestionDataView::cleanup()
{
    // The browser is destroyed first, then the manager's windows and any message boxes, before the
    // store is released.
    m_view.reset();
    TeachingCaseWindowManager::RemoveAllInstances();
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        delete box;
    if (m_school)
        m_school->use();
    // Queued data work is drained before the updaters are freed and the fixture is dropped.
    DataWorker::instance().drain();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

TeachCaseLocalItem TestQuestionDataView::delivery(qint32 classId) const
{
    TeachCaseLocalItemListPtr sent;
    // Reads the teacher's sent list and returns the first delivery to classId, or a default item
    // with a null guid.
    GuidanceData(kTeacher).GetUserGuidanceList(TeachingCaseListKind::TeacherSent, sent);
    if (sent) {
        for (const TeachCaseLocalItemPtr &item : qAsConst(*sent)) {
            if (item->classId == classId)
                return *item;
        }
    }
    return TeachCaseLocalItem();
}

QVariant TestQuestionDataView::evaluate(QuestionDataView *view, const QString &script)
{
    bool done = false;
    QVariant value;
    // The callback fires later on the event loop; qWaitFor spins the loop until it sets done.
    view->webView()->view()->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v;
        done = true;
    });
    // After 20 s without a reply, value stays an invalid QVariant, which compares unequal to the
    // expected values.
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qWarning("the page did not answer a script");
    return value;
}

QString TestQuestionDataView::shownPerson(QuestionDataView *view)
{
    return evaluate(view, "document.getElementById('answerpersonname').textContent").toString();
}

void TestQuestionDataView::screenshot(QWidget *top, const QString &name)
{
    // Pictures are taken only when the school is not on the server.
    if (m_school->onServer())
        return;
    top->raise();
    top->activateWindow();
    // Gives the raised window time to paint before the screen is saved.
    QTest::qWait(300);
    saveScreen(name);
}

QuestionDataView *TestQuestionDataView::open(int index, qint32 classId)
{
    // Assigning m_view destroys any browser from an earlier open.
    m_view = std::make_unique<QuestionDataView>();
    m_view->show();
    // Returning nullptr on either timeout lets callers fail through QVERIFY.
    if (!QTest::qWaitForWindowExposed(m_view.get(), 20000))
        return nullptr;
    m_view->InitData(kTeacher, delivery(classId), index);
    // htmlid numbers questions from 1, so question index 0 shows htmlid 1.
    const QString wanted = QString::number(index + 1);
    // The page is there once it shows the question asked for.
    if (!QTest::qWaitFor(
            [&] {
                return evaluate(m_view.get(),
                                "(function () { var i = QuestionPage.state.items[0];"
                                " return i ? String(i.htmlid) : ''; })()")
                           .toString()
                       == wanted;
            },
            60000))
        return nullptr;
    return m_view.get();
}

void TestQuestionDataView::opensAtTheFirstStudentWhoAnswered()
{
    QuestionDataView *view = open(0);
    QVERIFY(view);
    QQuickItem *top = view->topBarScene();
    QQuickItem *bottom = view->bottomBarScene();
    QVERIFY(top && bottom);
    // The question the bank lost is not counted; 4 in the class, 3 handed in.
    QCOMPARE(top->property("questionCount").toInt(), 3);
    QCOMPARE(top->property("shouldCount").toInt(), 4);
    QCOMPARE(top->property("submittedCount").toInt(), 3);
    QCOMPARE(top->property("missingCount").toInt(), 1);
    // Bottom bar: three question pages with the first current, and 2 students who answered that
    // question.
    QCOMPARE(bottom->property("indexCount").toInt(), 3);
    QCOMPARE(bottom->property("currentIndex").toInt(), 0);
    QCOMPARE(bottom->property("realCount").toInt(), 2);

    // The browser starts at the first student who answered the question.
    QCOMPARE(view->currentStudentId(), kAllDone);
    QTRY_COMPARE(shownPerson(view), QStringLiteral("张小明"));
    // Mask 1 << 2 shows as the selected button with value C.
    QTRY_COMPARE(evaluate(view,
                          "Array.from(document.querySelectorAll('.options button.selected'))"
                          ".map(function (b) { return b.dataset.value; }).join(',')")
                     .toString(),
                 QStringLiteral("C"));
    // Read-only: nothing to answer, no pen, and only the student's layer.
    QVERIFY(evaluate(view,
                     "Array.from(document.querySelectorAll('.options button'))"
                     ".every(function (b) { return b.disabled; })")
                .toBool());
    QCOMPARE(evaluate(view, "document.querySelectorAll('.tools').length").toInt(), 0);
    QCOMPARE(evaluate(view, "QuestionPage.state.layers.join(',')").toString(),
             QStringLiteral("StudentAnswer"));
    // Name, answer and a tick, since C is correct.
    QCOMPARE(evaluate(view, "QuestionPage.findItem(1, -1).result.textContent").toString(),
             QStringLiteral("张小明C ✓"));
    // His handwriting is drawn in the student's layer (red at the square, clear outside).
    const QString pixel = QStringLiteral(
        "(function () { var c = QuestionPage.findItem(1, -1).canvases.StudentAnswer;"
        " var d = c.getContext('2d').getImageData(%1, %1, 1, 1).data;"
        " return d[0] + ',' + d[3] + (c.classList.contains('hidden') ? ' hidden' : ''); })()");
    // Red channel and alpha at (60, 60), inside the square; QTRY waits for the board to be drawn.
    QTRY_COMPARE(evaluate(view, pixel.arg(60)).toString(), QStringLiteral("255,255"));
    QCOMPARE(evaluate(view, pixel.arg(200)).toString(), QStringLiteral("0,0"));
    // Only a board he wrote on is shown.
    QCOMPARE(evaluate(view, "document.querySelectorAll('.board.shown').length").toInt(), 1);
    // Scrolls to the top before the picture.
    evaluate(view, "window.scrollTo(0, 0)");
    screenshot(view, QStringLiteral("statistics-answer-browser.png"));
}

void TestQuestionDataView::paging_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("realCount");
    QTest::addColumn<int>("boards");
    QTest::addColumn<QString>("answerScript");
    QTest::addColumn<QString>("expectedAnswer");
    // Each row holds the question index, the students who answered it, the items on its page, a
    // script reading the shown answers, and what that script should read.
    QTest::newRow("the blank question")
        << 1 << 1 << 1
        << "Array.from(QuestionPage.findItem(2, -1).element.querySelectorAll('.blanks input'))"
           ".map(function (i) { return i.value; }).join('|')"
        << QStringLiteral("-3|") + kMarkup;
    // The composite brings four page items, itself and three parts. The parts are found by part
    // numbers 1–3, while the answers used sub 0–2.
    QTest::newRow("the composite question with its parts")
        << 2 << 1 << 4
        << "[1, 2, 3].map(function (s) { var e = QuestionPage.findItem(3, s).element;"
           " var b = e.querySelector('.options button.selected');"
           " var i = e.querySelector('.blanks input');"
           " return b ? b.dataset.value : i ? i.value : '?'; }).join(';')"
        << QStringLiteral("B;8;对");
}

void TestQuestionDataView::paging()
{
    QFETCH(int, index);
    QFETCH(int, realCount);
    QFETCH(int, boards);
    QFETCH(QString, answerScript);
    QFETCH(QString, expectedAnswer);
    QuestionDataView *view = open(0);
    QVERIFY(view);
    QQuickItem *bottom = view->bottomBarScene();
    // Clicks the page button named page<index> in the bottom bar, as a user would.
    QVERIFY(clickScene(view, findQuickItem(bottom, QStringLiteral("page%1").arg(index))));
    QTRY_COMPARE(view->currentQuestion(), index);
    QCOMPARE(bottom->property("currentIndex").toInt(), index);
    QCOMPARE(bottom->property("realCount").toInt(), realCount);
    QTRY_COMPARE(evaluate(view, "QuestionPage.state.items.length").toInt(), boards);
    QCOMPARE(evaluate(view, "QuestionPage.state.items[0].htmlid").toInt(), index + 1);
    QTRY_COMPARE(evaluate(view, answerScript).toString(), expectedAnswer);
    // The board belongs to the first question only, so none is shown here.
    QCOMPARE(evaluate(view, "document.querySelectorAll('.board.shown').length").toInt(), 0);
    QCOMPARE(shownPerson(view), QStringLiteral("张小明"));
    QVERIFY(QQuickMessageBox::visibleMessages().isEmpty());
    // Only the composite row saves a picture.
    if (boards > 1)
        screenshot(view, QStringLiteral("statistics-answer-browser-composite.png"));
}

void TestQuestionDataView::choosingAStudent_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qint32>("student");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // kOneAnswer answered question 0, so that student is shown and no message appears.
    QTest::newRow("one who answered") << 0 << kOneAnswer << QString() << QStringLiteral("刘小红");
    // Here and in the rows below, the chosen student cannot be shown. Each such row expects a
    // message, with kAllDone staying on show.
    QTest::newRow("one who never handed in")
        << 0 << kNeverOpened << QStringLiteral("陈小刚 还没有提交作业") << QStringLiteral("张小明");
    QTest::newRow("one who handed in no answers")
        << 0 << kNoAnswers << QStringLiteral("学生没有对应试题信息") << QStringLiteral("张小明");
    QTest::newRow("one not in the class")
        << 0 << qint32(2005) << QStringLiteral("学生没有对应试题信息") << QStringLiteral("张小明");
    // kOneAnswer answered only question 0, so on question 1 the student does not change.
    QTest::newRow("one without this question")
        << 1 << kOneAnswer << QStringLiteral("刘小红 没有对应题目信息") << QStringLiteral("张小明");
}

void TestQuestionDataView::choosingAStudent()
{
    QFETCH(int, index);
    QFETCH(qint32, student);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QuestionDataView *view = open(index);
    QVERIFY(view);
    QTRY_COMPARE(shownPerson(view), QStringLiteral("张小明"));
    // Picks the student directly, without going through the class list.
    view->OnStudentClick(student);
    QTRY_COMPARE(shownPerson(view), shown);
    if (message.isEmpty()) {
        QVERIFY(QQuickMessageBox::visibleMessages().isEmpty());
        QCOMPARE(view->currentStudentId(), student);
        return;
    }
    QTRY_VERIFY(messageShown(message));
    // The first visible box carries the prompt title.
    QCOMPARE(QQuickMessageBox::visibleMessages().first()->title(), QStringLiteral("提示"));
    // The page keeps what it showed.
    QCOMPARE(view->currentStudentId(), kAllDone);
    // The page still shows the same question.
    QCOMPARE(evaluate(view, "QuestionPage.state.items[0].htmlid").toInt(), index + 1);
    if (student == kNeverOpened)
        screenshot(view, QStringLiteral("statistics-answer-browser-message.png"));
}

void TestQuestionDataView::personListShowsAndPicks()
{
    QuestionDataView *view = open(0);
    QVERIFY(view);
    PersonListDialog *list = view->personListDialog();
    QVERIFY(
        clickScene(view, findQuickItem(view->topBarScene(), QStringLiteral("personListButton"))));
    QTRY_VERIFY(list->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(list, 20000));
    QQuickItem *scene = list->rootObject();
    QVERIFY(scene);
    // All four class members are listed, whether or not they handed in.
    QTRY_COMPARE(scene->property("personCount").toInt(), 4);
    QQuickItem *second = nullptr;
    // Waits for the delegate to exist before reading colours.
    QTRY_VERIFY((second = findQuickItem(scene, QStringLiteral("person1"))));
    // Colour by view rate: all of it green, half of it amber, nothing grey.
    QCOMPARE(findQuickItem(scene, QStringLiteral("person0"))->property("color").value<QColor>(),
             QColor("#16A949"));
    // person1 is kOneAnswer, as the click below shows, with 50 of the case's 100 s: amber.
    QCOMPARE(second->property("color").value<QColor>(), QColor("#F5A623"));
    QCOMPARE(findQuickItem(scene, QStringLiteral("person2"))->property("color").value<QColor>(),
             QColor("#B8BDC6"));
    screenshot(list, QStringLiteral("statistics-answer-browser-person-list.png"));

    // Picking a person hides the list and shows that student.
    QVERIFY(clickScene(list, second));
    QTRY_VERIFY(!list->isVisible());
    QTRY_COMPARE(shownPerson(view), QStringLiteral("刘小红"));
    QCOMPARE(view->currentStudentId(), kOneAnswer);
    // Her answer (A) replaced his (C) on the page.
    QTRY_COMPARE(evaluate(view,
                          "Array.from(document.querySelectorAll('.options button.selected'))"
                          ".map(function (b) { return b.dataset.value; }).join(',')")
                     .toString(),
                 QStringLiteral("A"));
    // A cross, since A is not the correct C.
    QCOMPARE(evaluate(view, "QuestionPage.findItem(1, -1).result.textContent").toString(),
             QStringLiteral("刘小红A ✗"));

    // Closing the list picks nobody.
    QVERIFY(
        clickScene(view, findQuickItem(view->topBarScene(), QStringLiteral("personListButton"))));
    QTRY_VERIFY(list->isVisible());
    // The close button hides the list without changing the student.
    QVERIFY(clickScene(list, findQuickItem(scene, QStringLiteral("closeButton"))));
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(view->currentStudentId(), kOneAnswer);
}

void TestQuestionDataView::answerWithMarkupIsText()
{
    QuestionDataView *view = open(1);
    QVERIFY(view);
    const QString result = QStringLiteral("QuestionPage.findItem(2, -1).result");
    // The markup appears as literal characters in the result's text.
    QTRY_VERIFY(evaluate(view, result + ".textContent").toString().contains(kMarkup));
    // No img or b element was created from it.
    QCOMPARE(evaluate(view, result + ".querySelectorAll('img, b').length").toInt(), 0);
    QTest::qWait(500); // an image that failed to load would have run its handler by now
    // The handler never ran, so the title was not set.
    QVERIFY(evaluate(view, "document.title").toString() != QLatin1String("ran"));
    // The right blank is marked right, the other wrong.
    const QString text = evaluate(view, result + ".textContent").toString();
    // -3 matches the first reference blank, while the markup does not match 5.
    QVERIFY2(text.contains(QStringLiteral("-3 ✓")) && text.contains(QStringLiteral("✗")),
             qPrintable(text));
}

void TestQuestionDataView::pageButtons()
{
    QuestionDataView *view = open(0);
    QVERIFY(view);
    QTRY_COMPARE(shownPerson(view), QStringLiteral("张小明"));
    // Next (11): the next one who answered the question, then round to the first again.
    evaluate(view, "document.getElementById('nextentry').click()");
    // Next goes from kAllDone to kOneAnswer, the only two who answered, and then wraps back.
    QTRY_COMPARE(shownPerson(view), QStringLiteral("刘小红"));
    QCOMPARE(view->currentStudentId(), kOneAnswer);
    evaluate(view, "document.getElementById('nextentry').click()");
    QTRY_COMPARE(shownPerson(view), QStringLiteral("张小明"));

    // The analysis (1) with the reference answer, and hidden again.
    const QString analysis = QStringLiteral("QuestionPage.findItem(1, -1).analysis");
    // The analysis starts hidden. The view button shows it with the reference explanation, and a
    // second click hides it again.
    QVERIFY(evaluate(view, analysis + ".classList.contains('hidden')").toBool());
    evaluate(view, "QuestionPage.findItem(1, -1).viewButton.click()");
    QTRY_VERIFY(!evaluate(view, analysis + ".classList.contains('hidden')").toBool());
    QVERIFY(evaluate(view, analysis + ".textContent")
                .toString()
                .contains(QStringLiteral("小于 0 的数是负数")));
    evaluate(view, "QuestionPage.findItem(1, -1).viewButton.click()");
    QTRY_VERIFY(evaluate(view, analysis + ".classList.contains('hidden')").toBool());

    // The student's name (5) opens the class list.
    evaluate(view, "document.getElementById('answerpersonname').click()");
    QTRY_VERIFY(view->personListDialog()->isVisible());
}

void TestQuestionDataView::emptyClass()
{
    QuestionDataView *view = open(0, kEmptyClass);
    QVERIFY(view);
    // With only the teacher as member, no one should hand in and no one did.
    QCOMPARE(view->topBarScene()->property("shouldCount").toInt(), 0);
    QCOMPARE(view->topBarScene()->property("submittedCount").toInt(), 0);
    QCOMPARE(view->bottomBarScene()->property("realCount").toInt(), 0);
    // No student is chosen: id 0, and the name shows placeholder text.
    QCOMPARE(view->currentStudentId(), 0);
    QTRY_COMPARE(shownPerson(view), QStringLiteral("选择学生"));
    QCOMPARE(evaluate(view, "QuestionPage.findItem(1, -1).result.textContent").toString(),
             QString());
    evaluate(view, "document.getElementById('nextentry').click()");
    // Next has no other student to go to and says so.
    QTRY_VERIFY(messageShown(QStringLiteral("没有其他学生交了这道题")));
    view->OnPersoninfoClick();
    QTRY_VERIFY(view->personListDialog()->isVisible());
    // The list opens empty.
    QCOMPARE(view->personListDialog()->rootObject()->property("personCount").toInt(), 0);
}

void TestQuestionDataView::boardsOnlyForTheTeacherOfTheClass_data()
{
    QTest::addColumn<qint32>("reader");
    QTest::addColumn<qint32>("student");
    QTest::addColumn<int>("expected");
    // GetStudentAnswerBoards returns the number of boards found, or -2 when the reader may not see
    // them. Of the two questions asked for here, only m_single has a board, hence 1.
    QTest::newRow("the teacher who sent it") << kTeacher << kAllDone << 1;
    QTest::newRow("a student not in the class") << kTeacher << qint32(2005) << -2;
    QTest::newRow("another teacher") << qint32(DemoSchool::kTeacherLi) << kAllDone << -2;
    QTest::newRow("a classmate") << kOneAnswer << kAllDone << -2;
}

void TestQuestionDataView::boardsOnlyForTheTeacherOfTheClass()
{
    QFETCH(qint32, reader);
    QFETCH(qint32, student);
    QFETCH(int, expected);
    QVector<StudentAnswerBoard> boards;
    QCOMPARE(GuidanceData(reader).GetStudentAnswerBoards(
                 delivery(DemoSchool::kClassOne).guid, student, {m_single, m_blank}, boards),
             expected);
    // qMax keeps the expected size at 0 for the refused rows, whose boards stay empty.
    QCOMPARE(boards.size(), qMax(0, expected));
}

void TestQuestionDataView::statisticsRowOpensTheBrowser()
{
    // The teacher's manager owns the statistics view and the browser it opens.
    TeachingCaseWindowManager *manager = TeachingCaseWindowManager::Instance(kTeacher);
    manager->setWindowsVisible(true);
    manager->OpenStaticView(delivery(DemoSchool::kClassOne));
    UserTeachingCaseStaticView *statistics = manager->staticView();
    QVERIFY(statistics && statistics->rootObject());
    // Rows: 1, 2, 3, 3-1, 3-2, 3-3; a part's row opens its question.
    QCOMPARE(statistics->questionRows().size(), 6);
    // Row 4 is part 3-2, so the browser opens at its composite: question index 2, htmlid 3.
    QVERIFY(QMetaObject::invokeMethod(statistics->rootObject(), "questionOpen", Q_ARG(int, 4)));
    QuestionDataView *browser = manager->questionDataView();
    QVERIFY(browser);
    QCOMPARE(manager->activeWindow(), browser);
    // The statistics view sits under the browser in the window stack.
    QCOMPARE(manager->windowStack(), QVector<QWidget *>{statistics});
    QCOMPARE(browser->currentQuestion(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(browser,
                 "QuestionPage.state.items.length ? QuestionPage.state.items[0].htmlid : 0")
            .toInt(),
        3,
        60000);

    // Closing it brings the statistics back; the next row reuses the same browser.
    QVERIFY(
        clickScene(browser, findQuickItem(browser->topBarScene(), QStringLiteral("closeButton"))));
    // Closing the browser hides it and brings the statistics back to the front.
    QTRY_COMPARE(manager->activeWindow(), statistics);
    QVERIFY(!browser->isVisible());
    QVERIFY(QMetaObject::invokeMethod(statistics->rootObject(), "questionOpen", Q_ARG(int, 1)));
    // The second row reuses the same browser object.
    QCOMPARE(manager->questionDataView(), browser);
    QCOMPARE(manager->activeWindow(), browser);
    QCOMPARE(browser->currentQuestion(), 1);

    // The class list goes with the browser when the module goes to the background.
    browser->OnPersoninfoClick();
    QTRY_VERIFY(browser->personListDialog()->isVisible());
    // Sending the module to the background hides the browser and its open class list.
    manager->setWindowsVisible(false);
    QTRY_VERIFY(!browser->isVisible());
    QVERIFY(!browser->personListDialog()->isVisible());
}

// QTEST_MAIN builds the full application that the widgets and the web engine need.
QTEST_MAIN(TestQuestionDataView)
#include "tst_questiondataview.moc"
