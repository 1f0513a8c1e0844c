/*
 * Exercises the question view end to end, with the real question page in the web engine and the
 * real local and school stores. Test host modules for the signed-in student and the camera are
 * registered once. Each test then repopulates the school fixture and maps every demo type's page
 * name to the guid of the first question of that type. Answers are produced by scripted clicks and
 * strokes in the page and checked through record and keyOf against the local answers store, or in
 * the school store's tables. A per-view count of the page's "ready" events shows when a page has
 * been rebuilt, and cleanup deletes every view, closes lingering messages and drops the fixture
 * between cases.
 */
#include "collectionlocaldboperator.h"
#include "collectionsynchronizer.h"
#include "commonrecords.h"
#include "guidanceimplement.h"
#include "hostmodule.h"
#include "imageprocessinterface.h"
#include "modulemanager.h"
#include "paintconfigure.h"
#include "publicobjects.h"
#include "qexercisetoolbarwidget.h"
#include "qquickmessagebox.h"
#include "questionanswerloader.h"
#include "questionanswerslocaldboperator.h"
#include "renderer/questionrednderer.h"
#include "schoolfixture.h"
#include "testpictures.h"
#include "testwait.h"
#include "userinterface.h"
#include "vantorwebbrowser2.h"
#include "virtualdesktop.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSqlQuery>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// The host's user module: the signed-in student.
class TestUserModule : public HostModule<TestUserModule, UserInterface>
{
public:
    // Registered under the "UserInterface" name; it answers as a student, and init sets userId to
    // the first demo student.
    TestUserModule()
        : HostModule(QStringLiteral("UserInterface"))
    {}
    int32_t Notify(const QString &, QVariant *) override { return 0; }
    int32_t CheckCloudAccess() override { return 0; }
    int GetCurrentUserId() override { return userId; }
    bool IsTeacher() override { return false; }
    bool IsStudent() override { return true; }
    UserPersonalInfo GetUserPersonalInfo(int) override { return UserPersonalInfo(); }

    // -1 until init sets it.
    int userId = -1;
};

// The host's camera: hands over whatever file the test put there.
class TestCameraModule : public HostModule<TestCameraModule, ImageProcessInterface>
{
public:
    TestCameraModule()
        : HostModule(QStringLiteral("ImageProcessInterface"))
    {}
    int32_t Notify(const QString &, QVariant *) override { return 0; }
    // Writes whatever path the test stored into *pngPath and returns 0. Nothing here checks the
    // file, so pictures() can hand over a file that is no picture.
    int32_t TakePicture(QString *pngPath) override
    {
        *pngPath = picture;
        return 0;
    }

    QString picture;
};

// Sorting keeps screenshot names stable whatever the set's order; {"single","judge"} becomes
// "judge-single".
QString sortedTypes(const QSet<QString> &types)
{
    QStringList names = types.values();
    names.sort();
    return names.join(QLatin1Char('-'));
}

QString compact(const QJsonObject &object)
{
    // Compact JSON, the form the page's events take.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// True when any visible message box shows exactly this text.
bool messageShown(const QString &text)
{
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages()) {
        if (box->text() == text)
            return true;
    }
    return false;
}

} // namespace

// The question view as the student uses it: the real question page in the web engine, the real
// local and school stores, answers written through the page's own events.
class TestQuestionRednderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void paging_data();
    void paging();
    void pageSelection_data();
    void pageSelection();
    void answersOfEveryTypeSurviveReopening();
    void boardChangeSavesOnlyChangedBoards_data();
    void boardChangeSavesOnlyChangedBoards();
    void closingKeepsTheBoardInUse_data();
    void closingKeepsTheBoardInUse();
    void twoEventsInOneTextInOrder();
    void badEventsAreSkipped_data();
    void badEventsAreSkipped();
    void unknownQuestionIsLeftOut();
    void pictures_data();
    void pictures();
    void notesSubmit_data();
    void notesSubmit();
    void favourites();
    void favouriteRefusedBySchool();
    void syncedAnswersAreDrawn();
    void answersOfAnotherUserAreIgnored();
    void penSettingsSurviveNewWindow();
    void moduleObjectOpensTheView();

private:
    // A shown view over the questions (keys of the demo bank, "single", "composite", ...), its
    // first page built.
    QuestionRednderer *open(const QStringList &names, bool notesMode = false);
    // Like open, but with guids, so an unknown guid or the whole bank can be shown.
    QuestionRednderer *openGuids(const QVector<QUuid> &guids, bool notesMode);
    // True once the page has announced itself more than readyBefore times and, if the view has
    // pages, has drawn at least one item.
    bool waitForPage(QuestionRednderer *view, int readyBefore);
    // True when the view deleted itself and emitted OnWillDestroy and OnDestroy once each.
    bool close(QuestionRednderer *view, bool submit);
    QVariant evaluate(QuestionRednderer *view, const QString &script);
    // A mouse click in the middle of an item of one of the view's scenes.
    void clickScene(QuestionRednderer *view, QQuickItem *item);
    // Counts .item elements, parts included.
    int itemCount(QuestionRednderer *view);
    // The htmlids of the top-level items in document order.
    QList<int> shownQuestions(QuestionRednderer *view);
    void drawOn(QuestionRednderer *view, int htmlid, int subid, int x, const QString &layer);
    QImage layerImage(QuestionRednderer *view, int htmlid, int subid, const QString &layer);
    void click(QuestionRednderer *view, int htmlid, int subid, const QString &selector);
    // Hands the text to the view as the page would; true once it has been handled.
    bool sendEvent(QuestionRednderer *view, const QString &text);
    // The local record of one board for this student, or null when none is stored.
    QuestionsAnswersDetailsPtr record(const UniqueKey &key);
    // The view's key for one board, or null when it has none.
    UniqueKeyPtr keyOf(QuestionRednderer *view, int htmlid, int subid);
    int readyCount(QuestionRednderer *view) const { return m_ready.value(view); }

    std::unique_ptr<SchoolFixture> m_school;
    QHash<QString, QUuid> m_demo; // question name in the demo bank -> guid
    // The top-level demo questions by guid; parts are reached through their parent's subQuestions.
    QHash<QUuid, ExerciseContentDetailsPtr> m_content;
    // Every top-level guid in sort order, so index q is htmlid q+1 when all are opened.
    QVector<QUuid> m_allGuids;
    // How many "ready" events each view's page has sent; paging waits for this to grow.
    QHash<QuestionRednderer *, int> m_ready;
    QStringList m_messagesAtOpen; // the messages on screen when the questions were set
    const qint32 m_student = DemoSchool::kFirstStudent;
    // Created once per test object, so every view of every case uses the same case guid as its
    // source.
    const QUuid m_case = QUuid::createUuid();
};

