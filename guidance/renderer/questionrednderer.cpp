/*
 * Shows a list of questions in an embedded web page, one page of questions at a time, where the
 * student answers, or, in notes mode, writes notes on drawing layers. SetQuestions builds one
 * Board per question, plus one per part of a composite question, and groups the questions into
 * pages. Each page change reloads the web page. Once the page reports "ready" and its document has
 * completed, onReady sends the questions, loads the stored answers and redraws them. Page events
 * are queued and handled one by one from a zero-interval timer. Changed boards are saved to the
 * local store before any page change or close. leave then syncs the answers and deletes the
 * window.
 */
#include "questionrednderer.h"

#include "collectionlocaldboperator.h"
#include "collectionsynchronizer.h"
#include "commonrecords.h"
#include "floatviewbase.h"
#include "guidanceimplement.h"
#include "modulelog.h"
#include "pickpicture.h"
#include "qexercisetoolbarwidget.h"
#include "qhtmlviewcontentadapter.h"
#include "qquickmessagebox.h"
#include "questionanswerloader.h"
#include "questionanswerslocaldboperator.h"
#include "userinterface.h"
#include "vantorwebbrowser2.h"
#include "virtualdesktop.h"
#include "virtualkeyborad.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

// Category used for the warnings this view logs about skipped page events and QML load errors.
Q_LOGGING_CATEGORY(lcRenderer, "guidance.renderer.view")

namespace {

const QString kTitle = QStringLiteral("提示");
// Passed as the last argument of every message box this view shows.
constexpr int kMessageMs = 5000;
// The fixed height of both the title bar scene and the pager scene.
constexpr int kSceneHeight = 56;
// The web view keeps this width, and the two background scenes share the rest of the window's
// width equally.
constexpr int kPageWidth = 1024;
// Favourites of the question view are kept under one category of the collection.
constexpr qint32 kFavoriteCategory = 1;

// Layer class names sent to the page. kAnswer is the layer worked on outside notes mode and kNote
// the one worked on in notes mode. kRemarks and kExplain are only shown in notes mode.
const QString kAnswer = QStringLiteral("Answer");
const QString kNote = QStringLiteral("Note");
const QString kRemarks = QStringLiteral("Remarks");
const QString kExplain = QStringLiteral("Explain");
// The name the page shows for the student's own result in showAnswer.
const QString kMine = QStringLiteral("我的作答");

// The context property is set before setSource, so the QML can reach the host while it loads. Load
// errors are only logged, and the view is returned either way.
QQuickWidget *scene(const QString &source, QObject *host, QWidget *parent)
{
    auto *view = new QQuickWidget(parent);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    if (host)
        view->rootContext()->setContextProperty(QStringLiteral("QuestionRedndererHost"), host);
    view->setSource(QUrl(source));
    if (!view->errors().isEmpty())
        qCWarning(lcRenderer) << "scene" << source << view->errors();
    return view;
}

// The boards of an "ischanged" reply: the objects between the separators.
QVector<QJsonObject> replyObjects(const QString &reply)
{
    // Pieces that do not parse as JSON objects are dropped, so an empty or malformed reply gives
    // an empty vector.
    QVector<QJsonObject> objects;
    for (const QString &piece : reply.split(QLatin1String(QuestionRules::kEventSeparator))) {
        const QJsonDocument document = QJsonDocument::fromJson(piece.toUtf8());
        if (document.isObject())
            objects.append(document.object());
    }
    return objects;
}

bool hasAnswerButtons(int type)
{
    // Only these types get their stored option selected again when a board is restored.
    return type == QuestionType::SingleChoice || type == QuestionType::MultipleChoice
           || type == QuestionType::Judgement || type == QuestionType::IndefiniteChoice
           || type == QuestionType::FillBlank;
}

} // namespace

