/*
 * A frameless window covering the screen, for browsing students' answers one question at a time. A
 * fixed-width web page between grey sides shows the question; a QML top bar shows counts and opens
 * the class list, and a bottom bar pages through the questions. InitData loads questions and
 * submissions and navigates. Page events are queued and handled from a zero-delay timer, and once
 * the page reports ready and answers, showQuestion draws the current question with the current
 * student's handwriting and result. m_currentQuestion and m_currentStudent hold the selection that
 * the bars, the class list and the page's buttons change.
 */
#include "statistics/questiondataview.h"

#include "applicationdesktop.h"
#include "commonrecords.h"
#include "floatviewbase.h"
#include "guidancedata.h"
#include "modulelog.h"
#include "publicobjects.h"
#include "qhtmlviewcontentadapter.h"
#include "qquickmessagebox.h"
#include "renderer/questionrules.h"
#include "statistics/personlistdialog.h"
#include "vantorwebbrowser2.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcAnswers, "guidance.statistics.answers")

namespace {

const QString kTitle = QStringLiteral("提示");
constexpr int kMessageMs = 5000;
constexpr int kBarHeight = 56;
// Name of the page layer that holds a student's handwriting.
const QString kLayer = QStringLiteral("StudentAnswer");
// navigate resolves this against the application's directory.
const QString kPage = QStringLiteral("/html_views/classroom_teacher_win32_whole_qt.html");

// Errors are logged, but the widget is returned anyway; its height is fixed at kBarHeight.
QQuickWidget *bar(const QString &source, QWidget *parent)
{
    auto *view = new QQuickWidget(parent);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setSource(QUrl(source));
    if (!view->errors().isEmpty())
        qCWarning(lcAnswers) << "scene" << source << view->errors();
    view->setMinimumHeight(kBarHeight);
    view->setMaximumHeight(kBarHeight);
    return view;
}

// Grey fillers: both get stretch 1, so the fixed-width web view stays centred.
QWidget *background(QWidget *parent)
{
    auto *side = new QWidget(parent);
    side->setAutoFillBackground(true);
    QPalette palette = side->palette();
    palette.setColor(QPalette::Window, QColor(QStringLiteral("#7E7E7E")));
    side->setPalette(palette);
    return side;
}

bool isChoice(int type)
{
    return type == QuestionType::SingleChoice || type == QuestionType::MultipleChoice
           || type == QuestionType::IndefiniteChoice || type == QuestionType::Judgement;
}

// A stored mask as the page's answer buttons take it: letters, or "1"/"0" for a judgement.
QString selectionText(int type, int mask)
{
    if (type == QuestionType::Judgement)
        return mask == 1 ? QStringLiteral("1") : mask == 2 ? QStringLiteral("0") : QString();
    // Letters are joined with commas, so mask 5 gives "A,C". A judgement mask other than 1 or 2
    // gives "".
    QStringList letters;
    for (int bit = 0; bit < CaseTally::kOptionCount; ++bit) {
        if (mask & (1 << bit))
            letters.append(QString(QChar('A' + bit)));
    }
    return letters.join(QLatin1Char(','));
}

} // namespace