// Runs before any view exists, so host lookups by module name find the test modules.
void TestQuestionRednderer::initTestCase()
{
    RegisterModule(QStringLiteral("UserInterface"), &TestUserModule::factory);
    RegisterModule(QStringLiteral("ImageProcessInterface"), &TestCameraModule::factory);
}

// Runs before each test and data row: a fresh fixture, the desktop unlocked, and the test user set
// to the student.
void TestQuestionRednderer::init()
{
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    TestUserModule::instance()->userId = m_student;
    VirtualDesktop::SetLocked(false);
    QSqlQuery query(DataStore::server());
    // Same sort order as the bank, so m_allGuids lines up with the page's htmlids.
    QVERIFY(query.exec("SELECT guid, type FROM questions WHERE parent_guid IS NULL ORDER BY sort"));
    m_demo.clear();
    m_allGuids.clear();
    QStringList guids;
    while (query.next()) {
        m_allGuids.append(QUuid(query.value(0).toString()));
        guids.append(query.value(0).toString());
    }
    ExerciseContentDetailsList questions;
    // The content lookup must return at least seven questions.
    QVERIFY(PublicObjects::GetExerciseContentDetailsByGuidlist(guids.join(','), questions) >= 7);
    // Demo questions by their type's page name, the first of each type.
    for (const ExerciseContentDetailsPtr &question : qAsConst(questions)) {
        m_content.insert(question->guid, question);
        const QString name = PublicObjects::GetHtmlQuesionType(question->type);
        if (!m_demo.contains(name))
            m_demo.insert(name, question->guid);
    }
    // Exactly seven question types exist in the bank, and the tests open them by these names.
    QCOMPARE(m_demo.size(), 7);
}

void TestQuestionRednderer::cleanup()
{
    // Views still open at the end of a case are deleted here. A case that failed midway may leave
    // one behind.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QuestionRednderer *>(widget))
            delete widget;
    }
    // A message of one case (they stay for seconds) must not be read by the next.
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    // The views go first, then the worker is drained, then the fixture is dropped.
    m_ready.clear();
    DataWorker::instance().drain();
    m_school.reset();
}

// ---- helpers -------------------------------------------------------------------------------

QuestionRednderer *TestQuestionRednderer::open(const QStringList &names, bool notesMode)
{
    // An unknown name maps to a null QUuid, which openGuids passes on like any guid.
    QVector<QUuid> guids;
    for (const QString &name : names)
        guids.append(m_demo.value(name));
    return openGuids(guids, notesMode);
}

QuestionRednderer *TestQuestionRednderer::openGuids(const QVector<QUuid> &guids, bool notesMode)
{
    // The counter entry exists before the signal is connected, so the first "ready" is counted
    // from 0.
    auto *view = new QuestionRednderer(m_student, notesMode);
    m_ready.insert(view, 0);
    // Matches the exact compact spelling "msg":"ready" in the page's text; the counter only ever
    // grows.
    connect(view->webView(), &VantorWebBrowser2::JavaScriptCall, this, [this, view](QString text) {
        if (text.contains(QLatin1String("\"msg\":\"ready\"")))
            ++m_ready[view];
    });
    // The entry leaves with the view, so a later view at the same address starts again at 0.
    connect(view, &QObject::destroyed, this, [this, view] { m_ready.remove(view); });
    view->showFullScreen();
    view->activateWindow();
    view->raise();
    auto sources = QuestionSourceListPtr::create();
    // Every guid becomes a CaseQuestion source under the one case guid.
    for (const QUuid &guid : guids)
        sources->append({QuestionSource::CaseQuestion, m_case, guid});
    view->SetQuestions(sources, guids);
    // Messages shown right after SetQuestions are recorded, because they stay only for seconds and
    // may be gone once the page is up.
    m_messagesAtOpen.clear();
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        m_messagesAtOpen.append(box->text());
    // A page that never comes up gives nullptr; the view stays open until cleanup deletes it.
    if (!waitForPage(view, 0)) {
        qWarning("the question page did not come up");
        return nullptr;
    }
    return view;
}

// Up to 60 s for one more "ready" than readyBefore. A view without pages, for example one whose
// questions were all unknown, needs nothing more. Otherwise up to 20 s more for the first item to
// be drawn.
bool TestQuestionRednderer::waitForPage(QuestionRednderer *view, int readyBefore)
{
    if (!waitUntil([&] { return readyCount(view) > readyBefore; }, 60000))
        return false;
    if (view->pages().isEmpty())
        return true;
    return waitUntil([&] { return itemCount(view) > 0; }, 20000);
}

// The QPointer tells when the view has deleted itself, and the spies must exist before the action
// that starts the close. Submitting clicks the title bar's submitButton as a user would; closing
// calls OnCloseClicked directly.
bool TestQuestionRednderer::close(QuestionRednderer *view, bool submit)
{
    QPointer<QuestionRednderer> guard(view);
    QSignalSpy willDestroy(view, &QuestionRednderer::OnWillDestroy);
    QSignalSpy destroyed(view, &QuestionRednderer::OnDestroy);
    if (submit)
        clickScene(view, view->titleBarScene()->findChild<QQuickItem *>("submitButton"));
    else
        view->OnCloseClicked();
    return waitUntil([&] { return guard.isNull(); }, 20000) && willDestroy.count() == 1
           && destroyed.count() == 1;
}

// Finds the scene whose root contains the item, maps the item's centre into that scene and clicks
// there. QVERIFY and QFAIL in a void helper only return from the helper; the failure is still
// recorded.
void TestQuestionRednderer::clickScene(QuestionRednderer *view, QQuickItem *item)
{
    QVERIFY(item);
    for (QQuickWidget *scene : view->findChildren<QQuickWidget *>()) {
        if (scene->rootObject() && scene->rootObject()->isAncestorOf(item)) {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(scene, Qt::LeftButton, {}, centre.toPoint());
            return;
        }
    }
    QFAIL("the item is in none of the view's scenes");
}

// Same as the page test's helper, but waits up to 20 s.
QVariant TestQuestionRednderer::evaluate(QuestionRednderer *view, const QString &script)
{
    bool done = false;
    QVariant value;
    view->webView()->view()->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v;
        done = true;
    });
    if (!waitUntil([&] { return done; }, 20000))
        qWarning("the page did not answer a script");
    return value;
}

int TestQuestionRednderer::itemCount(QuestionRednderer *view)
{
    return evaluate(view, "document.querySelectorAll('.item').length").toInt();
}

QList<int> TestQuestionRednderer::shownQuestions(QuestionRednderer *view)
{
    QList<int> numbers;
    // :not(.part) leaves the parts of a composite out, so one number stands for each question.
    const QVariantList shown =
        evaluate(view,
                 "Array.from(document.querySelectorAll('.item:not(.part)')).map("
                 "function (e) { return Number(e.dataset.htmlid); })")
            .toList();
    for (const QVariant &number : shown)
        numbers.append(number.toInt());
    return numbers;
}

