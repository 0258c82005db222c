/*
 * Describes the A4 slip as three constant tables (texts, rules, pictures), each built once on
 * first call as a function-local static. pictureImage renders one image per picture kind at 20
 * px/mm, and drawBareSlip paints the whole slip from the tables with plain QPainter calls. It
 * draws rules first, then pictures, then texts, so that texts whose frame is filled white cover
 * the strokes under them.
 */
#include "bench/slipink.h"

#include "slips/geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTransform>

namespace bench::ink {

namespace {

// Same order as kFieldCount's list; a Text's field is an index into drawBareSlip's fields. Fixed
// texts carry -1 and never use it.
enum Field { Account, Amount, Words, Payee, Reason, Payer, Street, Postcode, Town };

const char kArial[] = "Arial";
const char kMono[] = "Liberation Mono"; // the form's Miriam Transparent, as the program has it
const char kSans[] = "DejaVu Sans";     // its Verdana

} // namespace

// Each entry is name, left, top, width and height in mm, then fixed text or nullptr, field index,
// font family, point size, bold and white. Data fields have a fixed width or 0 for one measured
// line; captions are white-backed.
const QList<Text> &texts()
{
    static const QList<Text> list = {
        // The slip's data.
        {"lbl_impa4", 81.8, 7.1, 0, 4.5, nullptr, Amount, kArial, 10, false, false},
        {"lbl_impa42", 245.8, 7.4, 0, 4.5, nullptr, Amount, kArial, 10, false, false},
        {"lbl_cca4", 34.1, 8.2, 0, 4.5, nullptr, Account, kArial, 10, false, false},
        {"lbl_cca42", 161.1, 8.2, 0, 4.5, nullptr, Account, kArial, 10, false, false},
        {"lbl_letta4", 37.8, 13.8, 89.4, 4.5, nullptr, Words, kArial, 10, false, false},
        {"lbl_letta42", 186.0, 13.8, 97.4, 4.5, nullptr, Words, kArial, 10, false, false},
        {"lbl_creditorea4", 9.8, 21.4, 117.2, 10.1, nullptr, Payee, kArial, 10, false, false},
        {"lbl_creditorea42", 137.1, 22.0, 146.8, 9.8, nullptr, Payee, kArial, 10, false, false},
        {"lbl_causalea4", 10.3, 34.7, 116.4, 9.8, nullptr, Reason, kArial, 10, false, false},
        {"lbl_causalea42", 138.1, 34.7, 145.5, 9.8, nullptr, Reason, kArial, 10, false, false},
        {"lbl_scuolaa4", 10.6, 48.4, 63.0, 9.0, nullptr, Payer, kArial, 10, false, false},
        {"lbl_scuolaa42", 186.5, 49.5, 97.1, 9.0, nullptr, Payer, kArial, 10, false, false},
        {"lbl_viaa4", 24.1, 59.0, 49.5, 4.5, nullptr, Street, kArial, 10, false, false},
        {"lbl_viaa42", 186.5, 62.4, 96.8, 4.5, nullptr, Street, kArial, 10, false, false},
        {"lbl_capa4", 24.3, 64.0, 0, 4.5, nullptr, Postcode, kArial, 10, false, false},
        {"lbl_cittaa4", 24.3, 68.8, 49.2, 4.5, nullptr, Town, kArial, 10, false, false},
        {"lbl_capa42", 186.5, 70.4, 0, 4.5, nullptr, Postcode, kArial, 10, false, false},
        {"lbl_cittaa42", 213.8, 70.4, 69.6, 4.5, nullptr, Town, kArial, 10, false, false},
        // The form's captions and notices.
        {"q2", 9.8, 1.6, 0, 4, "CONTI CORRENTI POSTALI - Ricevuta di versamento -", -1, kArial, 8, false, true},
        {"q3", 110.3, 1.3, 0, 4, "Banco", -1, kArial, 8, false, true},
        {"q4", 118.5, 1.3, 0, 4, "Posta", -1, kArial, 8, true, true},
        {"q5", 136.0, 1.6, 0, 4, "CONTI CORRENTI POSTALI - Ricevuta di Accredito -", -1, kArial, 8, false, true},
        {"q6", 270.4, 1.3, 0, 4, "Banco", -1, kArial, 8, false, true},
        {"q7", 278.6, 1.3, 0, 4, "Posta", -1, kArial, 8, true, true},
        {"q10", 18.8, 8.7, 0, 4, "sul C/C n.", -1, kArial, 8, false, true},
        {"q11", 70.9, 8.7, 0, 4, "di Euro", -1, kArial, 8, false, true},
        {"q13", 145.8, 8.7, 0, 4, "sul C/C n.", -1, kArial, 8, false, true},
        {"q14", 235.5, 8.5, 0, 4, "di Euro", -1, kArial, 8, false, true},
        {"q16", 136.8, 14.0, 0, 4, "TD   123", -1, kMono, 10, true, true},
        {"q15", 9.5, 14.8, 0, 4, "IMPORTO IN LETTERE", -1, kArial, 7, true, true},
        {"q17", 157.7, 14.8, 0, 4, "IMPORTO IN LETTERE", -1, kArial, 7, true, true},
        {"q18", 9.5, 18.3, 0, 4, "INTESTATO A", -1, kArial, 7, true, true},
        {"q19", 136.5, 19.1, 0, 4, "INTESTATO A", -1, kArial, 7, true, true},
        {"q20", 9.5, 31.8, 0, 4, "CAUSALE", -1, kArial, 7, true, true},
        {"q21", 136.5, 31.8, 0, 4, "CAUSALE", -1, kArial, 7, true, true},
        {"q24", 9.5, 45.0, 0, 4, "ESEGUITO DA", -1, kArial, 7, true, true},
        {"q26", 186.5, 46.6, 0, 4, "ESEGUITO DA", -1, kArial, 7, true, true},
        {"q48", 9.5, 58.2, 0, 3, "VIA - PIAZZA", -1, kArial, 6, true, true},
        {"q49", 9.5, 63.8, 0, 3, "CAP", -1, kArial, 6, true, true},
        {"q50", 9.5, 68.8, 0, 3, "LOCALITA'", -1, kArial, 6, true, true},
        {"q51", 186.8, 59.5, 0, 3, "VIA - PIAZZA", -1, kArial, 6, true, true},
        {"q52", 186.8, 67.2, 0, 3, "CAP", -1, kArial, 6, true, true},
        {"q53", 213.5, 67.2, 0, 3, "LOCALITA'", -1, kArial, 6, true, true},
        {"q30", 36.0, 74.3, 0, 3, "AVVERTENZE", -1, kArial, 6, true, true},
        {"q31", 9.3, 76.7, 65.9, 14.6, slips::geometry::kA4FormNotice, -1, kArial, 5, true, true},
        {"q33", 89.7, 78.1, 0, 3, "BOLLO DELL'UFFICIO POSTALE", -1, kArial, 5, true, true},
        {"q41", 143.9, 78.1, 0, 3, "BOLLO DELL'UFFICIO POSTALE", -1, kArial, 5, true, true},
        {"q43", 205.3, 78.1, 0, 3,
         "I M P O R T A N T E :   N O N   S C R I V E R E   N E L L A   Z O N A   S O T T O S T A "
         "N T E ",
         -1, kSans, 4, true, true},
        {"q42", 148.4, 81.0, 0, 3, "codice bancoposta", -1, kArial, 5, true, true},
        {"q44", 216.7, 81.0, 0, 3, "importo in euro", -1, kArial, 5, true, true},
        {"q45", 252.7, 81.0, 0, 3, "numero conto", -1, kArial, 5, true, true},
        {"q46", 272.8, 81.0, 0, 3, "tipo documento", -1, kArial, 5, true, true},
        {"q32", 32.8, 90.2, 62.7, 8.2,
         "IMPORTANTE: NON SCRIVERE SUL RETRO DELLA RICEVUTA DI ACCREDITO", -1, kArial, 8, true,
         true},
        {"q47", 276.2, 90.2, 0, 5, "123>", -1, kMono, 11, false, true},
    };
    return list;
}

// Each entry is name, left, top, width and height in mm, stroke, and whether it is an outline. A
// zero height makes a horizontal line and a zero width a vertical one (q34).
const QList<Rule> &rules()
{
    static const QList<Rule> list = {
        {"separatore", 0.0, 0.3, 297.1, 0, Stroke::Dotted, false},
        {"q1", 0.0, 0.8, 297.1, 0, Stroke::Thick, false},
        {"q8", 0.0, 5.3, 297.1, 0, Stroke::Thick, false},
        {"q34", 129.9, 1.3, 0, 83.3, Stroke::Dotted, false},
        {"q56", 130.2, 84.1, 167.0, 0, Stroke::Thin, false},
        {"q35", 81.5, 12.4, 45.8, 0, Stroke::Grey, false},
        {"q55", 246.1, 12.4, 37.6, 0, Stroke::Grey, false},
        {"q36", 36.2, 18.3, 91.5, 0, Stroke::Grey, false},
        {"q54", 185.7, 18.8, 98.2, 0, Stroke::Grey, false},
        {"q27", 8.7, 57.7, 65.4, 0, Stroke::Grey, false},
        {"q28", 8.7, 63.2, 65.4, 0, Stroke::Grey, false},
        {"q29", 8.7, 68.3, 65.4, 0, Stroke::Grey, false},
        {"q37", 186.5, 59.0, 97.1, 0, Stroke::Grey, false},
        {"q38", 186.5, 66.7, 97.1, 0, Stroke::Grey, false},
        {"q39", 186.5, 75.4, 24.6, 0, Stroke::Grey, false},
        {"q40", 213.8, 75.4, 69.8, 0, Stroke::Grey, false},
        {"q22", 8.5, 33.1, 119.3, 11.9, Stroke::Thick, true},
        {"q23", 135.5, 33.1, 149.0, 11.9, Stroke::Thick, true},
        {"q25", 8.5, 46.6, 65.9, 27.3, Stroke::Thick, true},
    };
    return list;
}

// EuroSign appears twice; both places share one image, since pictureImage renders only the first
// entry of each kind.
const QList<Picture> &pictures()
{
    static const QList<Picture> list = {
        {"q9", 9.8, 7.1, 6.9, 6.6, PictureKind::EuroSign},
        {"q12", 136.8, 7.1, 6.9, 6.6, PictureKind::EuroSign},
        {"q57", 3.2, 21.2, 3.7, 50.5, PictureKind::LeftEdgeText},
        {"q58", 285.2, 40.0, 2.6, 33.3, PictureKind::RightEdgeText},
    };
    return list;
}

namespace {

// A white euro sign on black, or a line of small print along a strip of the form's edge.
QImage makePicture(const Picture &picture)
{
    // A euro box of 6.9 by 6.6 mm becomes 138 by 132 px.
    constexpr double pxPerMm = 20.0;
    QImage image(qRound(picture.width * pxPerMm), qRound(picture.height * pxPerMm),
                 QImage::Format_RGB32);
    const bool euro = picture.kind == PictureKind::EuroSign;
    image.fill(euro ? Qt::black : Qt::white);
    QPainter painter(&image);
    QFont font(QString::fromLatin1(kArial));
    font.setBold(euro);
    if (euro) {
        // The sign fills 80% of the height: 132 px gives a 106 px font.
        font.setPixelSize(qRound(image.height() * 0.8));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("€"));
        return image;
    }
    // Edge strips are tall and narrow, so the font is sized from the width: q57's 3.7 mm (74 px)
    // gives 37 px.
    font.setPixelSize(image.width() / 2);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const bool down = picture.kind == PictureKind::LeftEdgeText;
    // Left text is turned 90° about the top-right corner and reads downwards; right text is turned
    // -90° about the bottom-left and reads upwards. In both cases the rotated rect of height by
    // width covers the whole image.
    painter.translate(down ? image.width() : 0, down ? 0 : image.height());
    painter.rotate(down ? 90 : -90);
    painter.drawText(QRectF(0, 0, image.height(), image.width()), Qt::AlignCenter,
                     down ? QStringLiteral("123- 18 1000000029 1098- 158/250 Pag.80/126 [002]")
                          : QStringLiteral("Mod.ch8 bis COD.CH8B 123 dell'11/01/2002"));
    return image;
}

} // namespace