QuestionDataView::QuestionDataView(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("学生作答"));
    m_webView = new VantorWebBrowser2(this);
    m_webView->setFixedWidth(ApplicationDesktop::GetPreviewWidth());
    m_adapter = new QHtmlViewContentAdapter(m_webView, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = bar(QStringLiteral("qrc:/view/qml/QuestionDataTop.qml"), this);
    column->addWidget(m_topBar);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(background(this), 1);
    row->addWidget(m_webView);
    row->addWidget(background(this), 1);
    column->addLayout(row, 1);
    m_bottomBar = bar(QStringLiteral("qrc:/view/qml/QuestionDataBottom.qml"), this);
    column->addWidget(m_bottomBar);

    // The bars' scenes are wired with string signals. A scene without a root object gets no
    // connections, and its bar stays idle.
    if (QQuickItem *top = m_topBar->rootObject()) {
        connect(top, SIGNAL(personinfoClick()), this, SLOT(OnPersoninfoClick()));
        connect(top, SIGNAL(close()), this, SLOT(OnWindowClose()));
        // Each forwarding lambda has the scene as its context, so it goes away with the scene.
        connect(this, &QuestionDataView::setQuestionCount, top, [top](const QVariant &count) {
            FloatViewBase::callScene(top, "setQuestionCount", {count});
        });
        connect(this,
                &QuestionDataView::setPersonCountInfo,
                top,
                [top](const QVariant &should, const QVariant &submitted) {
                    FloatViewBase::callScene(top, "setPersonCountInfo", {should, submitted});
                });
    }
    if (QQuickItem *bottom = m_bottomBar->rootObject()) {
        connect(bottom, SIGNAL(indexClick(int)), this, SLOT(OnIndexClick(int)));
        connect(this,
                &QuestionDataView::setIndexCount,
                bottom,
                [bottom](const QVariant &count, const QVariant &current) {
                    FloatViewBase::callScene(bottom, "setIndexCount", {count, current});
                });
        connect(this, &QuestionDataView::setpersonrealcount, bottom, [bottom](const QVariant &n) {
            FloatViewBase::callScene(bottom, "setpersonrealcount", {n});
        });
    }

    // The class list is created once as a child, and its pick goes to OnStudentClick.
    m_personList = new PersonListDialog(this);
    connect(m_personList, &PersonListDialog::studentClick, this, &QuestionDataView::OnStudentClick);

    // The window takes the primary screen's geometry; without a screen it keeps its default one.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    // Page events are handled from a timer of their own: a handler calls the page and waits for
    // its answer, which the engine does not give while it is still delivering the event.
    m_eventTimer = new QTimer(this);
    // Single-shot at 0 ms: repeated start calls before the event loop runs again give one timeout,
    // which drains every queued event.
    m_eventTimer->setSingleShot(true);
    m_eventTimer->setInterval(0);
    connect(m_eventTimer, &QTimer::timeout, this, &QuestionDataView::handleQueuedEvents);
    connect(
        m_webView, &VantorWebBrowser2::JavaScriptCall, this, &QuestionDataView::OnJavaScriptCall);
    connect(m_webView,
            &VantorWebBrowser2::DocumentComplete,
            this,
            &QuestionDataView::onNavigateComplete);
}

QuestionDataView::~QuestionDataView() = default;

QQuickItem *QuestionDataView::topBarScene() const
{
    return m_topBar->rootObject();
}

QQuickItem *QuestionDataView::bottomBarScene() const
{
    return m_bottomBar->rootObject();
}

qint32 QuestionDataView::currentStudentId() const
{
    const TeachingCaseUserDataInfo *shown = student(m_currentStudent);
    return shown ? shown->userId : 0;
}

// ---- opening -------------------------------------------------------------------------------

void QuestionDataView::InitData(qint32 userId, const TeachCaseLocalItem &item, int questionIndex)
{
    // Replaces all state of the previous case. The handwriting cache is keyed by user only, so it
    // must be emptied here.
    m_userId = userId;
    m_item = item;
    m_studentBoards.clear();
    QStringList guids;
    // Only question resources are read, and their guids go to the bank as one comma-joined list.
    for (const TeachCaseResourceEntry &resource : item.resources) {
        if (resource.kind == TeachingCaseResourceKind::Questions)
            guids << resource.guid.toString();
    }
    m_questions.clear();
    QStringList missing;
    // A read failure is reported, and the view goes on with whatever m_questions holds. Guids
    // missing from the bank are only logged.
    if (!guids.isEmpty()
        && PublicObjects::GetExerciseContentDetailsByGuidlist(
               guids.join(QLatin1Char(',')), m_questions, &missing)
               < 0) {
        moduleLog(QStringLiteral("InitData"), QStringLiteral("the question bank cannot be read"));
        message(QStringLiteral("题目无法读取，请稍后再试。"));
    } else if (!missing.isEmpty()) {
        moduleLog(QStringLiteral("InitData"),
                  QStringLiteral("not in the bank: %1").arg(missing.join(QLatin1Char(','))));
    }
    m_rows = CaseTally::questionRows(m_questions);

    m_students.clear();
    const qint32 found = GuidanceData(userId).GetUserSendTeachingCaseData(item.guid, m_students);
    if (found < 0) {
        moduleLog(QStringLiteral("GetUserSendTeachingCaseData Error"), QString::number(found));
        message(QStringLiteral("学生的作答无法读取，请稍后再试。"));
    }

    // Clamped into range: -3 gives 0, 10 with four questions gives 3, and no questions gives 0.
    // The shown student starts as the first who answered that question, or -1 when none did.
    m_currentQuestion = qBound(0, questionIndex, qMax(0, m_questions.size() - 1));
    m_currentStudent = firstStudentFor(m_currentQuestion);

    // One row per student, in class order, with the clamped view rate.
    QJsonArray persons;
    for (const TeachingCaseUserDataInfo &info : qAsConst(m_students)) {
        persons.append(QJsonObject{
            {QStringLiteral("userindex"), info.number},
            {QStringLiteral("username"), info.name},
            {QStringLiteral("id"), info.userId},
            {QStringLiteral("viewrate"), CaseTally::viewRate(info.secondsViewed, item.duration)}});
    }
    emit m_personList->setPersonlistdata(persons);
    emitCounts();
    // The question is drawn only after the new page reports ready, not here.
    navigate();
}