QuestionRednderer::QuestionRednderer(int userId, bool notesMode, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_userId(userId)
    , m_synchronizer(CollectionSynchronizer::instance())
    , m_notesMode(notesMode)
    , m_submitButtonText(notesMode ? QStringLiteral("提交笔记") : QStringLiteral("提交答案"))
    , m_closeButtonVisible(notesMode)
    , m_paintConfig(userId)
{
    // Registers the answer types, which the loader and synchronizer signals connected below carry.
    registerAnswerMetaTypes();
    m_webView = new VantorWebBrowser2(this);
    m_webView->setFixedWidth(kPageWidth);
    m_adapter = new QHtmlViewContentAdapter(m_webView, this);
    m_toolbar = new QExerciseToolbarWidget(m_adapter, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QQuickWidget *left =
        scene(QStringLiteral("qrc:/level/qml/webviewbackground.qml"), nullptr, this);
    row->addWidget(left, 1);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = scene(QStringLiteral("qrc:/level/qml/QuestionRendererTitlebar.qml"), this, this);
    m_titleBar->setMaximumHeight(kSceneHeight);
    m_titleBar->setMinimumHeight(kSceneHeight);
    column->addWidget(m_titleBar);
    column->addWidget(m_toolbar);
    column->addWidget(m_webView, 1);
    m_pager = scene(QStringLiteral("qrc:/level/qml/Pages.qml"), nullptr, this);
    m_pager->setMaximumHeight(kSceneHeight);
    m_pager->setMinimumHeight(kSceneHeight);
    column->addWidget(m_pager);
    row->addLayout(column);
    QQuickWidget *right =
        scene(QStringLiteral("qrc:/level/qml/webviewbackground.qml"), nullptr, this);
    row->addWidget(right, 1);

    // A click on either side background closes the toolbar's panel, the same as a click on the
    // page does.
    for (QQuickWidget *background : {left, right}) {
        if (QQuickItem *root = background->rootObject())
            connect(root, SIGNAL(click()), this, SLOT(OnBackgroundClicked()));
    }
    // The pager's own functions are reached through this view's signals. Using `pager` as the
    // context object ends each connection when the scene goes.
    if (QQuickItem *pager = m_pager->rootObject()) {
        connect(pager, SIGNAL(pageClick(QString)), this, SLOT(OnPageSelected(QString)));
        connect(this, &QuestionRednderer::ClearPages, pager, [pager] {
            FloatViewBase::callScene(pager, "clearPages");
        });
        connect(this, &QuestionRednderer::SetPages, pager, [pager](QVariant ids, QVariant names) {
            FloatViewBase::callScene(pager, "setPages", {ids, names});
        });
        connect(this, &QuestionRednderer::SetPageChecked, pager, [pager](QVariant id) {
            FloatViewBase::callScene(pager, "setPageChecked", {id});
        });
    }

    // The window covers the whole primary screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    // Page events are handled from a timer of their own, in order: a handler calls the page and
    // waits for its answer, which the engine gives neither inside its own delivery of the event
    // nor inside a posted call queued behind the engine's own work.
    m_eventTimer = new QTimer(this);
    m_eventTimer->setSingleShot(true);
    m_eventTimer->setInterval(0);
    connect(m_eventTimer, &QTimer::timeout, this, &QuestionRednderer::handleQueuedEvents);
    connect(m_webView,
            &VantorWebBrowser2::JavaScriptCall,
            this,
            &QuestionRednderer::OnWebViewJavaScriptCall);
    // Only acts when the page's "ready" event came first. Together with the check in handleEvent,
    // either order of the two reaches whenPageAnswers.
    connect(m_webView, &VantorWebBrowser2::DocumentComplete, this, [this] {
        if (m_readyPending)
            whenPageAnswers();
    });
    QuestionAnswerLoader *loader = QuestionAnswerLoader::instance();
    connect(
        loader, &QuestionAnswerLoader::OnLoad, this, &QuestionRednderer::OnQuestionsAnswersLoad);
    connect(
        loader, &QuestionAnswerLoader::OnSync, this, &QuestionRednderer::OnQuestionsAnswersSync);
    connect(
        m_synchronizer, &CollectionSynchronizer::OnCollect, this, &QuestionRednderer::OnCollect);
    connect(m_synchronizer, &CollectionSynchronizer::OnRemove, this, &QuestionRednderer::OnRemove);
    connect(m_synchronizer,
            &CollectionSynchronizer::OnUploadQuestionNotes,
            this,
            &QuestionRednderer::OnUploadQuestionNotes);
    connect(m_toolbar,
            &QExerciseToolbarWidget::paintPenSettingChanged,
            this,
            &QuestionRednderer::OnPaintPenSettingChanged);
}

QuestionRednderer::~QuestionRednderer()
{
    // The title bar reads this object's properties; it goes while they can still be read.
    delete m_titleBar;
    m_titleBar = nullptr;
    emit OnDestroy();
}

QQuickItem *QuestionRednderer::titleBarScene() const
{
    // Null once the destructor has deleted the title bar.
    return m_titleBar ? m_titleBar->rootObject() : nullptr;
}

QQuickItem *QuestionRednderer::pagerScene() const
{
    return m_pager->rootObject();
}

// ---- questions and pages -------------------------------------------------------------------

void QuestionRednderer::SetQuestions(const QuestionSourceListPtr &sources,
                                     const QVector<QUuid> &guids)
{
    // A bank read error and questions missing from the bank are both reported, but the questions
    // that were found are still shown.
    m_sources = sources;
    QStringList texts;
    for (const QUuid &guid : guids)
        texts.append(guid.toString());
    ExerciseContentDetailsList questions;
    QStringList missing;
    const int found = PublicObjects::GetExerciseContentDetailsByGuidlist(
        texts.join(QLatin1Char(',')), questions, &missing);
    if (found < 0) {
        moduleLog(QStringLiteral("SetQuestions"),
                  QStringLiteral("the question bank is not readable"));
        message(QStringLiteral("题目无法读取，请稍后再试。"));
    } else if (!missing.isEmpty()) {
        moduleLog(QStringLiteral("SetQuestions"),
                  QStringLiteral("not in the bank: %1").arg(missing.join(QLatin1Char(','))));
        message(QStringLiteral("有%1道题在题库中找不到，没有显示。").arg(missing.size()));
    }
    m_questions = questions;
    setQuestionCount(m_questions.size());

    QVector<int> weights;
    m_boards.clear();
    m_keys.clear();
    for (int i = 0; i < m_questions.size(); ++i) {
        const ExerciseContentDetailsPtr &question = m_questions.at(i);
        // For [single, composite with 2 parts] the boards are (htmlid 1, subid -1), (2, 0), (2, 1)
        // and (2, 2). htmlid is the 1-based question position, which parts share. subid is -1 for
        // a plain question, 0 for the whole composite and s+1 for part s.
        const bool composite = question->type == QuestionType::Composite;
        weights.append(QuestionRules::weightOf(question->type, question->subQuestions.size()));
        Board board;
        board.htmlid = i + 1;
        board.subid = composite ? 0 : -1;
        board.questionIndex = i;
        board.content = question;
        board.key = UniqueKeyPtr::create();
        board.key->questionGuid = question->guid;
        board.key->position = i + 1;
        board.key->isComposite = composite;
        m_boards.append(board);
        m_keys.append(board.key);
        if (!composite)
            continue;
        for (int s = 0; s < question->subQuestions.size(); ++s) {
            Board part = board;
            part.subid = s + 1;
            part.content = question->subQuestions.at(s);
            part.key = UniqueKeyPtr::create();
            part.key->questionGuid = question->guid;
            // A part's key adds the part's guid, so its stored answer is kept apart from the whole
            // question's.
            part.key->subGuid = part.content->guid;
            part.key->position = i + 1;
            m_boards.append(part);
            m_keys.append(part.key);
        }
    }
    // Each page covers a range of question indexes worked out from the weights. The pager gets the
    // page numbers "1".."n" as both ids and names.
    m_pages = QuestionRules::pagesOf(weights);
    m_currentPage = 1;
    QStringList ids;
    for (int p = 1; p <= m_pages.size(); ++p)
        ids.append(QString::number(p));
    emit SetPages(ids, ids);
    navigate();
}

// Reloads the whole web page. Until the next "ready", saving and redrawing of stored answers are
// skipped.
void QuestionRednderer::navigate()
{
    m_pageReady = false;
    m_readyPending = false;
    m_webView->Navigate(QCoreApplication::applicationDirPath()
                        + QStringLiteral("/html_views/classroom_win32_student_whole_qt.html"));
}

QVector<const QuestionRednderer::Board *> QuestionRednderer::boardsOfPage(int page) const
{
    QVector<const Board *> boards;
    // Pages are 1-based. A page out of range gives no boards, and a composite's parts come along
    // with it.
    if (page < 1 || page > m_pages.size())
        return boards;
    const QuestionRules::PageRange range = m_pages.at(page - 1);
    for (const Board &board : m_boards) {
        if (board.questionIndex >= range.first && board.questionIndex < range.first + range.count)
            boards.append(&board);
    }
    return boards;
}

const QuestionRednderer::Board *QuestionRednderer::boardAt(int htmlid, int subid) const
{
    for (const Board &board : m_boards) {
        // Any negative subid is treated as -1, the plain question.
        if (board.htmlid == htmlid && board.subid == (subid < 0 ? -1 : subid))
            return &board;
    }
    return nullptr;
}

const QuestionRednderer::Board *
QuestionRednderer::boardOf(const QJsonObject &event, const char *htmlKey, const char *subKey) const
{
    // The html key must be an int. A missing sub key means a plain question, but a sub key that is
    // present and not an int rejects the event.
    int htmlid = 0;
    int subid = -1;
    if (!QuestionRules::intField(event, htmlKey, &htmlid))
        return nullptr;
    if (event.contains(QLatin1String(subKey)) && !QuestionRules::intField(event, subKey, &subid))
        return nullptr;
    return boardAt(htmlid, subid);
}

QString QuestionRednderer::layerOfWork() const
{
    return m_notesMode ? kNote : kAnswer;
}

QStringList QuestionRednderer::layers() const
{
    return m_notesMode ? QStringList{kAnswer, kRemarks, kExplain, kNote} : QStringList{kAnswer};
}

QString QuestionRednderer::cacheKey(const UniqueKey &key)
{
    // A plain question's empty sub guid still appends its string form, so plain and part keys of
    // one question differ.
    return key.questionGuid.toString() + key.subGuid.toString();
}

QuestionsAnswersDetailsPtr QuestionRednderer::cached(const Board &board)
{
    // Creates an empty record for the board on first use, so saves and restores work on the same
    // cached object.
    QuestionsAnswersDetailsPtr &record = m_answers[cacheKey(*board.key)];
    if (!record) {
        record = QuestionsAnswersDetailsPtr::create();
        record->key = *board.key;
        record->userId = m_userId;
    }
    return record;
}

// ---- page events ---------------------------------------------------------------------------

void QuestionRednderer::OnWebViewJavaScriptCall(QString retval)
{
    // Several calls before the timer fires are served by one run, which drains the whole queue.
    if (retval.isEmpty())
        return;
    m_queuedEvents.append(QuestionRules::splitEvents(retval));
    m_eventTimer->start();
}

void QuestionRednderer::handleQueuedEvents()
{
    // Once leaving, the remaining events stay unhandled.
    while (!m_queuedEvents.isEmpty() && !m_leaving)
        handleEvent(m_queuedEvents.takeFirst());
}

void QuestionRednderer::handleEvent(const QJsonObject &event)
{
    const QString msg = event.value(QStringLiteral("msg")).toString();
    if (msg == QLatin1String("ready")) {
        // The page says so from its script, before the engine has finished loading it.
        m_readyPending = true;
        if (m_webView->isDocumentComplete())
            whenPageAnswers();
    } else if (msg == QLatin1String("mouseclicked")) {
        m_toolbar->closePanel();
    } else if (msg == QLatin1String("buttonclicked")) {
        handleButton(event);
    } else if (msg == QLatin1String("boradchanged")) {
        // Saves the board the student left only when the page reports its work layer changed. A
        // failed save is reported, and the board change itself goes ahead.
        const Board *previous = boardOf(event, "previoushtmlid", "previoussubid");
        if (!previous)
            return;
        QString reply;
        m_adapter->SetHtml({{QStringLiteral("msg"), QStringLiteral("ischanged")},
                            {QStringLiteral("classname"), layerOfWork()},
                            {QStringLiteral("htmlid"), previous->htmlid},
                            {QStringLiteral("subid"), previous->subid}},
                           &reply);
        const QVector<QJsonObject> replies = replyObjects(reply);
        if (!replies.isEmpty() && replies.first().value(QStringLiteral("value")).toBool()
            && !saveBoard(*previous))
            message(QStringLiteral("这道题的作答未能保存，请再试一次。"));
    } else if (msg == QLatin1String("message")) {
        int type = 0;
        // Only messages of type 1 are shown.
        if (QuestionRules::intField(event, "type", &type) && type == 1)
            message(event.value(QStringLiteral("message")).toString());
    } else {
        // The message name is cut to 100 characters in the log.
        qCWarning(lcRenderer) << "a page event nobody handles:" << msg.left(100);
    }
}

void QuestionRednderer::handleButton(const QJsonObject &event)
{
    // The first switch handles buttons that need no board. Button 21 is refused here while the
    // desktop is locked and otherwise falls through to the second switch.
    int buttonId = 0;
    if (!QuestionRules::intField(event, "buttonid", &buttonId)) {
        qCWarning(lcRenderer) << "a button event without a button id was skipped";
        return;
    }
    int item = 0;
    QuestionRules::intField(event, "item", &item);
    const Board *board = boardOf(event, "htmlid", "subid");
    const QJsonValue value = event.value(QStringLiteral("value"));
    switch (buttonId) {
    case 2:
    case 3:
    case 9:
    case 12:
        return;
    case 11: {
        int htmlid = 0;
        if (!QuestionRules::intField(event, "htmlid", &htmlid))
            return;
        // htmlid is 1-based and the question index 0-based. When no page holds the question, the
        // current page is reloaded through goToPage, which saves first.
        const int page = QuestionRules::pageOfQuestion(m_pages, htmlid - 1);
        goToPage(page > 0 ? page : m_currentPage);
        return;
    }
    case 18: {
        QString error;
        if (!virtualkeyborad::Show(&error))
            message(error);
        return;
    }
    case 21:
        if (VirtualDesktop::IsLocked()) {
            QQuickMessageBox::warningMessage(
                kTitle,
                QStringLiteral("使用行为管控中，使用该功能会启动外部程序，请联系学校管理员解锁。"),
                kMessageMs);
            return;
        }
        break;
    default:
        break;
    }
    if (!board) {
        qCWarning(lcRenderer) << "button" << buttonId << "for a board this view does not show";
        return;
    }
    switch (buttonId) {
    case 1:
        // Fill-in-the-blank questions, and items other than 0 and 1, open nothing.
        if (board->content->type != QuestionType::FillBlank && (item == 0 || item == 1)) {
            // The question's own page, or the same page opened at its answer.
            QUrl url(board->content->url);
            if (item == 1)
                url.setFragment(QStringLiteral("answer"));
            m_adapter->SetUrl(url.toString(), board->htmlid, board->subid);
        }
        break;
    case 7:
        toggleFavorite(*board, item != 0);
        break;
    case 8: {
        // A value that is no list is no answer; storing it would wipe the one stored.
        if (!value.isArray()) {
            qCWarning(lcRenderer) << "a choice without a list of values was skipped";
            break;
        }
        QStringList values;
        for (const QJsonValue &text : value.toArray())
            values.append(text.toString());
        saveOption(*board, QuestionRules::storedOption(values));
        break;
    }
    case 10:
        // Outside notes mode these layers are not shown, so the button does nothing.
        if (m_notesMode) {
            for (const QString &layer : {kRemarks, kExplain}) {
                if (item != 0)
                    m_adapter->ShowLayer(layer, board->htmlid, board->subid);
                else
                    m_adapter->HideLayer(layer, board->htmlid, board->subid);
            }
        }
        break;
    case 19:
        if (!value.isString()) {
            qCWarning(lcRenderer) << "a text answer without a text was skipped";
            break;
        }
        saveOption(*board, value.toString());
        break;
    case 20: {
        QString file;
        const int result = PickPicture::fromCamera(&file);
        // Any nonzero result is reported as no camera being available.
        if (result != 0)
            message(QStringLiteral("没有可用的相机，无法拍照。"));
        else
            addPicture(*board, file);
        break;
    }
    case 21: {
        QString file;
        if (PickPicture::fromLocal(this, &file))
            addPicture(*board, file);
        break;
    }
    default:
        qCWarning(lcRenderer) << "a button this view does not know was skipped:" << buttonId;
    }
}

// ---- showing a page ------------------------------------------------------------------------

void QuestionRednderer::whenPageAnswers()
{
    // The callback checks the flag again, so onReady runs once even when both "ready" and document
    // completion ask for it. It does not run at all when navigate cleared the flag in between.
    m_webView->whenPageAnswers(this, [this] {
        if (!m_readyPending)
            return;
        m_readyPending = false;
        onReady();
    });
}

void QuestionRednderer::onReady()
{
    // Stored answers are requested for every key, not just this page's. What is already cached is
    // redrawn at once, and later arrivals are redrawn by storeAnswers.
    m_pageReady = true;
    applyPenSettings();
    showPage();
    QuestionAnswerLoader::instance()->Load(m_userId, m_keys);
    for (const Board *board : boardsOfPage(m_currentPage))
        restoreBoard(*board);
}

void QuestionRednderer::applyPenSettings()
{
    m_toolbar->show();
    m_adapter->SetTool(m_toolbar->tool());
    // Disconnected while the stored settings are applied, so setting the toolbar does not write
    // them straight back through OnPaintPenSettingChanged.
    disconnect(m_toolbar,
               &QExerciseToolbarWidget::paintPenSettingChanged,
               this,
               &QuestionRednderer::OnPaintPenSettingChanged);
    PaintSetting setting;
    // When no setting is stored, the toolbar keeps its current tool, size and colour.
    if (m_paintConfig.get(kPaintModule, setting)) {
        m_toolbar->setTool(setting.tool);
        m_toolbar->setSizeIndex(setting.sizeIndex);
        m_toolbar->setColorIndex(setting.colorIndex);
    }
    connect(m_toolbar,
            &QExerciseToolbarWidget::paintPenSettingChanged,
            this,
            &QuestionRednderer::OnPaintPenSettingChanged);
}

void QuestionRednderer::OnPaintPenSettingChanged(int sizeIndex, int colorIndex, int tool)
{
    PaintSetting setting;
    setting.sizeIndex = sizeIndex;
    setting.colorIndex = colorIndex;
    setting.tool = tool;
    if (!m_paintConfig.set(kPaintModule, setting))
        qCWarning(lcRenderer) << "the pen settings were not kept";
}

void QuestionRednderer::showPage()
{
    // m_currentPage starts at 1, so an empty question list sends nothing here.
    if (m_currentPage > m_pages.size())
        return;
    m_adapter->ClearHtml();
    QJsonArray items;
    QVector<QJsonObject> displays;
    for (const Board *board : boardsOfPage(m_currentPage)) {
        const ExerciseContentDetails &content = *board->content;
        const ExerciseContentDetails &question = *m_questions.at(board->questionIndex);
        // A part carries its own guid besides the question's. Only boards that are not parts carry
        // the question name.
        const bool part = board->subid > 0;
        QJsonObject item{
            {QStringLiteral("htmlid"), board->htmlid},
            {QStringLiteral("itemguid"), question.guid.toString()},
            {QStringLiteral("subitemguid"), part ? content.guid.toString() : QString()},
            {QStringLiteral("url"), content.url},
            {QStringLiteral("type"), PublicObjects::GetHtmlQuesionType(content.type)},
            {QStringLiteral("content"),
             QJsonObject{
                 {QStringLiteral("content"), content.content},
                 {QStringLiteral("options"), QJsonArray::fromStringList(content.options)}}}};
        if (board->subid >= 0)
            item.insert(QStringLiteral("subid"), board->subid);
        if (!part)
            item.insert(QStringLiteral("questionname"), content.name);
        // In practice mode the selector list is always empty. In notes mode only fill-in-the-blank
        // questions ask the page to listen with layers.
        if (!m_notesMode)
            item.insert(QStringLiteral("questionselectorlist"), QJsonArray());
        else if (content.type == QuestionType::FillBlank)
            item.insert(QStringLiteral("initlistenwithlayers"), 1);
        items.append(item);

        QJsonObject display{{QStringLiteral("msg"), QStringLiteral("sethtml")},
                            {QStringLiteral("htmlid"), board->htmlid},
                            {QStringLiteral("showanswerpanel"), false},
                            {QStringLiteral("showviewbutton"), true}};
        if (board->subid >= 0)
            display.insert(QStringLiteral("subid"), board->subid);
        // Plain questions and parts get the answer content, while the whole composite gets none.
        // Fill-in-the-blank answers are left out here.
        if (board->subid != 0) {
            if (content.type != QuestionType::FillBlank)
                display.insert(QStringLiteral("answercontent"), content.answer);
            display.insert(QStringLiteral("answerpersonresult"), QString());
        }
        if (!part) {
            display.insert(QStringLiteral("showfavoritesbutton"), true);
            display.insert(QStringLiteral("favoritesvalue"),
                           CollectionLocalDbOperator::IsFavorite(
                               m_userId, board->key->questionGuid, board->key->subGuid));
        }
        displays.append(display);
    }
    // The page is cleared and refilled with this page's boards, the layers of the mode and the
    // total number of questions.
    m_adapter->SetHtml({{QStringLiteral("msg"), QStringLiteral("addhtmls")},
                        {QStringLiteral("htmls"), items},
                        {QStringLiteral("clear"), true},
                        {QStringLiteral("layers"), QJsonArray::fromStringList(layers())},
                        {QStringLiteral("maxindex"), int(m_questions.size())}});
    m_toolbar->ReloadProperties();
    // The per-board display settings are only sent in notes mode.
    if (m_notesMode) {
        for (const QJsonObject &display : qAsConst(displays))
            m_adapter->SetHtml(display);
    }
}

// ---- stored answers ------------------------------------------------------------------------

void QuestionRednderer::OnQuestionsAnswersLoad(qint32 userId,
                                               UniqueKeyList keys,
                                               QuestionsAnswersDetailsList details)
{
    // The keys are not used. The loaded and synced records are handled the same way.
    storeAnswers(userId, details);
}

void QuestionRednderer::OnQuestionsAnswersSync(qint32 userId,
                                               UniqueKeyList keys,
                                               QuestionsAnswersDetailsList details)
{
    storeAnswers(userId, details);
}

void QuestionRednderer::storeAnswers(qint32 userId, const QuestionsAnswersDetailsList &details)
{
    // Replies meant for another user are ignored. A record that arrives replaces the cached one
    // for its key.
    if (userId != m_userId)
        return;
    QSet<QString> arrived;
    for (const QuestionsAnswersDetailsPtr &record : details) {
        if (!record)
            continue;
        m_answers.insert(cacheKey(record->key), record);
        arrived.insert(cacheKey(record->key));
    }
    // Before the page is ready, records are only cached, and onReady draws them.
    if (!m_pageReady)
        return;
    // Only the boards whose records arrived are redrawn: another board may hold strokes that
    // are not saved yet.
    for (const Board *board : boardsOfPage(m_currentPage)) {
        if (arrived.contains(cacheKey(*board->key)))
            restoreBoard(*board);
    }
}

void QuestionRednderer::restoreBoard(const Board &board)
{
    const QuestionsAnswersDetailsPtr record = m_answers.value(cacheKey(*board.key));
    if (!record)
        return;
    // The stored option is selected again only for question types that have answer buttons.
    if (!record->option.isEmpty() && hasAnswerButtons(board.content->type))
        m_adapter->SelectAnswerButton(record->option, board.htmlid, board.subid);
    const QStringList shown = layers();
    const QVector<QPair<QString, QByteArray>> stored{{kAnswer, record->answerLayer},
                                                     {kNote, record->notesLayer}};
    for (const auto &layer : stored) {
        // Only layers that are both shown in this mode and non-empty are restored. Clearing first
        // keeps the stored strokes from being drawn twice.
        if (layer.second.isEmpty() || !shown.contains(layer.first))
            continue;
        m_adapter->ClearLayer(layer.first, board.htmlid, board.subid);
        m_adapter->SetLayerData(layer.first, layer.second, board.htmlid, board.subid, true);
        m_adapter->ShowLayer(layer.first, board.htmlid, board.subid);
    }
    // The whole composite shows no result, only its parts and plain questions do.
    if (board.subid != 0)
        showAnswer(board, *record);
}

void QuestionRednderer::showAnswer(const Board &board, const QuestionsAnswersDetails &record)
{
    const ExerciseContentDetails &content = *board.content;
    // A fill-in-the-blank result compares the stored option text with the answer. Other types
    // describe the stored answer mask against the options.
    const QString result =
        content.type == QuestionType::FillBlank
            ? QuestionRules::answerResultText(record.option, content.answer)
            : QuestionRules::answerMaskText(content.type, record.answerMask, content.options);
    QJsonObject command{
        {QStringLiteral("msg"), QStringLiteral("sethtml")},
        {QStringLiteral("htmlid"), board.htmlid},
        {QStringLiteral("subid"), board.subid},
        {QStringLiteral("who"), kMine},
        {QStringLiteral("usertype"), kMine},
        {QStringLiteral("answerpersonresult"), result},
        {QStringLiteral("answerpersonresultflag"), QuestionRules::answerResultFlag(record.state)},
        {QStringLiteral("type"), PublicObjects::GetHtmlQuesionType(content.type)},
        {QStringLiteral("answercontent"), content.answer}};
    m_adapter->SetHtml(command);
}

// ---- saving --------------------------------------------------------------------------------

bool QuestionRednderer::saveBoard(const Board &board)
{
    // Fails when the page gives no layer or the local store refuses it. The cache only takes the
    // new bytes after the store accepts them, so a failed write is tried again on the next save.
    QByteArray bytes;
    if (!m_adapter->GetLayerData(layerOfWork(), bytes, board.htmlid, board.subid)) {
        moduleLog(
            QStringLiteral("saveBoard"),
            QStringLiteral("the page gave no layer for %1/%2").arg(board.htmlid).arg(board.subid));
        return false;
    }
    const QuestionsAnswersDetailsPtr record = cached(board);
    QByteArray &kept = m_notesMode ? record->notesLayer : record->answerLayer;
    // Bytes equal to the cached layer mean nothing changed, so no store write is made.
    if (bytes == kept)
        return true;
    const int stored =
        m_notesMode
            ? QuestionAnswersLocalDbOperator::UpdateNotes(m_userId, *board.key, board.htmlid, bytes)
            : QuestionAnswersLocalDbOperator::UpdateAnswser(
                m_userId, *board.key, board.htmlid, bytes);
    if (stored < 0) {
        moduleLog(QStringLiteral("saveBoard"), QStringLiteral("the local store refused a board"));
        return false;
    }
    kept = bytes;
    return true;
}

bool QuestionRednderer::saveChangedBoards()
{
    // With no page ready nothing is shown, so there is nothing to save.
    if (!m_pageReady)
        return true;
    QString reply;
    if (!m_adapter->SetHtml({{QStringLiteral("msg"), QStringLiteral("ischanged")},
                             {QStringLiteral("classname"), layerOfWork()}},
                            &reply))
        return false;
    bool ok = true;
    // Boards the page reports as unchanged are skipped. A failed board does not stop the others
    // being saved, but makes the result false.
    for (const QJsonObject &changed : replyObjects(reply)) {
        if (!changed.value(QStringLiteral("value")).toBool())
            continue;
        const Board *board = boardOf(changed, "htmlid", "subid");
        if (board && !saveBoard(*board))
            ok = false;
    }
    return ok;
}

void QuestionRednderer::saveOption(const Board &board, const QString &option)
{
    // The cache is only updated after the store accepts the option. The mask is derived from the
    // option so showAnswer can read it.
    if (QuestionAnswersLocalDbOperator::UpdateOptions(m_userId, *board.key, board.htmlid, option)
        < 0) {
        message(QStringLiteral("这道题的作答未能保存，请再试一次。"));
        return;
    }
    const QuestionsAnswersDetailsPtr record = cached(board);
    record->option = option;
    record->answerMask = answerMaskOfOption(option);
}

void QuestionRednderer::addPicture(const Board &board, const QString &file)
{
    // An empty path means no picture was chosen or taken.
    if (file.isEmpty())
        return;
    QString error;
    if (!m_adapter->AddPicture(layerOfWork(), file, board.htmlid, board.subid, &error))
        message(error);
}

// ---- favourites ----------------------------------------------------------------------------

bool QuestionRednderer::validUser() const
{
    UserInterface *user = GuidanceImplement::getUserIDInterface();
    return user && user->GetCurrentUserId() != -1;
}

qint64 QuestionRednderer::tag() const
{
    // The object's address is used as the request tag, so replies from the shared synchronizer
    // meant for another view are ignored.
    return qint64(reinterpret_cast<quintptr>(this));
}

void QuestionRednderer::toggleFavorite(const Board &board, bool on)
{
    // The favourite request is sent only with a logged-in user. Its result comes back through
    // OnCollect or OnRemove.
    if (!validUser()) {
        message(QStringLiteral("登录后才能收藏题目。"));
        return;
    }
    const UniqueKeyList keys{board.key};
    if (on)
        m_synchronizer->Collect(tag(), m_userId, kFavoriteCategory, keys);
    else
        m_synchronizer->Remove(tag(), m_userId, kFavoriteCategory, keys);
}

void QuestionRednderer::OnCollect(
    qint64 flag, qint32 userId, qint32 retval, qint32 category, UniqueKeyList keys)
{
    favoriteAnswered(flag, retval, keys, true);
}

void QuestionRednderer::OnRemove(
    qint64 flag, qint32 userId, qint32 retval, qint32 category, UniqueKeyList keys)
{
    favoriteAnswered(flag, retval, keys, false);
}

void QuestionRednderer::favoriteAnswered(qint64 flag,
                                         qint32 retval,
                                         const UniqueKeyList &keys,
                                         bool on)
{
    if (flag != tag())
        return;
    // A retval of 0 is a failure. Only success updates the favourite button, and only for boards
    // on the current page.
    if (retval == 0) {
        QQuickMessageBox::informationMessage(kTitle,
                                             on ? QStringLiteral("添加收藏失败")
                                                : QStringLiteral("取消收藏失败"),
                                             kMessageMs);
        return;
    }
    if (!m_pageReady)
        return;
    for (const Board *board : boardsOfPage(m_currentPage)) {
        for (const UniqueKeyPtr &key : keys) {
            if (key && key->sameBoard(*board->key)) {
                m_adapter->SetHtml({{QStringLiteral("msg"), QStringLiteral("sethtml")},
                                    {QStringLiteral("htmlid"), board->htmlid},
                                    {QStringLiteral("subid"), board->subid},
                                    {QStringLiteral("favoritesvalue"), on}});
            }
        }
    }
}

// ---- moving and leaving --------------------------------------------------------------------

void QuestionRednderer::OnPageSelected(QString index)
{
    bool ok = false;
    // Non-numeric, out-of-range and same-page selections are ignored.
    const int page = index.toInt(&ok);
    if (!ok || page < 1 || page > m_pages.size() || page == m_currentPage)
        return;
    goToPage(page);
}

void QuestionRednderer::goToPage(int page)
{
    if (!saveChangedBoards()) {
        message(QStringLiteral("作答未能保存，请再试一次。"));
        // When saving fails, the pager is checked back on the current page and no navigation
        // happens.
        emit SetPageChecked(QString::number(m_currentPage));
        return;
    }
    m_currentPage = page;
    emit SetPageChecked(QString::number(page));
    navigate();
}

void QuestionRednderer::OnSubmitNotesClicked()
{
    // A second submit while leaving or uploading is ignored. Outside notes mode, submitting saves
    // and leaves.
    if (m_leaving || m_uploading)
        return;
    if (!saveChangedBoards()) {
        message(QStringLiteral("作答未能保存，请再试一次。"));
        return;
    }
    if (m_notesMode)
        uploadNotes();
    else
        leave();
}

void QuestionRednderer::OnCloseClicked()
{
    if (m_leaving)
        return;
    // What was written on the board in use is kept too, not only what a board change saved.
    if (!saveChangedBoards()) {
        message(QStringLiteral("作答未能保存，请再试一次。"));
        return;
    }
    leave();
}

void QuestionRednderer::uploadNotes()
{
    UniqueKeyList changed = m_keys;
    // CheckNotesChange narrows the list to the keys whose notes changed. When none did, the window
    // leaves without uploading.
    if (QuestionAnswersLocalDbOperator::CheckNotesChange(m_userId, changed) < 0) {
        message(QStringLiteral("上传笔记失败"));
        return;
    }
    if (changed.isEmpty()) {
        leave();
        return;
    }
    if (!validUser()) {
        message(QStringLiteral("上传笔记失败"));
        return;
    }
    QuestionsAnswersDetailsList records;
    QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_userId, changed, records);
    auto para = UploadQuestionNotesParaPtr::create();
    para->tag = tag();
    para->userId = m_userId;
    for (const QuestionsAnswersDetailsPtr &record : qAsConst(records))
        para->notes.append({record->key, record->notesLayer});
    // Set until the synchronizer replies, so submit cannot start a second upload.
    m_uploading = true;
    m_synchronizer->UploadQuestionNotes(tag(), para);
}

void QuestionRednderer::OnUploadQuestionNotes(qint64 flag,
                                              qint32 result,
                                              UploadQuestionNotesParaPtr para)
{
    if (flag != tag())
        return;
    m_uploading = false;
    // A result of 0 leaves the window open so the student can submit again.
    if (result == 0) {
        QQuickMessageBox::warningMessage(kTitle, QStringLiteral("上传笔记失败"), kMessageMs);
        return;
    }
    leave();
}

void QuestionRednderer::leave()
{
    // Stops queued page events and further close or submit handling, then deletes the window once
    // control returns to the event loop.
    m_leaving = true;
    // The answers go on to the school store; the local store already holds them.
    QuestionAnswerLoader::instance()->Sync(m_userId);
    emit OnWillDestroy();
    deleteLater();
}

void QuestionRednderer::OnBackgroundClicked()
{
    m_toolbar->closePanel();
}

// ---- properties ----------------------------------------------------------------------------

void QuestionRednderer::setQuestionCount(int count)
{
    // Each property setter emits its change signal only when the value differs.
    if (count == m_questionCount)
        return;
    m_questionCount = count;
    emit QuestionCountChanged(count);
}

void QuestionRednderer::setSubmitButtonText(const QString &text)
{
    if (text == m_submitButtonText)
        return;
    m_submitButtonText = text;
    emit submitButtonTextChanged(text);
}

void QuestionRednderer::setCloseButtonVisible(bool visible)
{
    if (visible == m_closeButtonVisible)
        return;
    m_closeButtonVisible = visible;
    emit closeButtonVisibleChanged(visible);
}

void QuestionRednderer::message(const QString &text)
{
    // An empty text shows nothing, for example when a failing call left its error empty.
    if (!text.isEmpty())
        QQuickMessageBox::informationMessage(kTitle, text, kMessageMs);
}
