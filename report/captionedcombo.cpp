#include "report/captionedcombo.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace report {

namespace {

// A list as Qt presents it (its popup, the field of an editable one, the action that opens it),
// named by its caption.
class CaptionedCombo : public QAccessibleWidget
{
public:
    explicit CaptionedCombo(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString named = caption();
            return named.isEmpty() ? value() : named;
        }
        case QAccessible::Value:
            return value();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit()) {
            nameField();
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        }
        return nullptr;
    }

    // The accessible name given to the list, else the text of the label whose buddy it is.
    QString caption() const { return QAccessibleWidget::text(QAccessible::Name); }

    // The field is where a reader finds the focus: it answers to the list's caption.
    void nameField() const
    {
        QLineEdit *field = combo()->lineEdit();
        const QString named = caption();
        if (field && !named.isEmpty() && field->accessibleName() != named)
            field->setAccessibleName(named);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QLineEdit *field = combo()->lineEdit();
        if (field && QRect(field->mapToGlobal(QPoint(0, 0)), field->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    // An editable list is the focus proxy of its field, which so never has the focus itself.
    QAccessibleInterface *focusChild() const override
    {
        return combo()->lineEdit() ? child(1) : nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }
    QString value() const
    {
        return combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

const char *const kByCaption = "corvalloNamedByCaption";

QAccessibleInterface *captionedComboFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("QComboBox") || !object->property(kByCaption).toBool())
        return nullptr;
    auto *combo = qobject_cast<QComboBox *>(object);
    return combo ? new CaptionedCombo(combo) : nullptr;
}

} // namespace

void nameByCaption(QComboBox *combo)
{
    static const bool installed = [] {
        QAccessible::installFactory(captionedComboFactory);
        return true;
    }();
    Q_UNUSED(installed);
    combo->setProperty(kByCaption, true);
    // Filling the list may already have made Qt's own interface for it.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo);
    if (iface && !dynamic_cast<CaptionedCombo *>(iface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        iface = QAccessible::queryAccessibleInterface(combo);
    }
    if (auto *captioned = dynamic_cast<CaptionedCombo *>(iface))
        captioned->nameField();
}

} // namespace report