// Submitted means finishTime is valid, the same test that answered uses.
void QuestionDataView::emitCounts()
{
    int submitted = 0;
    for (const TeachingCaseUserDataInfo &info : qAsConst(m_students)) {
        if (info.finishTime.isValid())
            ++submitted;
    }
    emit setQuestionCount(m_questions.size());
    emit setPersonCountInfo(m_students.size(), submitted);
    emit setIndexCount(m_questions.size(), m_currentQuestion);
    emit setpersonrealcount(answeredCount(m_currentQuestion));
}

// Resets readiness and drops events queued from the old page, so only a ready from the new page
// leads to drawing.
void QuestionDataView::navigate()
{
    m_pageReady = false;
    m_readyPending = false;
    m_queuedEvents.clear();
    m_webView->Navigate(QCoreApplication::applicationDirPath() + kPage);
}

// ---- who answered what ---------------------------------------------------------------------

const TeachingCaseUserDataInfo *QuestionDataView::student(int index) const
{
    return index >= 0 && index < m_students.size() ? &m_students.at(index) : nullptr;
}

// The first board is the question itself: subid -1 when it is plain, 0 when it is composite. Parts
// follow with 1-based subids, and their rows are looked up under the parent guid. A composite with
// two parts gives subids 0, 1, 2, and row is -1 when no row matches.
QVector<QuestionDataView::Board> QuestionDataView::boardsOf(int questionIndex) const
{
    QVector<Board> boards;
    if (questionIndex < 0 || questionIndex >= m_questions.size())
        return boards;
    const ExerciseContentDetailsPtr &question = m_questions.at(questionIndex);
    auto rowOf = [this](const QUuid &guid, int subIndex) {
        for (const CaseTally::QuestionRow &row : m_rows) {
            if (row.guid == guid && row.subIndex == subIndex)
                return row.index;
        }
        return -1;
    };
    const bool composite = question->type == QuestionType::Composite;
    boards.append({composite ? 0 : -1, question, rowOf(question->guid, -1)});
    if (composite) {
        for (int part = 0; part < question->subQuestions.size(); ++part) {
            if (question->subQuestions.at(part))
                boards.append(
                    {part + 1, question->subQuestions.at(part), rowOf(question->guid, part)});
        }
    }
    return boards;
}

const QuestionAnswerItem *QuestionDataView::answerOf(const TeachingCaseUserDataInfo &student,
                                                     const ExerciseContentDetails &question,
                                                     const Board &board) const
{
    // A part's answer is filed under the composite question with the part's 0-based index.
    const int subIndex = board.subid > 0 ? board.subid - 1 : -1;
    // The first match wins. The composite's own board (subid 0) looks for sub-index -1.
    for (const QuestionAnswerItem &answer : student.answers) {
        if (answer.questionGuid == question.guid && answer.subIndex == subIndex)
            return &answer;
    }
    return nullptr;
}

// Only finished students count. An answer to any part counts for the whole question, since parts
// share its guid.
bool QuestionDataView::answered(const TeachingCaseUserDataInfo &student, int questionIndex) const
{
    if (!student.finishTime.isValid() || questionIndex < 0 || questionIndex >= m_questions.size())
        return false;
    const QUuid guid = m_questions.at(questionIndex)->guid;
    return std::any_of(
        student.answers.cbegin(),
        student.answers.cend(),
        [&guid](const QuestionAnswerItem &answer) { return answer.questionGuid == guid; });
}

