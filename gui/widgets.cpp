#include "gui/widgets.h"

#include "gui/TEditTyped.h"
#include "report/captionedcombo.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

// Swallows key presses that would type into a list; navigation keys still move through it.
class TypingFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_F4:
            return false;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Opens the list, as on a list that cannot be typed into.
            if (auto *combo = qobject_cast<QComboBox *>(parent())) {
                combo->showPopup();
                return true;
            }
            return false;
        default:
            return !key->text().isEmpty() || key->matches(QKeySequence::Paste)
                   || key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace;
        }
    }
};


const char *const kTypingLimit = "typingLimit";
const char *const kValueCaption = "valueCaption";

class TypingLimit : public QObject
{
public:
    TypingLimit(QLineEdit *edit, int limit) : QObject(edit), m_edit(edit), m_limit(limit)
    {
        edit->setAcceptDrops(false);
        edit->setProperty(kTypingLimit, limit);
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste)) {
                if (m_edit->isReadOnly())
                    return false;
                paste();
                return true;
            }
            const QString text = key->text();
            const bool typing = !text.isEmpty() && text.at(0).isPrint()
                                && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
            if (typing && text.size() > room()) {
                QApplication::beep();
                return true;
            }
            return false;
        }
        case QEvent::InputMethod: {
            auto *input = static_cast<QInputMethodEvent *>(event);
            const int left = room();
            if (input->commitString().size() > left)
                input->setCommitString(input->commitString().left(left),
                                       input->replacementStart(), input->replacementLength());
            return false;
        }
        case QEvent::ContextMenu:
            if (m_edit->contextMenuPolicy() != Qt::DefaultContextMenu)
                return false;
            contextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            return false;
        }
    }

private:
    // Characters that can still go in over the current selection.
    int room() const
    {
        const int length = int(m_edit->text().size());
        const int kept = length - int(m_edit->selectedText().size());
        return std::max(m_limit, length) - kept;
    }

    void paste()
    {
        QString clip = QApplication::clipboard()->text();
        for (qsizetype i = 0; i < clip.size(); ++i) {
            if (clip.at(i) == u'\r' || clip.at(i) == u'\n') {
                clip.truncate(i);
                break;
            }
        }
        clip.truncate(std::max(0, room()));
        if (auto *typed = qobject_cast<TEditTyped *>(m_edit)) {
            // Only what the field would have taken from the keyboard, as it would have taken it.
            typed->insertTyped(clip);
            return;
        }
        if (!clip.isEmpty() || m_edit->hasSelectedText())
            m_edit->insert(clip);
    }

    void contextMenu(const QPoint &at)
    {
        QMenu *menu = m_edit->createStandardContextMenu();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { paste(); });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    }

    QLineEdit *m_edit;
    int m_limit;
};


// What assistive technology reads of a value label: its caption, then the value it shows now.
class CaptionValueAccessible : public QAccessibleWidget
{
public:
    explicit CaptionValueAccessible(QWidget *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        auto *label = static_cast<QLabel *>(widget());
        if (t == QAccessible::Name)
            return label->property(kValueCaption).toString() + QLatin1Char(' ') + label->text();
        if (t == QAccessible::Value)
            return label->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *captionValueFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("QLabel") && object->property(kValueCaption).isValid())
        return new CaptionValueAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// Keeps the Tab stop of a group of radio buttons on its checked button.
class RadioStops : public QObject
{
public:
    RadioStops(QObject *parent, QList<QRadioButton *> buttons)
        : QObject(parent), m_buttons(std::move(buttons))
    {
        for (QRadioButton *button : m_buttons)
            connect(button, &QAbstractButton::toggled, this, &RadioStops::update);
        update();
    }

private:
    void update()
    {
        auto checked = std::find_if(m_buttons.begin(), m_buttons.end(),
                                    [](QRadioButton *b) { return b->isChecked(); });
        QRadioButton *stop = checked != m_buttons.end() ? *checked : m_buttons.first();
        // The others still take the focus from a click or the arrow keys, never from Tab.
        for (QRadioButton *button : m_buttons)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    QList<QRadioButton *> m_buttons;
};

} // namespace

QString spokenCaption(const QString &caption)
{
    static const QRegularExpression padding(QStringLiteral("\\.{2,}"));
    return QString(caption).replace(padding, QStringLiteral(" ")).simplified();
}

QLabel *buddyLabel(const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption);
    label->setBuddy(field);
    // Screen readers name a field by the label that names it, and the label by its text.
    const QString spoken = spokenCaption(caption);
    if (spoken != caption)
        label->setAccessibleName(spoken);
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(spoken);
    if (auto *combo = qobject_cast<QComboBox *>(field))
        report::nameByCaption(combo);
    return label;
}

