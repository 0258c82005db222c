#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QList>
#include <QPair>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Relative luminance and contrast ratio of two colours, as WCAG 2 defines them.
inline double luminance(QRgb colour)
{
    auto channel = [](int value) {
        const double s = value / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour))
           + 0.0722 * channel(qBlue(colour));
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text as it is drawn in the window: the area of the text is grabbed with
// the text and again with its colour made transparent. The pixels that differ are the text
// and the second grab holds what lies behind them; the text's colour is the drawn pixel that
// stands out most from its background (one that a glyph covers whole). 0 when nothing of the
// text is drawn there.
inline double drawnContrast(QWidget *window, QWidget *widget, const QRect &area,
                            const QString &hidingSheet)
{
    const QRect rect(widget->mapTo(window, area.topLeft()), area.size());
    const QImage with = window->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    const QString sheet = widget->styleSheet();
    widget->setStyleSheet(sheet + hidingSheet);
    const QImage without = window->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    widget->setStyleSheet(sheet);
    QList<QPair<QRgb, QRgb>> text;
    QRgb colour = 0;
    double best = 0;
    for (int y = 0; y < with.height() && y < without.height(); ++y) {
        for (int x = 0; x < with.width() && x < without.width(); ++x) {
            const QRgb drawn = with.pixel(x, y), behind = without.pixel(x, y);
            if (drawn == behind)
                continue;
            text.append({drawn, behind});
            if (contrast(drawn, behind) > best) {
                best = contrast(drawn, behind);
                colour = drawn;
            }
        }
    }
    if (text.isEmpty())
        return 0;
    double worst = 100;
    for (const auto &[drawn, behind] : text)
        worst = std::min(worst, contrast(colour, behind));
    return worst;
}

// The visible texts under `root` (labels, group titles, radio and check captions, flat buttons) whose contrast
// against what is drawn behind them is below 4.5:1, as "name "text": ratio". `checked` counts the
// texts measured, so a caller can tell an empty result from nothing measured.
inline QStringList unreadableTexts(QWidget *window, QWidget *root, int *checked)
{
    QStringList unreadable;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        double ratio = -1;
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty())
            ratio = drawnContrast(window, label, label->rect(),
                                  QStringLiteral(";color: transparent;"));
        else if (auto *box = qobject_cast<QGroupBox *>(widget); box && !box->title().isEmpty())
            ratio = drawnContrast(window, box, QRect(0, 0, box->width(), 16),
                                  QStringLiteral("QGroupBox::title { color: transparent; }"));
        else if (auto *option = qobject_cast<QAbstractButton *>(widget);
                 option && (qobject_cast<QRadioButton *>(widget) || qobject_cast<QCheckBox *>(widget))) {
            QStyleOptionButton opt;
            opt.initFrom(option);
            opt.text = option->text();
            const QRect caption = option->style()->subElementRect(
                qobject_cast<QRadioButton *>(widget) ? QStyle::SE_RadioButtonContents
                                                     : QStyle::SE_CheckBoxContents,
                &opt, option);
            ratio = drawnContrast(window, option, caption, QStringLiteral(";color: transparent;"));
        }
        else if (auto *link = qobject_cast<QPushButton *>(widget); link && link->isFlat())
            // A flat button reads as text on whatever is behind it.
            ratio = drawnContrast(window, link, link->rect(),
                                  QStringLiteral("QPushButton { color: transparent; }"));
        if (ratio < 0)
            continue;
        ++*checked;
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1 \"%2\": %3")
                              .arg(widget->objectName(),
                                   widget->property("text").toString().left(30)
                                       + widget->property("title").toString().left(30))
                              .arg(ratio, 0, 'f', 2);
    }
    return unreadable;
}