// Rescans every student's answers on each call, e.g. on each page turn.
int QuestionDataView::answeredCount(int questionIndex) const
{
    return int(std::count_if(m_students.cbegin(),
                             m_students.cend(),
                             [this, questionIndex](const TeachingCaseUserDataInfo &info) {
                                 return answered(info, questionIndex);
                             }));
}

int QuestionDataView::firstStudentFor(int questionIndex) const
{
    for (int i = 0; i < m_students.size(); ++i) {
        if (answered(m_students.at(i), questionIndex))
            return i;
    }
    return -1;
}

// Handwriting boards are fetched once per student for all questions and cached until InitData. A
// failed fetch is logged and its result cached as well, so it is not retried.
const QVector<StudentAnswerBoard> &
QuestionDataView::boardsOfStudent(const TeachingCaseUserDataInfo &student)
{
    auto it = m_studentBoards.find(student.userId);
    if (it != m_studentBoards.end())
        return *it;
    QVector<QUuid> guids;
    for (const ExerciseContentDetailsPtr &question : qAsConst(m_questions))
        guids.append(question->guid);
    QVector<StudentAnswerBoard> boards;
    const qint32 found =
        GuidanceData(m_userId).GetStudentAnswerBoards(m_item.guid, student.userId, guids, boards);
    if (found < 0)
        moduleLog(QStringLiteral("GetStudentAnswerBoards Error"), QString::number(found));
    return *m_studentBoards.insert(student.userId, boards);
}

// ---- the page ------------------------------------------------------------------------------

void QuestionDataView::onNavigateComplete()
{
    // The page's ready and the engine's load can come in either order; whichever comes second
    // reaches whenPageAnswers with m_readyPending set.
    if (m_readyPending)
        whenPageAnswers();
}

void QuestionDataView::OnJavaScriptCall(QString text)
{
    if (text.isEmpty())
        return;
    // Several calls before the timer fires just add to the queue.
    m_queuedEvents.append(QuestionRules::splitEvents(text));
    m_eventTimer->start();
}

void QuestionDataView::handleQueuedEvents()
{
    // takeFirst keeps the order in which the page sent the events.
    while (!m_queuedEvents.isEmpty())
        handleEvent(m_queuedEvents.takeFirst());
}

void QuestionDataView::handleEvent(const QJsonObject &event)
{
    // Events other than ready, buttonclicked and message are ignored.
    const QString msg = event.value(QStringLiteral("msg")).toString();
    if (msg == QLatin1String("ready")) {
        // The page says so from its script, before the engine has finished loading it.
        m_readyPending = true;
        if (m_webView->isDocumentComplete())
            whenPageAnswers();
    } else if (msg == QLatin1String("buttonclicked")) {
        handleButton(event);
    } else if (msg == QLatin1String("message")) {
        int type = 0;
        // A missing or non-integer type leaves 0, and the notice text is cut to 200 characters in
        // the log.
        QuestionRules::intField(event, "type", &type);
        qCInfo(lcAnswers).noquote()
            << "page notice" << type << event.value(QStringLiteral("message")).toString().left(200)
            << QStringLiteral("htmlid=%1").arg(event.value(QStringLiteral("htmlid")).toInt())
            << QStringLiteral("subid=%1").arg(event.value(QStringLiteral("subid")).toInt(-1))
            << QStringLiteral("guid=%1").arg(event.value(QStringLiteral("itemguid")).toString());
    }
}

// Both the ready event and the document's completion can call this, and m_readyPending lets only
// the first answer draw. A navigate in between clears the flag, so a late answer is ignored unless
// the new page has already reported ready.
void QuestionDataView::whenPageAnswers()
{
    m_webView->whenPageAnswers(this, [this] {
        if (!m_readyPending)
            return;
        m_readyPending = false;
        m_pageReady = true;
        showQuestion();
    });
}