QWidget *captionAbove(const QString &caption, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buddyLabel(caption, field));
    layout->addWidget(field);
    return box;
}

QLineEdit *maskedDateEdit()
{
    class DateEdit : public QLineEdit
    {
    protected:
        void focusInEvent(QFocusEvent *event) override
        {
            const Qt::FocusReason reason = event->reason();
            if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason
                && reason != Qt::ShortcutFocusReason) {
                QLineEdit::focusInEvent(event);
                return;
            }
            QFocusEvent entered(event->type(), Qt::OtherFocusReason);
            QLineEdit::focusInEvent(&entered);
            selectAll();
        }
    };
    auto *edit = new DateEdit;
    edit->setInputMask(QStringLiteral("99/99/9999; "));
    return edit;
}

void captionValue(QLabel *value, const QString &caption)
{
    static const bool installed = [] {
        QAccessible::installFactory(captionValueFactory);
        return true;
    }();
    Q_UNUSED(installed);
    value->setProperty(kValueCaption, caption);
    // Reached by Tab like a field, so that a screen reader says it there (the main window's
    // style frames it while it has the focus).
    value->setFocusPolicy(Qt::StrongFocus);
    // Setting a label's text may already have made the plain interface of a label for it.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(value);
        iface && !dynamic_cast<CaptionValueAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void wholeHeaders(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    const auto widen = [header](int section) {
        const int hint = header->sectionSizeHint(section);
        if (hint > 0 && header->sectionSize(section) < hint)
            header->resizeSection(section, hint);
    };
    const auto widenAll = [header, widen] {
        for (int section = 0; section < header->count(); ++section)
            widen(section);
    };
    // The header takes the model's signals first, so it has its sections when these run.
    QAbstractItemModel *model = grid->model();
    QObject::connect(model, &QAbstractItemModel::modelReset, header, widenAll);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, header, widenAll);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, header, widenAll);
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     [widen](int section, int, int) { widen(section); });
    widenAll();
}

void limitTyping(QLineEdit *edit, int limit)
{
    new TypingLimit(edit, limit);
}

void setTabShown(QTabWidget *pages, QWidget *page, bool shown)
{
    const int index = pages->indexOf(page);
    // The keys, Ctrl+Tab and the wheel of the tab bar skip disabled tabs, not hidden ones.
    if (shown)
        pages->tabBar()->setTabEnabled(index, true);
    pages->setTabVisible(index, shown);
    if (!shown)
        pages->tabBar()->setTabEnabled(index, false);
}

void noDefaultButtons(QWidget *window)
{
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->window() != window)
            continue;
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void radioTabStops(QWidget *window)
{
    // A group is a button group, or else the auto-exclusive buttons of one parent.
    QList<QList<QRadioButton *>> groups;
    QList<QObject *> owners;
    const QList<QRadioButton *> radios = window->findChildren<QRadioButton *>();
    for (QRadioButton *radio : radios) {
        if (radio->window() != window)
            continue;
        QObject *owner = radio->group() ? static_cast<QObject *>(radio->group())
                                        : radio->autoExclusive() ? radio->parent() : radio;
        const qsizetype at = owners.indexOf(owner);
        if (at < 0) {
            owners << owner;
            groups << QList<QRadioButton *>{radio};
        }
        else {
            groups[at] << radio;
        }
    }
    for (const QList<QRadioButton *> &group : groups)
        new RadioStops(group.first(), group);
}