void TestQuestionRednderer::drawOn(
    QuestionRednderer *view, int htmlid, int subid, int x, const QString &layer)
{
    // Scrolls the canvas into view first, then a stroke of two segments on the named layer. Its
    // points are x px from the left edge at 40 px down, then 60 px right at 120 px down, then 140
    // px right at 60 px down.
    evaluate(
        view,
        QStringLiteral("(function () { var c = QuestionPage.findItem(%1, %2).canvases['%4'];"
                       " c.scrollIntoView();"
                       " function ev(t, x, y) { c.dispatchEvent(new MouseEvent(t, {clientX: x,"
                       " clientY: y, bubbles: true})); }"
                       " var r = c.getBoundingClientRect();"
                       " ev('mousedown', r.left + %3, r.top + 40); ev('mousemove', r.left + %3 +"
                       " 60, r.top + 120); ev('mousemove', r.left + %3 + 140, r.top + 60);"
                       " ev('mouseup', r.left + %3 + 140, r.top + 60); })()")
            .arg(htmlid)
            .arg(subid)
            .arg(x)
            .arg(layer));
}

QImage TestQuestionRednderer::layerImage(QuestionRednderer *view,
                                         int htmlid,
                                         int subid,
                                         const QString &layer)
{
    // Takes the page's layer text after its first comma and decodes it from base64 as PNG.
    // Converting to ARGB32 lets it compare with images decoded from stored bytes. Text without a
    // comma or with bad data gives a null image.
    const QString url = evaluate(view,
                                 QStringLiteral("QuestionPage.layerData(%1, %2, '%3')")
                                     .arg(htmlid)
                                     .arg(subid)
                                     .arg(layer))
                            .toString();
    const QByteArray bytes = QByteArray::fromBase64(url.section(QLatin1Char(','), 1).toLatin1());
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
}

void TestQuestionRednderer::click(QuestionRednderer *view,
                                  int htmlid,
                                  int subid,
                                  const QString &selector)
{
    // The selector is inserted between single quotes, so the selectors passed here quote only with
    // double quotes.
    evaluate(view,
             QStringLiteral("QuestionPage.findItem(%1, %2).element.querySelector('%3')"
                            ".click()")
                 .arg(htmlid)
                 .arg(subid)
                 .arg(selector));
}

bool TestQuestionRednderer::sendEvent(QuestionRednderer *view, const QString &text)
{
    // Events are handled in order, so once a page message sent behind the text is shown, the
    // text has been handled.
    static int sent = 0;
    // The static counter keeps every marker unique for the whole run, so a box left from an
    // earlier call can never satisfy this wait.
    const QString marker = QStringLiteral("handled %1").arg(++sent);
    // Emitting the view's own signal feeds the text as if the page had sent it.
    emit view->webView()->JavaScriptCall(text);
    emit view->webView()->JavaScriptCall(
        compact({{"msg", "message"}, {"type", 1}, {"message", marker}}));
    return waitUntil([&] { return messageShown(marker); }, 20000);
}

QuestionsAnswersDetailsPtr TestQuestionRednderer::record(const UniqueKey &key)
{
    UniqueKeyList keys;
    keys.append(UniqueKeyPtr::create(key));
    QuestionsAnswersDetailsList records;
    QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, keys, records);
    return records.value(0);
}

UniqueKeyPtr TestQuestionRednderer::keyOf(QuestionRednderer *view, int htmlid, int subid)
{
    // Keys are in board order: questions in order, a composite followed by its parts.
    int question = 0;
    // Each key without a sub guid starts a new question, so question counts up to the htmlid of
    // the current key.
    for (const UniqueKeyPtr &key : view->keys()) {
        if (key->subGuid.isNull())
            ++question;
        if (question != htmlid)
            continue;
        // Any subid up to 0 matches the question's own board, which covers -1 for a plain question
        // and 0 for a composite.
        if (subid <= 0 && key->subGuid.isNull())
            return key;
        if (subid > 0) {
            // A part is matched by its place among the parent's sub-questions. For htmlid 1 and
            // subid 2 that is the key whose sub guid equals the parent's second sub-question's
            // guid.
            const ExerciseContentDetailsPtr content = m_content.value(key->questionGuid);
            if (content && subid <= content->subQuestions.size()
                && content->subQuestions.at(subid - 1)->guid == key->subGuid)
                return key;
        }
    }
    // Not found, including any subid beyond the parent's parts.
    return {};
}

// ---- paging --------------------------------------------------------------------------------

void TestQuestionRednderer::paging_data()
{
    // The demo names each row opens, in that order.
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QList<QList<int>>>("pages"); // the question numbers each page shows
    QTest::newRow("three plain questions share a page")
        << QStringList{"single", "multiple", "judge"} << QList<QList<int>>{{1, 2, 3}};
    QTest::newRow("a fourth starts page two")
        << QStringList{"single", "multiple", "judge", "subjective"}
        << QList<QList<int>>{{1, 2, 3}, {4}};
    // A composite shown first takes a page to itself, and the question after it moves to page two.
    QTest::newRow("a composite of weight 4 first is alone")
        << QStringList{"composite", "single"} << QList<QList<int>>{{1}, {2}};
}

// Checks the count against the view, the title text and the pager. Each later page is then chosen
// through the pager's clickPage with the page number as text. For each page it waits for a new
// "ready" and compares the current page, the pager's selection and the questions shown.
void TestQuestionRednderer::paging()
{
    QFETCH(QStringList, questions);
    QFETCH(QList<QList<int>>, pages);
    QuestionRednderer *view = open(questions);
    QVERIFY(view);
    QCOMPARE(view->QuestionCount(), questions.size());
    // The title must be the count inserted into the fixed title pattern.
    QCOMPARE(view->titleBarScene()->findChild<QObject *>("title")->property("text").toString(),
             QStringLiteral("共%1题").arg(questions.size()));
    QCOMPARE(view->pagerScene()->property("count").toInt(), pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            const int before = readyCount(view);
            QVERIFY(QMetaObject::invokeMethod(
                view->pagerScene(), "clickPage", Q_ARG(QVariant, QString::number(p + 1))));
            QVERIFY(waitForPage(view, before));
        }
        QCOMPARE(view->currentPage(), p + 1);
        // The pager holds its selection as text, such as "2".
        QCOMPARE(view->pagerScene()->property("selectedId").toString(), QString::number(p + 1));
        QTRY_COMPARE(shownQuestions(view), pages.at(p));
    }
}

void TestQuestionRednderer::pageSelection_data()
{
    // The index is text as the pager sends it; any that is not a page other than the current one
    // leaves the view on page 1.
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("page");
    QTest::newRow("another page") << "2" << 2;
    QTest::newRow("the current page") << "1" << 1;
    QTest::newRow("no such page") << "3" << 1;
    QTest::newRow("page zero") << "0" << 1;
    QTest::newRow("not a number") << "二" << 1;
}

