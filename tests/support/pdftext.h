#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The words of a PDF as pdftotext -bbox reads them, in millimetres from each page's top-left
// corner: what was really printed, and where.
struct PdfWord
{
    QString text;
    QRectF box; // mm
};

struct PdfPage
{
    QSizeF size; // mm (PDF page boxes are whole points)
    QList<PdfWord> words;

    QList<PdfWord> find(const QString &text) const;
    QStringList texts() const;
};

// Empty when the file cannot be read; *error then says why.
QList<PdfPage> readPdfWords(const QString &path, QString *error = nullptr);