void roomForTitles(QWidget *window)
{
    const QList<QGroupBox *> boxes = window->findChildren<QGroupBox *>();
    for (QGroupBox *box : boxes) {
        if (box->title().isEmpty())
            continue;
        box->ensurePolished();
        // The title sits 8 pixels in, with 4 pixels of padding either side (mainWindowStyle).
        const int title = box->fontMetrics().horizontalAdvance(box->title()) + 8 + 2 * 4 + 8;
        // An explicit minimum takes the place of the box's own hint, which its contents need.
        box->setMinimumWidth(std::max({box->minimumWidth(), box->minimumSizeHint().width(), title}));
    }
}

void setComboText(QComboBox *combo, const QString &text)
{
    const int index = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(text);
}

void refuseTyping(QComboBox *combo)
{
    auto *filter = new TypingFilter(combo);
    combo->installEventFilter(filter);
    combo->setContextMenuPolicy(Qt::NoContextMenu);
    if (combo->lineEdit()) {
        combo->lineEdit()->setReadOnly(true);
        combo->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        combo->lineEdit()->installEventFilter(filter);
    }
}

void whiteCaptions(QWidget *window)
{
    // The caption in the window-text colour, the indicator's mark in the text colour, which
    // stays dark on the indicator's white.
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (!qobject_cast<QRadioButton *>(button) && !qobject_cast<QCheckBox *>(button))
            continue;
        QPalette palette = button->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        button->setPalette(palette);
    }
}

QFrame *panel(const char *name)
{
    auto *frame = named(new QFrame, name);
    frame->setProperty("corvalloPanel", true);
    return frame;
}

void markChoice(QWidget *chosen, QWidget *other)
{
    chosen->setStyleSheet(QStringLiteral("background: yellow; color: black;"));
    other->setStyleSheet(QStringLiteral("background: rgb(35, 83, 171); color: white;"));
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    // Kept for the whole program, past the application object.
    static auto *const icons = new QHash<int, QIcon>;
    auto found = icons->constFind(int(which));
    if (found == icons->constEnd())
        found = icons->insert(int(which), QApplication::style()->standardIcon(which));
    return *found;
}

QString mainWindowStyle()
{
    return QStringLiteral(
        "QWidget[corvalloPage=\"true\"] {"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #000080, stop:1 #a6caf0); }"
        "QWidget[corvalloPage=\"true\"] QLabel { color: white; }"
        "QGroupBox { background: #2353ab; color: white; font-weight: bold;"
        "  border: 1px solid #0b2e6e; border-radius: 4px; margin-top: 14px; padding-top: 6px; }"
        // The title stands above the box, on its own patch of the box's blue: white text on
        // the light end of the page shading could not be read.
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px;"
        "  color: white; background: #2353ab; border-radius: 3px; }"
        "QFrame[corvalloPanel=\"true\"] { background: #2353ab; border: 1px solid #0b2e6e;"
        "  border-radius: 4px; }"
        // The inner pages of a tab control keep the light colour of its pane.
        "QTabWidget QTabWidget QLabel, QTabWidget#pgc_distinte QLabel { color: black; }"
        "QGroupBox QLabel { color: white; font-weight: normal; }"
        "QRadioButton, QCheckBox { font-weight: bold; }"
        "QTabBar::tab { font-weight: bold; padding: 6px 14px; }"
        "QLineEdit, QComboBox, QTableView { color: black; background: white; }"
        "QLineEdit { lineedit-password-character: 42; }"
        "QLineEdit:disabled { background: #d8d8d8; }"
        // A text reached by Tab (a total, the orders' title), white on the blues, is framed
        // dotted white while it has the focus.
        "QLabel:focus { border: 1px dotted white; }");
}

} // namespace gui