// Four questions, so page 2 holds only question 4.
void TestQuestionRednderer::pageSelection()
{
    QFETCH(QString, index);
    QFETCH(int, page);
    QuestionRednderer *view = open({"single", "multiple", "judge", "subjective"});
    QVERIFY(view);
    // Written on the board in use: a page change keeps it.
    drawOn(view, 1, -1, 100, "Answer");
    // The ready count before the selection tells whether the page was rebuilt.
    const int before = readyCount(view);
    view->OnPageSelected(index);
    QCOMPARE(view->currentPage(), page);
    // Staying on a page rebuilds nothing: the ready count is unchanged after 500 ms and the board
    // in use is still unstored.
    if (page == 1) {
        // Nothing is reloaded: the drawing is still on the page and not stored.
        QTest::qWait(500);
        QCOMPARE(readyCount(view), before);
        QVERIFY(record(*keyOf(view, 1, -1)).isNull());
        return;
    }
    QVERIFY(waitForPage(view, before));
    QCOMPARE(shownQuestions(view), QList<int>{4});
    // Leaving page 1 stores the board in use, with its drawing.
    const QuestionsAnswersDetailsPtr stored = record(*keyOf(view, 1, -1));
    QVERIFY(stored);
    QVERIFY(!stored->answerLayer.isEmpty());
}

// ---- answers -------------------------------------------------------------------------------

void TestQuestionRednderer::answersOfEveryTypeSurviveReopening()
{
    // Every top-level question of the bank, answered page by page. The keys are taken before
    // paging and serve as the full board list for the checks after the submit.
    QuestionRednderer *view = openGuids(m_allGuids, false);
    QVERIFY(view);
    const UniqueKeyList keys = view->keys();
    QHash<QString, QString> expectedOption; // by "htmlid/subid"
    QHash<QString, QImage> drawn;
    int screenshot = 0;
    for (int page = 1; page <= view->pages().size(); ++page) {
        if (page > 1) {
            const int before = readyCount(view);
            QVERIFY(QMetaObject::invokeMethod(
                view->pagerScene(), "clickPage", Q_ARG(QVariant, QString::number(page))));
            QVERIFY(waitForPage(view, before));
        }
        // range.first is a zero-based question index, so question q is htmlid q+1.
        const QuestionRules::PageRange range = view->pages().at(page - 1);
        QSet<QString> types;
        for (int q = range.first; q < range.first + range.count; ++q) {
            const ExerciseContentDetailsPtr question = m_content.value(m_allGuids.at(q));
            // A composite's own board is subid 0, a plain question's is -1, and parts follow as 1,
            // 2 and so on.
            QVector<QPair<int, ExerciseContentDetailsPtr>> boards{
                {question->type == QuestionType::Composite ? 0 : -1, question}};
            for (int s = 0; s < question->subQuestions.size(); ++s)
                boards.append({s + 1, question->subQuestions.at(s)});
            for (const auto &board : boards) {
                const int htmlid = q + 1;
                const int subid = board.first;
                const ExerciseContentDetails &content = *board.second;
                const QString id = QStringLiteral("%1/%2").arg(htmlid).arg(subid);
                types.insert(PublicObjects::GetHtmlQuesionType(content.type));
                QString option;
                switch (content.type) {
                case QuestionType::SingleChoice:
                case QuestionType::MultipleChoice:
                case QuestionType::IndefiniteChoice: {
                    QStringList letters;
                    // Clicks one option per letter of the reference answer; the expected stored
                    // option is the letters joined by ",", such as "A,C".
                    for (const QChar letter : content.answer) {
                        click(view,
                              htmlid,
                              subid,
                              QStringLiteral(".options button[data-value=\"%1\"]").arg(letter));
                        letters.append(letter);
                    }
                    option = letters.join(',');
                    break;
                }
                // A top-level judgement is stored as "1" and a part's as "0".
                case QuestionType::Judgement:
                    // One judged true, the part judged false.
                    click(view,
                          htmlid,
                          subid,
                          QStringLiteral(".options button[data-value=\"%1\"]")
                              .arg(subid > 0 ? "错" : "对"));
                    option = subid > 0 ? "0" : "1";
                    break;
                case QuestionType::FillBlank: {
                    // The reference blanks are the part after the first "@!$!@", split on "@!|!@".
                    const QStringList blanks =
                        content.answer.section(QStringLiteral("@!$!@"), 1).split("@!|!@");
                    const int inputs = evaluate(view,
                                                QStringLiteral("QuestionPage.findItem(%1, %2)"
                                                               ".blankInputs.length")
                                                    .arg(htmlid)
                                                    .arg(subid))
                                           .toInt();
                    QStringList typed;
                    // The inputs the page drew decide the count; missing reference values become
                    // "x". For example, reference blanks "3@!|!@4" with three inputs give "3",
                    // "4", "x", so the expected option is "3@!|!@4@!|!@x".
                    for (int i = 0; i < inputs; ++i)
                        typed.append(blanks.value(i, QStringLiteral("x")));
                    // Values are passed as a JSON array literal, and one change event on the last
                    // input reports all the blanks.
                    evaluate(
                        view,
                        QStringLiteral("(function () { var item = QuestionPage.findItem(%1,"
                                       " %2); var values = %3; item.blankInputs.forEach("
                                       "function (input, i) { input.value = values[i]; });"
                                       " item.blankInputs[item.blankInputs.length - 1]"
                                       ".dispatchEvent(new Event('change')); })()")
                            .arg(htmlid)
                            .arg(subid)
                            .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(typed))
                                                       .toJson(QJsonDocument::Compact))));
                    option = typed.join("@!|!@");
                    break;
                }
                default:
                    break;
                }
                expectedOption.insert(id, option);
                // The start varies with htmlid, so neighbouring boards get different strokes;
                // htmlid 7 starts at 80 + 40 * 2 = 160.
                drawOn(view, htmlid, subid, 80 + 40 * (htmlid % 5), "Answer");
                // The page's own image of each board is kept to compare pixel for pixel after
                // reopening.
                drawn.insert(id, layerImage(view, htmlid, subid, "Answer"));
                QVERIFY(!drawn.value(id).isNull());
            }
        }
        evaluate(view, "window.scrollTo(0, 0)");
        QTest::qWait(200);
        view->grab().save(screenshotPath(QStringLiteral("questionview-answered-%1-%2.png")
                                             .arg(++screenshot)
                                             .arg(sortedTypes(types))));
    }
    // Submitting closes the view and stores every board.
    QVERIFY(close(view, true));

    // One record per question and part, with what was chosen or typed.
    QuestionsAnswersDetailsList records;
    // The search must find one record per key, in key order, each for the same board as its key.
    QCOMPARE(QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_student, keys, records),
             keys.size());
    // One expected entry per key means every board the page drew has a key.
    QCOMPARE(expectedOption.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QuestionsAnswersDetails &stored = *records.at(i);
        QVERIFY(stored.key.sameBoard(*keys.at(i)));
        QVERIFY(!stored.answerLayer.isEmpty());
    }

    // Reopened: every option selected again and every board as it was left, pixel for pixel.
    view = openGuids(m_allGuids, false);
    QVERIFY(view);
    for (int page = 1; page <= view->pages().size(); ++page) {
        if (page > 1) {
            const int before = readyCount(view);
            view->OnPageSelected(QString::number(page));
            QVERIFY(waitForPage(view, before));
        }
        for (auto it = expectedOption.cbegin(); it != expectedOption.cend(); ++it) {
            const int htmlid = it.key().section('/', 0, 0).toInt();
            const int subid = it.key().section('/', 1).toInt();
            const QuestionRules::PageRange range = view->pages().at(page - 1);
            // Only boards whose question lies on the current page are checked, with the zero-based
            // range.
            if (htmlid - 1 < range.first || htmlid - 1 >= range.first + range.count)
                continue;
            const UniqueKeyPtr key = keyOf(view, htmlid, subid);
            QVERIFY2(key, qPrintable(it.key()));
            QCOMPARE(record(*key)->option, it.value());
            // Reads back what the page shows: typed blanks joined by "@!|!@", or the selected
            // options' values joined by ",". The two judgement labels map to "1" and "0" as
            // stored, and an item without options or blanks gives "".
            const QString shown =
                QStringLiteral("(function (item) { if (item.blankInputs) return "
                               "item.blankInputs.map(function (i) { return i.value; })"
                               ".join('@!|!@'); if (!item.optionButtons) return ''; "
                               "var v = item.optionButtons.filter(function (b) { return "
                               "b.classList.contains('selected'); }).map(function (b) { "
                               "return b.dataset.value; }).join(','); return v === '对' ? "
                               "'1' : v === '错' ? '0' : v; })(QuestionPage.findItem(%1, "
                               "%2))")
                    .arg(htmlid)
                    .arg(subid);
            QTRY_COMPARE(evaluate(view, shown).toString(), it.value());
            QTRY_VERIFY2(layerImage(view, htmlid, subid, "Answer") == drawn.value(it.key()),
                         qPrintable(it.key()));
            // The blanks were typed as the reference has them: each is shown marked right.
            const ExerciseContentDetailsPtr question = m_content.value(m_allGuids.at(htmlid - 1));
            const ExerciseContentDetailsPtr content =
                subid > 0 ? question->subQuestions.at(subid - 1) : question;
            // Only when as many blanks were typed as the reference has, so no "x" padding was
            // needed, must every blank be marked right: a tick is shown, with no cross and no raw
            // "@!" separator.
            if (content->type == QuestionType::FillBlank
                && content->answer.section("@!$!@", 1).split("@!|!@").size()
                       == it.value().split("@!|!@").size()) {
                const QString result = QStringLiteral("QuestionPage.findItem(%1, %2).result"
                                                      ".textContent")
                                           .arg(htmlid)
                                           .arg(subid);
                QTRY_VERIFY2(evaluate(view, result).toString().contains(QStringLiteral("✓")),
                             qPrintable(evaluate(view, result).toString()));
                QVERIFY(!evaluate(view, result).toString().contains(QStringLiteral("✗")));
                QVERIFY(!evaluate(view, result).toString().contains(QStringLiteral("@!")));
            }
        }
        evaluate(view, "window.scrollTo(0, 0)");
        QTest::qWait(200);
        view->grab().save(screenshotPath(QStringLiteral("questionview-reopened-%1.png").arg(page)));
    }
}

