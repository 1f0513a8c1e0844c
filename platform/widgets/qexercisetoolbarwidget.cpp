/*
 * Builds a row of three exclusive tool buttons plus a button that shows or hides a floating panel
 * of size and colour buttons. Each button group reports the clicked id to the matching setter,
 * which checks the range, checks the button and calls changed(). changed() first sends tool, size
 * and colour to the page through the adapter, then emits paintPenSettingChanged with size, colour
 * and tool. The panel is a child of the toolbar's parent when there is one, so it can lie over
 * sibling widgets below the toolbar.
 */
#include "qexercisetoolbarwidget.h"

#include "qhtmlviewcontentadapter.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The page draws with the same sizes and colours, by index.
const char *const kColors[QExerciseToolbarWidget::kColorCount] = {
    "#000000", "#e53935", "#1e88e5", "#43a047", "#fb8c00", "#8e24aa"};
// The index here is both the size button's id and the size index sent to the page, so the order
// must match the page's sizes.
const char *const kSizeNames[QExerciseToolbarWidget::kSizeCount] = {"细", "中", "粗", "特粗"};

QPushButton *checkable(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCheckable(true);
    return button;
}

} // namespace

QExerciseToolbarWidget::QExerciseToolbarWidget(QHtmlViewContentAdapter *adapter, QWidget *parent)
    : QWidget(parent)
    , m_adapter(adapter)
    , m_tools(new QButtonGroup(this))
    , m_sizes(new QButtonGroup(this))
    , m_colors(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    // A tool's position in this list becomes its button id, so the order must stay Pen 0,
    // Highlighter 1, Eraser 2 for setTool and the page to agree.
    const QStringList tools{QStringLiteral("笔"), QStringLiteral("荧光笔"), QStringLiteral("橡皮")};
    for (int i = 0; i < tools.size(); ++i) {
        QPushButton *button = checkable(tools.at(i), this);
        m_tools->addButton(button, i);
        row->addWidget(button);
    }
    m_panelButton = new QPushButton(QStringLiteral("粗细和颜色"), this);
    row->addWidget(m_panelButton);
    row->addStretch();

    // The panel floats over whatever lies under the toolbar, inside the same window.
    m_panel = new QFrame(parent ? parent : this);
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(m_panel);
    auto *sizeRow = new QHBoxLayout;
    auto *colorRow = new QHBoxLayout;
    panelLayout->addLayout(sizeRow);
    panelLayout->addLayout(colorRow);
    for (int i = 0; i < kSizeCount; ++i) {
        QPushButton *button = checkable(QString::fromUtf8(kSizeNames[i]), m_panel);
        m_sizes->addButton(button, i);
        sizeRow->addWidget(button);
    }
    for (int i = 0; i < kColorCount; ++i) {
        // Colour buttons carry no text: each is a fixed 28 by 28 swatch whose background is its
        // kColors entry and whose border changes while checked.
        QPushButton *button = checkable(QString(), m_panel);
        button->setFixedSize(28, 28);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 2px solid #ccc; }"
                           "QPushButton:checked { border: 2px solid #2f80ed; }")
                .arg(QLatin1String(kColors[i])));
        m_colors->addButton(button, i);
        colorRow->addWidget(button);
    }
    m_panel->hide();

    // The defaults are only checked here, not passed through the setters, so building the toolbar
    // sends nothing to the page and emits nothing; ReloadProperties pushes them.
    m_tools->button(m_tool)->setChecked(true);
    m_sizes->button(m_sizeIndex)->setChecked(true);
    m_colors->button(m_colorIndex)->setChecked(true);
    // The groups are exclusive by default, so a click unchecks the group's other buttons; clicking
    // the current button reaches the setter but changes nothing.
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int id) { setTool(id); });
    connect(m_sizes, &QButtonGroup::idClicked, this, [this](int id) { setSizeIndex(id); });
    connect(m_colors, &QButtonGroup::idClicked, this, [this](int id) { setColorIndex(id); });
    connect(m_panelButton, &QPushButton::clicked, this, [this] {
        if (isPanelOpen())
            closePanel();
        else
            openPanel();
    });
}

QAbstractButton *QExerciseToolbarWidget::toolButton(int tool) const
{
    return m_tools->button(tool);
}

QAbstractButton *QExerciseToolbarWidget::sizeButton(int index) const
{
    return m_sizes->button(index);
}

QAbstractButton *QExerciseToolbarWidget::colorButton(int index) const
{
    return m_colors->button(index);
}

void QExerciseToolbarWidget::setTool(int tool)
{
    // Equal values return early, so repeating a setting neither resends nor re-emits; setTool(3)
    // or setTool(-1) is ignored.
    if (tool < Pen || tool > Eraser || tool == m_tool)
        return;
    m_tool = tool;
    // Checking the button here keeps the group in step when the setter is called from code.
    m_tools->button(tool)->setChecked(true);
    changed();
}

void QExerciseToolbarWidget::setSizeIndex(int index)
{
    if (index < 0 || index >= kSizeCount || index == m_sizeIndex)
        return;
    m_sizeIndex = index;
    m_sizes->button(index)->setChecked(true);
    changed();
}

void QExerciseToolbarWidget::setColorIndex(int index)
{
    if (index < 0 || index >= kColorCount || index == m_colorIndex)
        return;
    m_colorIndex = index;
    m_colors->button(index)->setChecked(true);
    changed();
}

void QExerciseToolbarWidget::changed()
{
    // The page is updated before the signal, so listeners see a setting the page already has.
    ReloadProperties();
    emit paintPenSettingChanged(m_sizeIndex, m_colorIndex, m_tool);
}

void QExerciseToolbarWidget::ReloadProperties()
{
    // The adapter is held by QPointer, so once it is destroyed this sends nothing; the result of
    // SetTool is not checked.
    if (m_adapter)
        m_adapter->SetTool(m_tool, m_sizeIndex, m_colorIndex);
}

bool QExerciseToolbarWidget::isPanelOpen() const
{
    return m_panel->isVisible();
}

void QExerciseToolbarWidget::openPanel()
{
    // Sizing to the contents first means the panel has its final size when placed and shown.
    m_panel->adjustSize();
    // The button's geometry is in toolbar coordinates; mapping its bottom-left into the panel's
    // parent puts the panel just under the button.
    m_panel->move(mapTo(m_panel->parentWidget(), m_panelButton->geometry().bottomLeft()));
    m_panel->show();
    // Raising keeps the panel above siblings that would otherwise paint over it.
    m_panel->raise();
}

void QExerciseToolbarWidget::closePanel()
{
    m_panel->hide();
}
