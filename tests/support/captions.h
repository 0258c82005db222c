#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

// The captions of a window's visible labels, buttons and group boxes that do not fit in
// their widgets, measured with the font each is drawn in: "name 'caption'".
inline QStringList clippedCaptions(QWidget *window)
{
    QStringList clipped;
    const auto note = [&clipped](QWidget *w, const QString &text) {
        clipped << QStringLiteral("%1 '%2' (%3x%4)")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(w->height());
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QFontMetrics metrics = w->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
            const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 10000),
                                                      flags | Qt::AlignLeft | Qt::AlignTop,
                                                      label->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                note(label, label->text());
        }
        else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            // What the style needs around the text (bevel, padding, radio mark) comes with
            // the size hint, which is built on the text's width in the button's font.
            const QSize needed = button->sizeHint();
            if (metrics.horizontalAdvance(button->text()) > button->width()
                || needed.width() > button->width() || needed.height() > button->height())
                note(button, button->text());
        }
        else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            if (box->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, box);
            if (metrics.horizontalAdvance(box->title()) > title.width()
                || !box->rect().contains(title))
                note(box, box->title());
        }
    }
    return clipped;
}