void TestQuestionRednderer::boardChangeSavesOnlyChangedBoards_data()
{
    QTest::addColumn<bool>("drawn");
    QTest::newRow("drawn on the board left") << true;
    QTest::newRow("nothing drawn") << false;
}

// Question 1 either gets a stroke or only a click on its button 1, which puts its board in use
// unchanged. Clicking button 1 of question 2 then moves to that board. Only a changed board is
// stored, and exactly as the page shows it. The new board stores nothing.
void TestQuestionRednderer::boardChangeSavesOnlyChangedBoards()
{
    QFETCH(bool, drawn);
    QuestionRednderer *view = open({"subjective", "single"});
    QVERIFY(view);
    QSignalSpy events(view->webView(), &VantorWebBrowser2::JavaScriptCall);
    if (drawn)
        drawOn(view, 1, -1, 100, "Answer");
    else
        click(view, 1, -1, "[data-buttonid=\"1\"]");
    // The view button of the second question: the student moves to that board.
    click(view, 2, -1, "[data-buttonid=\"1\"]");
    QTRY_VERIFY(std::any_of(events.cbegin(), events.cend(), [](const QList<QVariant> &event) {
        return event.at(0).toString().contains("boradchanged");
    }));
    const QuestionsAnswersDetailsPtr first = record(*keyOf(view, 1, -1));
    QCOMPARE(!first.isNull(), drawn);
    if (drawn)
        QCOMPARE(QImage::fromData(first->answerLayer, "PNG").convertToFormat(QImage::Format_ARGB32),
                 layerImage(view, 1, -1, "Answer"));
    QVERIFY(record(*keyOf(view, 2, -1)).isNull());
}

void TestQuestionRednderer::closingKeepsTheBoardInUse_data()
{
    QTest::addColumn<bool>("notesMode");
    QTest::newRow("answering") << false;
    QTest::newRow("notes") << true;
}

// In notes mode the Note layer is used, the close button shows, and the submit text differs.
// Closing without a submit still stores the board in use, in notesLayer or answerLayer by mode.
void TestQuestionRednderer::closingKeepsTheBoardInUse()
{
    QFETCH(bool, notesMode);
    const QString layer = notesMode ? "Note" : "Answer";
    QuestionRednderer *view = open({"subjective"}, notesMode);
    QVERIFY(view);
    QCOMPARE(view->closeButtonVisible(), notesMode);
    QCOMPARE(view->submitButtonText(),
             notesMode ? QStringLiteral("提交笔记") : QStringLiteral("提交答案"));
    const UniqueKeyPtr key = keyOf(view, 1, -1);
    drawOn(view, 1, -1, 120, layer);
    const QImage written = layerImage(view, 1, -1, layer);
    QSignalSpy uploads(CollectionSynchronizer::instance(),
                       &CollectionSynchronizer::OnUploadQuestionNotes);
    QVERIFY(close(view, false));
    const QuestionsAnswersDetailsPtr stored = record(*key);
    QVERIFY(stored);
    const QByteArray bytes = notesMode ? stored->notesLayer : stored->answerLayer;
    QCOMPARE(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32), written);
    // Closing is no submit: the notes are not uploaded.
    QCOMPARE(uploads.count(), 0);
}

