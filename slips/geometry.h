#pragma once

#include <QList>
#include <QString>

// Where every element of the three slip layouts stands, in millimetres from the top-left corner
// of its band, as the postal forms need them. Plain data: the layouts turn these into report
// elements.
namespace slips::geometry {

// The notice of the A4 form under "AVVERTENZE", its words spaced as the form spaces them.
inline constexpr char kA4FormNotice[] =
    "Il   Bollettino     deve    essere     compilato    in   ogni    sua    parte    (con\n"
    "inchiostro   nero  o  blu)    e   non   deve   recare  abrasioni,  correzioni   o\n"
    "cancellature.\n"
    "La     causale    è   obbligatoria    per    i    versamenti    a     favore    delle\n"
    "Pubbliche      Amministrazioni.      Le     informazioni      richieste    vanno\n"
    "riportate   in    modo   identico    in     ciascuna    delle    parti   di   cui   si\n"
    "compone il bollettino.";

// Free-text label of a slip.
struct TextSpec
{
    const char *name;
    const char *field; // "account", "amount", "words", "payee", "reason", "payer", "street",
                       // "postcode" or "town"

    double left, top, width, height;
    bool fontFromOption; // takes the font size chosen for the print (6 to 10 points)
    bool autoSize;       // one line as wide as its text
    int reasonOffset;    // reason labels: width = reason width + offset (pixels at 96 dpi)
    bool isReason;
};

// "," between euros and cents, centred in its frame.
struct CommaSpec
{
    const char *name;
    double left, top, width, height;
};

// A row of one-character boxes, 3.7 x 4.5 mm each, named prefix + number.
struct BoxRow
{
    QString field;        // which slip field fills it: "account", "amount", "payee", ...
    QStringList names;    // left to right
    double top;
    QList<double> lefts;  // left edge of each box
    int firstIndex;       // position of the row's first box within its field (0-based)
};

inline constexpr double kBoxWidth = 3.7;
inline constexpr double kBoxHeight = 4.5;

struct Layout
{
    double bandHeight;
    double bandWidth;
    QList<TextSpec> texts;
    QList<CommaSpec> commas;
    QList<BoxRow> boxes;
};

const Layout &boll2();
const Layout &boll3();

// Form elements of the A4 sheet, drawn on plain paper only.
enum class Stroke { Thick, Thin, Grey, Dotted }; // 3 px black, 1 px black, 1 px grey, 1 px dotted

struct FormLine
{
    const char *name;
    double left, top;
    double length;
    bool vertical;
    Stroke stroke;
};

struct FormRect
{
    const char *name;
    double left, top, width, height; // thick outline
};

struct FormText
{
    const char *name;
    double left, top;
    QString text;
    QString family; // "Arial", "Verdana" or "Miriam Transparent"
    double pointSize;
    bool bold;
    double width = 0, height = 0; // a wrapped block; 0: one line as wide as its text
};

enum class FormPictureKind { EuroSign, LeftEdgeText, RightEdgeText };

struct FormPicture
{
    const char *name;
    double left, top, width, height;
    FormPictureKind kind;
};

// The A4 sheet: data labels and the form drawn around them on plain paper.
struct A4Layout
{
    double bandHeight;
    double bandWidth;
    QList<TextSpec> texts;
    QList<FormLine> lines;
    QList<FormRect> rects;
    QList<FormText> formTexts;
    QList<FormPicture> pictures;
    FormLine bottomCut; // linea_fondo: under a slip with no slip below it on the sheet
};
const A4Layout &bollA4();

} // namespace slips::geometry