const QImage &pictureImage(PictureKind kind)
{
    // Images are made in enum order, so that int(kind) (0, 1, 2) indexes them. This relies on
    // every kind having an entry in pictures().
    static const QList<QImage> images = [] {
        QList<QImage> made;
        for (const PictureKind k :
             {PictureKind::EuroSign, PictureKind::LeftEdgeText, PictureKind::RightEdgeText}) {
            for (const Picture &picture : pictures()) {
                if (picture.kind == k) {
                    made << makePicture(picture);
                    break;
                }
            }
        }
        return made;
    }();
    return images.at(int(kind));
}

double strokeWidthMm(Stroke stroke)
{
    // Strokes are 3 px or 1 px at 96 px per inch: 0.79375 mm for Thick, 0.2646 mm otherwise.
    return (stroke == Stroke::Thick ? 3 : 1) * 25.4 / 96.0;
}

QPen strokePen(Stroke stroke, double unitsPerMm)
{
    // The width is scaled to painter units, so at 10 units/mm Thick is about 7.94. FlatCap stops
    // lines exactly at their ends.
    return QPen(stroke == Stroke::Grey ? QColor(106, 106, 106) : QColor(Qt::black),
                strokeWidthMm(stroke) * unitsPerMm,
                stroke == Stroke::Dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap);
}