void TestQuestionRednderer::twoEventsInOneTextInOrder()
{
    // Question 2 is the multiple choice, so it can hold several letters.
    QuestionRednderer *view = open({"single", "multiple"});
    QVERIFY(view);
    const QString first = compact({{"msg", "buttonclicked"},
                                   {"buttonid", 8},
                                   {"htmlid", 2},
                                   {"subid", -1},
                                   {"item", 0},
                                   {"value", QJsonArray{"A"}}});
    const QString second = compact({{"msg", "buttonclicked"},
                                    {"buttonid", 8},
                                    {"htmlid", 2},
                                    {"subid", -1},
                                    {"item", 0},
                                    {"value", QJsonArray{"B", "D"}}});
    // Two events in one text, joined by "!@##@!", are handled in order, so the second choice "B,D"
    // is what is stored.
    QVERIFY(sendEvent(view, first + QStringLiteral("!@##@!") + second));
    QCOMPARE(record(*keyOf(view, 2, -1))->option, QStringLiteral("B,D"));
}

void TestQuestionRednderer::badEventsAreSkipped_data()
{
    // Each row is a text to feed the view, and the option stored for question 1 afterwards.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("option"); // stored for the question afterwards
    QTest::newRow("not JSON") << "{msg: buttonclicked, buttonid: 8"
                              << "C";
    QTest::newRow("no msg") << "{\"buttonid\":8,\"htmlid\":1,\"value\":[\"A\"]}"
                            << "C";
    QTest::newRow("unknown msg") << "{\"msg\":\"format\",\"htmlid\":1}"
                                 << "C";
    QTest::newRow("unknown button")
        << "{\"msg\":\"buttonclicked\",\"buttonid\":99,\"htmlid\":1,\"value\":[\"A\"]}"
        << "C";
    QTest::newRow("huge question number")
        << "{\"msg\":\"buttonclicked\",\"buttonid\":8,\"htmlid\":1e300,\"value\":[\"A\"]}"
        << "C";
    QTest::newRow("huge part number")
        << "{\"msg\":\"buttonclicked\",\"buttonid\":8,\"htmlid\":1,\"subid\":1e300,"
           "\"value\":[\"A\"]}"
        << "C";
    QTest::newRow("question not shown")
        << "{\"msg\":\"buttonclicked\",\"buttonid\":8,\"htmlid\":77,\"value\":[\"A\"]}"
        << "C";
    QTest::newRow("choice that is no list")
        << "{\"msg\":\"buttonclicked\",\"buttonid\":8,\"htmlid\":1,\"value\":\"A\"}"
        << "C";
    QTest::newRow("huge question to go to")
        << "{\"msg\":\"buttonclicked\",\"buttonid\":11,\"htmlid\":1e300}"
        << "C";
    QTest::newRow("board change from nowhere")
        << "{\"msg\":\"boradchanged\",\"previoushtmlid\":\"x\",\"currenthtmlid\":1}"
        << "C";
    // Only the valid middle event of the three acts, so B replaces C.
    QTest::newRow("bad then good then bad")
        << "[1]!@##@!{\"msg\":\"buttonclicked\",\"buttonid\":8,\"htmlid\":1,\"subid\":-1,"
           "\"value\":[\"B\"]}!@##@!null"
        << "B";
}

// C is chosen and a stroke drawn before the bad text arrives. Afterwards the choice, the page and
// the drawing must be as before, and a submit must store that drawing.
void TestQuestionRednderer::badEventsAreSkipped()
{
    QFETCH(QString, text);
    QFETCH(QString, option);
    QuestionRednderer *view = open({"single"});
    QVERIFY(view);
    click(view, 1, -1, ".options button[data-value=\"C\"]");
    // The choice is stored without any submit; QTRY waits until it appears.
    QTRY_VERIFY(record(*keyOf(view, 1, -1)));
    QCOMPARE(record(*keyOf(view, 1, -1))->option, QStringLiteral("C"));
    drawOn(view, 1, -1, 100, "Answer");
    const QImage drawn = layerImage(view, 1, -1, "Answer");
    QVERIFY(sendEvent(view, text));
    // Nothing stored is lost and the page goes on as it was.
    QCOMPARE(record(*keyOf(view, 1, -1))->option, option);
    QCOMPARE(view->currentPage(), 1);
    QCOMPARE(layerImage(view, 1, -1, "Answer"), drawn);
    QVERIFY(close(view, true));
    QCOMPARE(QImage::fromData(record(UniqueKey{m_demo.value("single"), {}, 1, false})->answerLayer,
                              "PNG")
                 .convertToFormat(QImage::Format_ARGB32),
             drawn);
}

void TestQuestionRednderer::unknownQuestionIsLeftOut()
{
    // A random guid no bank holds, then the judgement question. A message about it must be among
    // those shown at open. Only the judgement is counted, drawn as htmlid 1 and keyed.
    QuestionRednderer *view = openGuids({QUuid::createUuid(), m_demo.value("judge")}, false);
    QVERIFY(view);
    QVERIFY(m_messagesAtOpen.contains(QStringLiteral("有1道题在题库中找不到，没有显示。")));
    QCOMPARE(view->QuestionCount(), 1);
    QCOMPARE(shownQuestions(view), QList<int>{1});
    QCOMPARE(view->keys().size(), 1);
    QCOMPARE(view->keys().first()->questionGuid, m_demo.value("judge"));
}

// ---- pictures ------------------------------------------------------------------------------

void TestQuestionRednderer::pictures_data()
{
    // Button 21 is the local picture and 20 the camera.
    QTest::addColumn<int>("buttonid");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("dialog");     // whether the file chooser opens (the test cancels it)
    QTest::addColumn<QString>("message"); // shown instead of adding; "" when added
    QTest::newRow("local picture: the chooser opens") << 21 << false << true << true << "";
    QTest::newRow("local picture while the desktop is locked")
        << 21 << true << true << false
        << "使用行为管控中，使用该功能会启动外部程序，请联系学校管理员解锁。";
    QTest::newRow("camera") << 20 << false << true << false << "";
    QTest::newRow("camera while the desktop is locked") << 20 << true << true << false << "";
    QTest::newRow("camera file that is no picture")
        << 20 << false << false << false << "所选文件不是图片。";
}

