#pragma once

// The ink of the program's A4 slip on plain paper, element by element (texts with their fonts,
// lines, outlines, pictures), and the same ink drawn with bare QPainter calls: the reference the
// benchmarks hold the report engine and corvallo-pdf to. Needs Qt GUI only, so that a reference
// program built on it loads nothing else.

#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QStringList>

namespace bench::ink {

// The nine texts of a slip, in this order: account, amount as printed, amount in words, payee,
// reason, payer, street, postcode, town.
constexpr int kFieldCount = 9;

struct Text
{
    const char *name;
    double left, top, width, height; // mm; width 0: one line as wide as the text
    const char *text;                // nullptr: the slip's field `field`
    int field;
    const char *family;
    double points;
    bool bold;
    bool white; // the frame filled white first
};

enum class Stroke { Thick, Thin, Grey, Dotted }; // 3 px black, 1 px black, 1 px grey, 1 px dotted

struct Rule
{
    const char *name;
    double left, top, width, height; // mm; a line has width or height 0
    Stroke stroke;
    bool box; // an outline
};

enum class PictureKind { EuroSign, LeftEdgeText, RightEdgeText };

struct Picture
{
    const char *name;
    double left, top, width, height; // mm
    PictureKind kind;
};

// The elements of the slip, in millimetres from its top-left corner; the band is 297.1 x 101.3.
const QList<Text> &texts();
const QList<Rule> &rules();
const QList<Picture> &pictures();
constexpr double kBandWidth = 297.1;
constexpr double kBandHeight = 101.3;

// The pixels of a picture of the slip (20 a millimetre); built once.
const QImage &pictureImage(PictureKind kind);

// Width of a stroke's pen in mm, and its pen in units of `unitsPerMm`.
double strokeWidthMm(Stroke stroke);
QPen strokePen(Stroke stroke, double unitsPerMm);

// One slip drawn with bare QPainter calls on a painter whose units are `unitsPerMm`, its top-left
// corner at (leftMm, topMm); fields: the nine texts.
void drawBareSlip(QPainter &painter, double unitsPerMm, double leftMm, double topMm,
                  const QStringList &fields);

} // namespace bench::ink
