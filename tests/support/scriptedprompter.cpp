#include "tests/support/scriptedprompter.h"

#include <QPrinter>

ScriptedPrompter::ScriptedPrompter()
{
    gui::setPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    gui::setPrompter(nullptr);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList list;
    for (const Box &box : m_boxes)
        list << box.text;
    return list;
}

bool ScriptedPrompter::allAnswersUsed() const
{
    // True only when every queue is empty. The rule answer and the PDF path are settings, not
    // queued items, so they are not counted.
    return m_answers.isEmpty() && m_fileNames.isEmpty() && m_printAnswers.isEmpty();
}

gui::Prompter::Answer ScriptedPrompter::message(QWidget *, Kind kind, const QString &text)
{
    // Runs before the box is recorded or answered, so the callback can change the world before the
    // program reads the answer.
    if (onMessage)
        onMessage(text);
    // A box that matches the rule skips the answer queue and goes into m_ruled rather than
    // m_boxes. So texts() and boxes() never show it, and it uses up no queued answer.
    if (!m_rulePrefix.isEmpty() && text.startsWith(m_rulePrefix)) {
        m_ruled.append({kind, titleOf(kind), text});
        return m_ruleAnswer;
    }
    m_boxes.append({kind, titleOf(kind), text});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // The default when nothing is queued: a confirmation is refused and every other kind is
    // acknowledged.
    return kind == Kind::Confirmation ? Answer::No : Answer::Ok;
}

QString ScriptedPrompter::openFileName(QWidget *, const QString &, const QString &,
                                       const QString &)
{
    // Both file dialogs take from one queue, so names are used in the order the program asks,
    // whether it opens or saves. An empty name is returned when none is queued.
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &, const QString &,
                                       const QString &)
{
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

bool ScriptedPrompter::printDialog(QWidget *, QPrinter *, int pages, const QString &pdfName)
{
    ++m_printDialogs;
    m_lastDialogPages = pages;
    m_lastDialogPdfName = pdfName;
    // With no answer queued the print dialog counts as cancelled, but it is still counted and its
    // pages and PDF name are kept.
    return m_printAnswers.isEmpty() ? false : m_printAnswers.takeFirst();
}

void ScriptedPrompter::choosePrinter(QPrinter *printer)
{
    // With no PDF path set, the printer is left as the program configured it.
    if (m_pdfPath.isEmpty())
        return;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(m_pdfPath);
}

gui::Prompter::Answer ScriptedPrompter::progress(QWidget *window, const QString &text)
{
    m_progressTexts << text;
    if (onProgress)
        onProgress(window, text);
    if (!m_cancelPrefix.isEmpty() && text.startsWith(m_cancelPrefix)) {
        // The prefix is cleared so that only the first matching step is cancelled and later steps
        // get Ok.
        m_cancelPrefix.clear();
        return Answer::Cancel;
    }
    return Answer::Ok;
}