// The picture rows write a red 320x200 PNG. The other row writes HTML text under a .png name, so
// only the content tells it is not a picture. The camera module hands that file over.
void TestQuestionRednderer::pictures()
{
    QFETCH(int, buttonid);
    QFETCH(bool, locked);
    QFETCH(bool, picture);
    QFETCH(bool, dialog);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = picture ? writePicture(dir.filePath("photo.png"), {320, 200}, Qt::red)
                                 : dir.filePath("notes.png");
    if (!picture) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("<html>not a picture</html>");
    }
    TestCameraModule::instance()->picture = file;
    VirtualDesktop::SetLocked(locked);
    QuestionRednderer *view = open({"subjective"});
    QVERIFY(view);
    // The board before the click, to tell whether a picture was added.
    const QImage before = layerImage(view, 1, -1, "Answer");

    bool dialogSeen = false;
    // Checks every 100 ms for a visible file dialog, records that it was seen and cancels it.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *fileDialog = qobject_cast<QFileDialog *>(widget);
            if (fileDialog && fileDialog->isVisible()) {
                dialogSeen = true;
                fileDialog->reject();
            }
        }
    });
    chooser.start(100);
    click(view, 1, -1, QStringLiteral("[data-buttonid=\"%1\"]").arg(buttonid));
    // Three outcomes: the chooser opened and was cancelled; the picture changed the board and is
    // stored after a submit; or the message was shown and the board left alone.
    if (dialog) {
        // Cancelled: nothing is added and nothing is said.
        QTRY_VERIFY(dialogSeen);
        QVERIFY(QQuickMessageBox::visibleMessages().isEmpty());
        QCOMPARE(layerImage(view, 1, -1, "Answer"), before);
    } else if (message.isEmpty()) {
        QTRY_VERIFY(layerImage(view, 1, -1, "Answer") != before);
        // Added to the answer, so it is kept like a drawing.
        QVERIFY(close(view, true));
        QVERIFY(record(UniqueKey{m_demo.value("subjective"), {}, 1, false}));
    } else {
        QTRY_VERIFY(messageShown(message));
        QCOMPARE(layerImage(view, 1, -1, "Answer"), before);
    }
    // In rows that expect no chooser, none may have opened.
    QVERIFY(!dialogSeen || dialog);
    // Unlocked again for the views opened later in this case.
    VirtualDesktop::SetLocked(false);
}

// ---- notes and favourites ------------------------------------------------------------------

void TestQuestionRednderer::notesSubmit_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("notes written") << true;
    QTest::newRow("nothing written") << false;
}

// Notes mode on the composite: the page gets four layers in this order. When written, part 2 gets
// a Note stroke and button 10 must unhide its Explain canvas.
void TestQuestionRednderer::notesSubmit()
{
    QFETCH(bool, written);
    QuestionRednderer *view = open({"composite"}, true);
    QVERIFY(view);
    QCOMPARE(evaluate(view, "QuestionPage.state.layers.join(',')").toString(),
             QStringLiteral("Answer,Remarks,Explain,Note"));
    const UniqueKeyPtr part = keyOf(view, 1, 2);
    if (written) {
        drawOn(view, 1, 2, 200, "Note");
        // The explanation shown beside the notes.
        click(view, 1, 2, "[data-buttonid=\"10\"]");
        QTRY_VERIFY(!evaluate(view,
                              "QuestionPage.findItem(1, 2).canvases['Explain'].classList"
                              ".contains('hidden')")
                         .toBool());
        evaluate(view, "QuestionPage.findItem(1, 2).element.scrollIntoView()");
        QTest::qWait(200);
        view->grab().save(screenshotPath(QStringLiteral("questionview-notes-explain.png")));
    }
    // The spy starts after drawing, so only the submit's upload is counted.
    QSignalSpy uploads(CollectionSynchronizer::instance(),
                       &CollectionSynchronizer::OnUploadQuestionNotes);
    QVERIFY(close(view, true));
    // The upload happens once when notes were written and never otherwise.
    QCOMPARE(uploads.count(), written ? 1 : 0);
    QSqlQuery query(DataStore::server());
    // With notes written, the school store has exactly one notes row, for the part. Without notes
    // it has none.
    QVERIFY(query.exec("SELECT question_guid, sub_guid FROM question_notes"));
    if (!written) {
        QVERIFY(!query.next());
        return;
    }
    QVERIFY(query.next());
    QCOMPARE(QUuid(query.value(1).toString()), part->subGuid);
    QVERIFY(!query.next());
    // Uploaded, so the next submit has nothing to send.
    UniqueKeyList keys{part};
    // After the upload the local store reports no notes change left for that part.
    QCOMPARE(QuestionAnswersLocalDbOperator::CheckNotesChange(m_student, keys), 0);
}

void TestQuestionRednderer::favourites()
{
    // Stars show in notes mode.
    QuestionRednderer *view = open({"single", "judge"}, true);
    QVERIFY(view);
    const QString starOn = "QuestionPage.findItem(%1, -1).star.classList.contains('on')";
    // The star starts off and is visible.
    QVERIFY(!evaluate(view, starOn.arg(1)).toBool());
    QVERIFY(evaluate(view, "QuestionPage.findItem(1, -1).star.style.display !== 'none'").toBool());
    // Each click toggles the star on the page and the favourite in the local store, for the
    // question clicked only.
    click(view, 1, -1, ".star");
    QTRY_VERIFY(evaluate(view, starOn.arg(1)).toBool());
    QVERIFY(CollectionLocalDbOperator::IsFavorite(m_student, m_demo.value("single"), QUuid()));
    // Each question's star is its own.
    QVERIFY(!evaluate(view, starOn.arg(2)).toBool());
    QVERIFY(!CollectionLocalDbOperator::IsFavorite(m_student, m_demo.value("judge"), QUuid()));

    click(view, 1, -1, ".star");
    QTRY_VERIFY(!evaluate(view, starOn.arg(1)).toBool());
    QVERIFY(!CollectionLocalDbOperator::IsFavorite(m_student, m_demo.value("single"), QUuid()));

    // A favourite is shown as one when the page is built again.
    click(view, 2, -1, ".star");
    QTRY_VERIFY(evaluate(view, starOn.arg(2)).toBool());
    QVERIFY(close(view, false));
    // A new view's stars come from the store: question 2 on, question 1 off.
    view = open({"single", "judge"}, true);
    QVERIFY(view);
    QVERIFY(evaluate(view, starOn.arg(2)).toBool());
    QVERIFY(!evaluate(view, starOn.arg(1)).toBool());
}

void TestQuestionRednderer::favouriteRefusedBySchool()
{
    // The view is opened before the school's favorites table is dropped, so the page builds
    // normally and only the collect fails.
    QuestionRednderer *view = open({"single"}, true);
    QVERIFY(view);
    {
        QSqlQuery query(DataStore::server());
        QVERIFY(query.exec("DROP TABLE favorites"));
    }
    // The collect must be answered once, then a failure message shown; the star stays off and no
    // local favourite is stored.
    QSignalSpy answered(CollectionSynchronizer::instance(), &CollectionSynchronizer::OnCollect);
    click(view, 1, -1, ".star");
    QTRY_COMPARE(answered.count(), 1);
    QTRY_VERIFY(messageShown(QStringLiteral("添加收藏失败")));
    QVERIFY(!evaluate(view, "QuestionPage.findItem(1, -1).star.classList.contains('on')").toBool());
    QVERIFY(!CollectionLocalDbOperator::IsFavorite(m_student, m_demo.value("single"), QUuid()));
}

// ---- stored answers arriving, pen settings -------------------------------------------------