void QuestionDataView::handleButton(const QJsonObject &event)
{
    // Events without an integer buttonid are ignored. Button 1 shows the analysis, 3 is only
    // logged, 5 opens the class list and 11 moves to the next student.
    int buttonId = 0;
    if (!QuestionRules::intField(event, "buttonid", &buttonId))
        return;
    switch (buttonId) {
    case 1: {
        int htmlid = 0;
        int subid = -1;
        int item = 0;
        QuestionRules::intField(event, "item", &item);
        // Only the question on screen is answered. Its htmlid is its index + 1, so index 2 expects
        // 3.
        if (!QuestionRules::intField(event, "htmlid", &htmlid) || htmlid != m_currentQuestion + 1)
            return;
        if (event.contains(QLatin1String("subid")))
            QuestionRules::intField(event, "subid", &subid);
        for (const Board &board : boardsOf(m_currentQuestion)) {
            // A missing subid is -1 and matches a plain question's board; subid 0 is a composite's
            // own board.
            if (board.subid == (subid < 0 ? -1 : subid))
                m_adapter->SetHtml(PublicObjects::GetShowAnalysisHtmlInfo(
                    *board.content, htmlid, board.subid, item != 0));
        }
        break;
    }
    case 3:
        qCInfo(lcAnswers) << "view button" << event.value(QStringLiteral("htmlid")).toInt();
        break;
    case 5:
        OnPersoninfoClick();
        break;
    case 11:
        nextStudent();
        break;
    default:
        break;
    }
}

void QuestionDataView::showQuestion()
{
    // Does nothing before the page is ready. It clears the page and names the shown student (empty
    // when none). It then adds the question with the handwriting layer, and for each board hides
    // the answer panel, shows the view button and draws the student's answer.
    if (!m_pageReady)
        return;
    m_adapter->ClearHtml();
    const TeachingCaseUserDataInfo *shown = student(m_currentStudent);
    m_adapter->SetHtml({{QStringLiteral("msg"), QStringLiteral("setanswerperson")},
                        {QStringLiteral("name"), shown ? shown->name : QString()}});
    if (m_currentQuestion < 0 || m_currentQuestion >= m_questions.size())
        return;
    const ExerciseContentDetails &question = *m_questions.at(m_currentQuestion);
    const int htmlid = m_currentQuestion + 1;
    m_adapter->SetHtml(
        PublicObjects::GetAddExerciseHtmlInfo(question, htmlid, {kLayer}, m_questions.size()));
    for (const Board &board : boardsOf(m_currentQuestion)) {
        QJsonObject display{{QStringLiteral("msg"), QStringLiteral("sethtml")},
                            {QStringLiteral("htmlid"), htmlid},
                            {QStringLiteral("showanswerpanel"), false},
                            {QStringLiteral("showviewbutton"), true}};
        if (board.subid >= 0)
            display.insert(QStringLiteral("subid"), board.subid);
        m_adapter->SetHtml(display);
        showAnswer(question, board, shown);
    }
    m_adapter->SetTool(0);
}

void QuestionDataView::showAnswer(const ExerciseContentDetails &question,
                                  const Board &board,
                                  const TeachingCaseUserDataInfo *shown)
{
    if (!shown)
        return;
    const int htmlid = m_currentQuestion + 1;
    const ExerciseContentDetails &content = *board.content;
    // The handwriting: every board has its own, a composite question's parent included.
    const QUuid subGuid = board.subid > 0 ? content.guid : QUuid();
    // Every stored board that matches the question and the sub-guid is loaded into the layer and
    // shown.
    for (const StudentAnswerBoard &stored : boardsOfStudent(*shown)) {
        if (stored.questionGuid == question.guid && stored.subGuid == subGuid) {
            m_adapter->SetLayerData(kLayer, stored.answerLayer, htmlid, board.subid, true);
            m_adapter->ShowLayer(kLayer, htmlid, board.subid);
        }
    }
    // A composite's own board shows handwriting only, with no answer or result.
    if (board.subid == 0)
        return;
    const QuestionAnswerItem *answer = answerOf(*shown, question, board);
    QString result = QStringLiteral("未作答");
    int flag = 3;
    if (answer) {
        // Fill-blank answers pass their text to the page's answer buttons, and choices pass the
        // selectionText form; other types only show their text.
        if (content.type == QuestionType::FillBlank) {
            m_adapter->SelectAnswerButton(answer->answerText, htmlid, board.subid);
            result = QuestionRules::answerResultText(answer->answerText, content.answer);
            // "" means the blank counts differ from the reference, and then the raw text is shown.
            if (result.isEmpty())
                result = answer->answerText;
        } else if (isChoice(content.type)) {
            m_adapter->SelectAnswerButton(
                selectionText(content.type, answer->answerMask), htmlid, board.subid);
            result =
                QuestionRules::answerMaskText(content.type, answer->answerMask, content.options);
        } else {
            result = answer->answerText;
        }
        // The flag comes from judge on the row: 1 for right, 2 for wrong, and 3 for not answered,
        // unmarked, no row or no answer.
        if (board.row >= 0) {
            const CaseTally::Verdict verdict = CaseTally::judge(m_rows.at(board.row),
                                                                {answer->questionGuid,
                                                                 answer->subIndex,
                                                                 answer->answerMask,
                                                                 answer->answerText,
                                                                 answer->resultCode});
            flag = verdict == CaseTally::Verdict::Correct ? 1
                   : verdict == CaseTally::Verdict::Wrong ? 2
                                                          : 3;
        }
    }
    QJsonObject command{{QStringLiteral("msg"), QStringLiteral("sethtml")},
                        {QStringLiteral("htmlid"), htmlid},
                        {QStringLiteral("who"), shown->name},
                        {QStringLiteral("usertype"), shown->name},
                        {QStringLiteral("answerpersonresult"), result},
                        {QStringLiteral("answerpersonresultflag"), flag},
                        {QStringLiteral("type"), PublicObjects::GetHtmlQuesionType(content.type)},
                        {QStringLiteral("answercontent"), content.answer}};
    if (board.subid >= 0)
        command.insert(QStringLiteral("subid"), board.subid);
    m_adapter->SetHtml(command);
}