void drawBareSlip(QPainter &painter, double u, double leftMm, double topMm,
                  const QStringList &fields)
{
    // Turns slip millimetres into painter units with the slip's offset. With leftMm 5 and u 10, a
    // left of 8.5 mm lands at 135.
    const auto mm = [&](double left, double top, double width, double height) {
        return QRectF((leftMm + left) * u, (topMm + top) * u, width * u, height * u);
    };
    for (const Rule &rule : rules()) {
        const QPen pen = strokePen(rule.stroke, u);
        const double w = pen.widthF();
        painter.setPen(pen);
        const QRectF r = mm(rule.left, rule.top, rule.width, rule.height);
        // Outlines are inset by half the pen, and lines are moved by half the pen, so each stroke
        // lies inside its measured rect instead of straddling its edge.
        if (rule.box)
            painter.drawRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        else if (rule.width > 0)
            painter.drawLine(QPointF(r.left(), r.top() + w / 2), QPointF(r.right(), r.top() + w / 2));
        else
            painter.drawLine(QPointF(r.left() + w / 2, r.top()), QPointF(r.left() + w / 2, r.bottom()));
    }
    for (const Picture &picture : pictures())
        painter.drawImage(mm(picture.left, picture.top, picture.width, picture.height),
                          pictureImage(picture.kind));
    // Rules left the pen set to their last stroke; texts are always black.
    painter.setPen(Qt::black);
    for (const Text &t : texts()) {
        QFont font(QString::fromLatin1(t.family));
        font.setPointSizeF(t.points);
        font.setBold(t.bold);
        painter.setFont(font);
        // Missing fields give an empty string, so a short list draws blank data.
        const QString text = t.text ? QString::fromUtf8(t.text) : fields.value(t.field);
        QRectF r = mm(t.left, t.top, t.width, t.height);
        // A zero width becomes the advance of the text in the font just set, giving one unwrapped
        // line; the height stays as listed.
        if (t.width == 0)
            r.setWidth(painter.fontMetrics().horizontalAdvance(text));
        // White frames blank the rules and pictures already drawn beneath them, which is why texts
        // come last.
        if (t.white)
            painter.fillRect(r, Qt::white);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

} // namespace bench::ink