void TestQuestionRednderer::syncedAnswersAreDrawn()
{
    // Answered on another computer: the school has it, this computer's store does not.
    const QImage picture(
        writePicture(QDir::temp().filePath("synced-layer.png"), {920, 240}, Qt::blue));
    // The blue picture as PNG bytes, the stored form of a layer.
    QByteArray layer;
    {
        QBuffer buffer(&layer);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    // The option and layer are written to the local store and synced to the school; the synced
    // signal's second argument must be true. The local rows are then deleted, so only the school
    // holds the answer.
    const UniqueKey key{m_demo.value("multiple"), {}, 1, false};
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateOptions(m_student, key, 1, "A,D"), 1);
    QCOMPARE(QuestionAnswersLocalDbOperator::UpdateAnswser(m_student, key, 1, layer), 1);
    QSignalSpy synced(QuestionAnswerLoader::instance(), &QuestionAnswerLoader::synced);
    QuestionAnswerLoader::instance()->Sync(m_student);
    QTRY_COMPARE(synced.count(), 1);
    QVERIFY(synced.first().at(1).toBool());
    {
        QSqlQuery wipe(DataStore::local());
        QVERIFY(wipe.exec("DELETE FROM question_answers"));
    }

    // Opening the view must fetch from the school once. It must then show A and D selected and the
    // blue layer pixel for pixel, and its result text must hold the fixed label and "AD".
    QSignalSpy fromSchool(QuestionAnswerLoader::instance(), &QuestionAnswerLoader::OnSync);
    QuestionRednderer *view = open({"multiple"});
    QVERIFY(view);
    QTRY_COMPARE(fromSchool.count(), 1);
    QTRY_COMPARE(evaluate(view,
                          "QuestionPage.findItem(1, -1).optionButtons.filter(function (b)"
                          " { return b.classList.contains('selected'); }).map(function (b)"
                          " { return b.dataset.value; }).join(',')")
                     .toString(),
                 QStringLiteral("A,D"));
    QTRY_COMPARE(layerImage(view, 1, -1, "Answer"), picture.convertToFormat(QImage::Format_ARGB32));
    QTRY_VERIFY(evaluate(view, "QuestionPage.findItem(1, -1).result.textContent")
                    .toString()
                    .contains(QStringLiteral("我的作答")));
    QVERIFY(evaluate(view, "QuestionPage.findItem(1, -1).result.textContent")
                .toString()
                .contains(QStringLiteral("AD")));
}

void TestQuestionRednderer::answersOfAnotherUserAreIgnored()
{
    // Both answers arrive through the loader's OnSync emitted directly, one for another user and
    // one for this student.
    QuestionRednderer *view = open({"single", "multiple"});
    QVERIFY(view);
    auto stranger = QuestionsAnswersDetailsPtr::create();
    stranger->key = *keyOf(view, 1, -1);
    stranger->userId = m_student + 1;
    stranger->option = QStringLiteral("B");
    stranger->answerMask = 2;
    auto mine = QuestionsAnswersDetailsPtr::create();
    mine->key = *keyOf(view, 2, -1);
    mine->userId = m_student;
    mine->option = QStringLiteral("A,D");
    mine->answerMask = 9;
    const QString selected = "QuestionPage.findItem(%1, -1).optionButtons.filter(function (b) {"
                             " return b.classList.contains('selected'); }).map(function (b) {"
                             " return b.dataset.value; }).join(',')";
    // Only the sync for this student is drawn: question 2 shows A,D and question 1 stays
    // unselected.
    emit QuestionAnswerLoader::instance()->OnSync(m_student + 1, view->keys(), {stranger});
    emit QuestionAnswerLoader::instance()->OnSync(m_student, view->keys(), {mine});
    QTRY_COMPARE(evaluate(view, selected.arg(2)).toString(), QStringLiteral("A,D"));
    QCOMPARE(evaluate(view, selected.arg(1)).toString(), QString());
}

void TestQuestionRednderer::penSettingsSurviveNewWindow()
{
    // Highlighter, size 3 and colour 4 are chosen in the toolbar's panel.
    QuestionRednderer *view = open({"subjective"});
    QVERIFY(view);
    QExerciseToolbarWidget *toolbar = view->toolbar();
    QVERIFY(toolbar->isVisible());
    QTest::mouseClick(toolbar->toolButton(QExerciseToolbarWidget::Highlighter), Qt::LeftButton);
    QTest::mouseClick(toolbar->panelButton(), Qt::LeftButton);
    QTRY_VERIFY(toolbar->isPanelOpen());
    QTest::mouseClick(toolbar->sizeButton(3), Qt::LeftButton);
    QTest::mouseClick(toolbar->colorButton(4), Qt::LeftButton);
    // A click on the page closes the panel.
    drawOn(view, 1, -1, 100, "Answer");
    QTRY_VERIFY(!toolbar->isPanelOpen());
    QVERIFY(close(view, true));

    // A new view must restore the same tool, size and colour in the toolbar and pass them to the
    // page, where the tool is 1. The stored pen setting for this student under kPaintModule must
    // hold tool 1 as well.
    view = open({"subjective"});
    QVERIFY(view);
    QCOMPARE(view->toolbar()->tool(), int(QExerciseToolbarWidget::Highlighter));
    QCOMPARE(view->toolbar()->sizeIndex(), 3);
    QCOMPARE(view->toolbar()->colorIndex(), 4);
    QCOMPARE(evaluate(view, "JSON.stringify(QuestionPage.state.tool)").toString(),
             QStringLiteral("{\"tool\":1,\"size\":3,\"colour\":4}"));
    PaintSetting kept;
    QVERIFY(PaintConfigure(m_student).get(QuestionRednderer::kPaintModule, kept));
    QCOMPARE(kept.tool, 1);
}

// The view is created through GuidanceImplement in notes mode with the given sources. The signals
// are looked up by old-style names, so they must exist under exactly those names.
void TestQuestionRednderer::moduleObjectOpensTheView()
{
    // The player's way in: through the module object, with signals reached by name.
    auto sources = QuestionSourceListPtr::create();
    sources->append({QuestionSource::CaseQuestion, m_case, m_demo.value("judge")});
    QWidget *window = GuidanceImplement::createQuestionRenderer(
        m_student, true, sources, {m_demo.value("judge")});
    auto *view = qobject_cast<QuestionRednderer *>(window);
    QVERIFY(view);
    QVERIFY(view->notesMode());
    QCOMPARE(view->sources(), sources);
    QCOMPARE(view->QuestionCount(), 1);
    QSignalSpy destroyed(window, SIGNAL(OnDestroy()));
    QSignalSpy willDestroy(window, SIGNAL(OnWillDestroy()));
    QVERIFY(destroyed.isValid() && willDestroy.isValid());
    // Deleting the window directly must emit OnDestroy once before delete returns.
    delete window;
    QCOMPARE(destroyed.count(), 1);
}

QTEST_MAIN(TestQuestionRednderer)
#include "tst_questionrednderer.moc"