// ---- paging and choosing -------------------------------------------------------------------

void QuestionDataView::OnIndexClick(int index)
{
    // Out-of-range and same-index clicks are ignored. The student stays selected even without an
    // answer to the new question, and the user is then told so.
    if (index < 0 || index >= m_questions.size() || index == m_currentQuestion)
        return;
    m_currentQuestion = index;
    emit setIndexCount(m_questions.size(), m_currentQuestion);
    emit setpersonrealcount(answeredCount(m_currentQuestion));
    showQuestion();
    const TeachingCaseUserDataInfo *shown = student(m_currentStudent);
    if (shown && !answered(*shown, m_currentQuestion))
        message(shown->name + QStringLiteral(" 没有对应题目信息"));
}

void QuestionDataView::OnStudentClick(int userId)
{
    // The checks run in order: unknown user, not submitted, no answers at all, and no answer to
    // the current question. Each ends with a message and leaves the shown student unchanged.
    const auto it = std::find_if(
        m_students.cbegin(), m_students.cend(), [userId](const TeachingCaseUserDataInfo &info) {
            return info.userId == userId;
        });
    if (it == m_students.cend()) {
        message(QStringLiteral("学生没有对应试题信息"));
        return;
    }
    if (!it->finishTime.isValid()) {
        message(it->name + QStringLiteral(" 还没有提交作业"));
        return;
    }
    if (it->answers.isEmpty()) {
        message(QStringLiteral("学生没有对应试题信息"));
        return;
    }
    if (!answered(*it, m_currentQuestion)) {
        message(it->name + QStringLiteral(" 没有对应题目信息"));
        return;
    }
    m_currentStudent = int(it - m_students.cbegin());
    showQuestion();
}

void QuestionDataView::nextStudent()
{
    // The next one in the class who answered the question shown, going round.
    for (int step = 1; step <= m_students.size(); ++step) {
        // With 5 students and student 3 shown, the candidates are 4, 0, 1, 2, then 3 again, which
        // ends the search. With -1 shown, all of 0 to 4 are tried. An empty class skips the loop.
        const int candidate = (qMax(m_currentStudent, -1) + step) % m_students.size();
        if (candidate == m_currentStudent)
            break;
        if (answered(m_students.at(candidate), m_currentQuestion)) {
            m_currentStudent = candidate;
            showQuestion();
            return;
        }
    }
    // Also reached when the shown student is the only one who answered.
    message(QStringLiteral("没有其他学生交了这道题"));
}

void QuestionDataView::OnPersoninfoClick()
{
    m_personList->show();
    m_personList->raise();
    m_personList->activateWindow();
}

void QuestionDataView::OnWindowClose()
{
    // The list is closed first, and MyWindowClose is emitted before this window closes.
    m_personList->close();
    emit MyWindowClose();
    close();
}

void QuestionDataView::hideEvent(QHideEvent *event)
{
    // Closing the list on every hide keeps it from staying open without its browser.
    m_personList->close();
    QWidget::hideEvent(event);
}

void QuestionDataView::message(const QString &text)
{
    QQuickMessageBox::informationMessage(kTitle, text, kMessageMs);
}
